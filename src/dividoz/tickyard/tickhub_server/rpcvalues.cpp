/*
 * Decodes an array of texts by growing the list first and letting the codec fill the new last
 * element.
 */
#include "rpcvalues.h"

namespace kdservice {

void readStringArray(const bson::BSONElement& element, std::vector<std::string>& list) {
    if (element.type() != bson::Array) return;
    bson::BSONObjIterator items(element.Obj());
    while (items.more()) {
        list.emplace_back();
        utils::Codec<std::string>::instance().bsonValue(items.next(), list.back());
    }
}

}  // namespace kdservice
