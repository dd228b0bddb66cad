// Fuzz target for the column container and the container decoder, the two places where the codec
// reads documents it did not build. The first input byte picks the work:
//   bit 0 = 0: the remaining bytes as the container's input document; an accepted document must
//              give an envelope whose columns decode again (or come back unchanged).
//   bit 0 = 1: the remaining bytes as a container's inner document, compressed and wrapped as an
//              envelope (bit 1 = 1: wrapped as they are, as the compressed bytes); the decoder
//              must refuse it or read it, never crash.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bson/bson.hpp"
#include "p4delta/ColumnDecoder.h"
#include "p4delta/GenericColumns.h"
#include "utils/Compress.h"
#include "utils/KDError.h"

namespace {

void encodeAndDecode(const uint8_t* data, size_t size) {
    bson::BSONObj input;
    try {
        input = bson::BSONObj(data, size);
    } catch (const bson::assertion&) {
        return;
    }
    bson::BSONObj envelope;
    try {
        envelope = p4delta::encodeGenericColumns("SH", "600000", 9100, input,
                                                 p4delta::ColumnOptions());
    } catch (const bson::assertion&) {
        return;  // a record that is not a document
    }
    if (envelope == input) {
        return;
    }
    // What the container wrote must read back: a refusal here is a fault of the encoder.
    const auto columns = p4delta::decodeContainerColumns(p4delta::inflateColumns(envelope));
    if (columns.empty()) {
        std::abort();
    }
}

void decodeWrapped(const uint8_t* data, size_t size, bool compress) {
    std::vector<char> compressed;
    if (!compress) {
        compressed.assign(data, data + size);
    } else if (!utils::zlibCompress(data, size, compressed, -1)) {
        return;
    }
    bson::BSONObjBuilder envelope;
    envelope.appendBinData("Z", static_cast<int>(compressed.size()), bson::BinDataGeneral,
                           compressed.data());
    try {
        p4delta::decodeContainerColumns(p4delta::inflateColumns(envelope.obj()));
    } catch (const utils::KDError&) {
    } catch (const bson::assertion&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    if ((data[0] & 1) == 0) {
        encodeAndDecode(data + 1, size - 1);
    } else {
        decodeWrapped(data + 1, size - 1, (data[0] & 2) == 0);
    }
    return 0;
}
