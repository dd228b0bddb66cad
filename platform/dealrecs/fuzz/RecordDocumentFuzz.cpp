// Feeds arbitrary bytes as a record document to every registered record type, the way a client's
// request or a stored task reaches the record layer: the first byte picks the type, the rest is
// the document. Bad documents must end in utils::KDError (or bson::assertion for bytes that are
// no document), never in a crash; whatever is read must write back and print.
#include "dealrecs/Registration.h"

#include "orderrecs/Registration.h"

#include "recbag/RecordCodec.h"
#include "recbag/TypeManager.h"

#include "bson/bson.hpp"

#include "utils/KDError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const std::vector<int>& typeIds() {
    static const std::vector<int> ids = [] {
        kdservice::regist_StructsStkInfo();
        kdservice::regist_DealRecs();
        return kdservice::TypeManager::instance()->getTypeIds();
    }();
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<int>& ids = typeIds();
    bson::BSONObj doc;
    try {
        doc = bson::BSONObj(data + 1, size - 1);
    } catch (const bson::assertion&) {
        return 0;
    }
    boost::shared_ptr<kdservice::IData> record = kdservice::TypeManager::instance()->createData(ids[data[0] % ids.size()]);
    try {
        record->bsonValueFromObj(doc);
        record->toBson();
        record->toString();
    } catch (const utils::KDError&) {
    }
    // The same document as a record of whatever type it names.
    bson::BSONObjBuilder wrapper;
    wrapper.append("r", doc);
    const bson::BSONObj wrapped = wrapper.obj();
    boost::shared_ptr<kdservice::IData> any;
    try {
        utils::Codec<boost::shared_ptr<kdservice::IData>>::instance().bsonValue(wrapped["r"], any);
        if (any) any->copy()->toBson();
    } catch (const utils::KDError&) {
    }
    return 0;
}
