#include "bson/Json.h"

#include "DocumentCheck.h"
#include "bson/Assertion.h"

#include <bson/bson.h>

#include <string>

namespace bson {

BSONObj fromjson(std::string_view text) {
    if (text.empty()) return BSONObj();
    bson_error_t error;
    bson_t* document = bson_new_from_json(reinterpret_cast<const std::uint8_t*>(text.data()),
                                          static_cast<ssize_t>(text.size()), &error);
    if (!document) throw assertion(kInvalidJson, std::string("invalid JSON: ") + error.message);
    std::uint32_t size = 0;
    char* bytes = reinterpret_cast<char*>(bson_destroy_with_steal(document, true, &size));
    std::shared_ptr<const char> owned(bytes, [](const char* data) { bson_free(const_cast<char*>(data)); });
    checkDocument(owned.get(), size);
    return BSONObj(std::move(owned));
}

}  // namespace bson
