/*
 * Reads and replaces single values of a BSON document. Both directions go through the codec of the
 * value's type and turn any exception into a logged false, so callers need no handler of their
 * own.
 */
#include "commontradefunc/CommonTradeFunc.h"

#include "basetask/TaskLog.h"

#include "bson/BSONElement.h"
#include "bson/BSONObjBuilder.h"
#include "bson/BSONObjIterator.h"
#include "utils/Codec.h"

#include <cstring>

namespace kdservice {

namespace {

// Dots in key lead into nested documents. An absent key gives false without a log line.
template <class T>
bool readElement(const bson::BSONObj& document, const std::string& key, T& value) {
    try {
        // The copy shares the buffer, so the element stays valid while it is decoded.
        const bson::BSONObj shared = document;
        const bson::BSONElement element = shared.getFieldDotted(key);
        if (element.eoo()) return false;
        // Decoding works on a copy, so a codec that throws halfway leaves the caller's value as it
        // was.
        T decoded = value;
        utils::Codec<T>::instance().bsonValue(element, decoded);
        value = decoded;
        return true;
    } catch (...) {
        KD_TASK_LOG(utils::LOG_DEBUG, "kdservice::parserBsonParam", "", "parserBsonParam key {0} failure.", key);
        return false;
    }
}

}  // namespace

bool parserBsonParam(const bson::BSONObj& document, const std::string& key, int& value) {
    return readElement(document, key, value);
}

bool parserBsonParam(const bson::BSONObj& document, const std::string& key, std::string& value) {
    return readElement(document, key, value);
}

// Rebuilds the document without the old key and appends the new value last, so a replaced key
// moves to the end. Names are compared literally at the top level.
bool fillOtherParam(bson::BSONObj& document, const char* key, const std::string& value) {
    if (key == nullptr || *key == '\0') return false;
    try {
        bson::BSONObjBuilder builder;
        for (bson::BSONObjIterator it(document); it.more();) {
            const bson::BSONElement element = it.next();
            if (std::strcmp(element.fieldName(), key) != 0) builder.append(element);
        }
        utils::Codec<std::string>::instance().appendToBuilder(builder, key, value);
        // Assigned only once complete; an exception before this leaves the document unchanged.
        document = builder.obj();
        return true;
    } catch (...) {
        KD_TASK_LOG(utils::LOG_DEBUG, "kdservice::fillOtherParam", "", "fillOtherParam type {0} failure.", key);
        return false;
    }
}

}  // namespace kdservice
