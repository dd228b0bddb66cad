/*
 * Turns an inner document of packed columns into the outer document that is sent: the inner bytes
 * are compressed into a buffer leased per thread, then copied into a binary element with the
 * scalar elements around it. The form decides both the compressor and the order of the leading
 * elements, while the end decides whether tick and precision follow. Compression comes first and
 * throws on failure, so no outer document is begun for a series that could not be compressed.
 */
#include "ColumnEnvelope.h"

#include <string>
#include <vector>

#include "ThreadLease.h"
#include "p4delta/BlockError.h"
#include "utils/Compress.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

constexpr int kDefaultLevel = -1;

// Compresses into `compressed`, the thread's buffer, kept from one series to the next.
void compressInner(const bson::BSONObj& inner, const ColumnOptions& options, EnvelopeForm form,
                   std::vector<char>& compressed) {
    // Chosen once, because the error text below has to name the compressor that really ran, which
    // for this form is not the one compressType gives.
    const bool zlibOnly = form == EnvelopeForm::ZlibBlocksFirst;
    const bool done =
        zlibOnly ? utils::zlibCompress(inner.objdata(), inner.objsize(), compressed, kDefaultLevel)
                 : utils::compressData(inner.objdata(), inner.objsize(), compressed,
                                       kDefaultLevel, options.compressType);
    if (!done) {
        throw utils::KDError(kErrorCompress,
                             "column compression failed (" +
                                 (zlibOnly ? std::string("zlib")
                                           : "type " + std::to_string(options.compressType)) +
                                 ", " + std::to_string(inner.objsize()) + " bytes)");
    }
}

}  // namespace

void appendTickAndPrecision(bson::BSONObjBuilder& out, const ColumnOptions& options) {
    out.append("PT", options.priceTick);
    out.append("CP", static_cast<int>(options.pricePrecision));
}

bson::BSONObj wrapColumns(const bson::BSONObj& inner, const ColumnOptions& options,
                          EnvelopeForm form, EnvelopeEnd end) {
    // The lease must outlive every use of the reference taken from it. The builder copies the
    // bytes, so the returned document does not depend on the buffer once the next series
    // overwrites it.
    const ThreadLease<std::vector<char>> lease;
    std::vector<char>& compressed = *lease;
    compressInner(inner, options, form, compressed);
    const int size = static_cast<int>(compressed.size());
    // The extra 80 bytes leave room for the small elements around the compressed bytes, so that
    // the builder need not grow for them.
    bson::BSONObjBuilder outer(size + 80);
    switch (form) {
        case EnvelopeForm::BlocksFirst:
        case EnvelopeForm::ZlibBlocksFirst:
            outer.appendBinData("B", size, bson::BinDataGeneral, compressed.data());
            outer.append("T", options.compressType);
            break;
        case EnvelopeForm::TypeFirst:
            outer.append("T", options.compressType);
            outer.appendBinData("B", size, bson::BinDataGeneral, compressed.data());
            break;
        case EnvelopeForm::Container:
            outer.append("T", options.compressType);
            outer.appendBinData(options.compressType == 0 ? "Z" : "B", size, bson::BinDataGeneral,
                                compressed.data());
            break;
    }
    outer.append("HIS", options.his);
    outer.append("DV", options.dv);
    // The count comes from the options, not from the inner document, so the caller has to set it
    // to match the columns.
    outer.append("DT", static_cast<long long>(options.recordCount));
    if (end == EnvelopeEnd::TickAndPrecision) {
        appendTickAndPrecision(outer, options);
    }
    return outer.obj();
}

}  // namespace p4delta
