/*
 * Turns a list of records into one column-wise document: each depth record adds one element to
 * each of six array builders, which are then placed in the document under their keys.
 */
#include "levelthousanddoc.h"

#include "quoter/LevelThousandData.h"

#include <vector>

namespace se {
namespace {

template <typename T>
void appendInner(bson::BSONArrayBuilder& outer, const std::vector<T>& values) {
    // The inner array writes into the outer one's buffer and is closed by its destructor, so it
    // must end before the outer is appended to again.
    bson::BSONArrayBuilder inner(outer.subarrayStart());
    for (const T& value : values) inner.append(value);
}

}  // namespace

bson::BSONObj levelThousandDocument(const quoter::QuoterRecords& records) {
    bson::BSONArrayBuilder price, timeTag, bidPrice, bidVolume, offPrice, offVolume;
    for (const auto& record : records) {
        const auto* depth = dynamic_cast<const quoter::LevelThousandData*>(record.get());
        if (!depth) continue;
        price.append(depth->price);
        timeTag.append(static_cast<long long>(depth->time));
        appendInner(bidPrice, depth->bidPrice);
        appendInner(bidVolume, depth->bidVolume);
        appendInner(offPrice, depth->offPrice);
        appendInner(offVolume, depth->offVolume);
    }
    bson::BSONObjBuilder document;
    document.append("version", "v2");
    // Counts the skipped records too: three records of which one is empty give size 3 and arrays
    // of two elements.
    document.append("size", static_cast<int>(records.size()));
    document.appendArray("price", price.arr());
    document.appendArray("timeTag", timeTag.arr());
    document.appendArray("bidPrice", bidPrice.arr());
    document.appendArray("bidVolume", bidVolume.arr());
    document.appendArray("offPrice", offPrice.arr());
    document.appendArray("offVolume", offVolume.arr());
    return document.obj();
}

}  // namespace se
