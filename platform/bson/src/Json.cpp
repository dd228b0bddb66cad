/*
 * Turns JSON text into an owned document by feeding it to libbson's reader and taking over the
 * bytes the reader built. A second read must then report the end of input. The raw bson_t is
 * destroyed by hand before each throw, while the reader frees itself.
 */
#include "bson/Json.h"

#include "bson/Assertion.h"

#include <bson/bson.h>

#include <memory>
#include <string>

namespace bson {
namespace {

[[noreturn]] void invalidJson(const std::string& reason) { throw assertion(kInvalidJson, "invalid JSON: " + reason); }

struct ReaderDeleter {
    void operator()(bson_json_reader_t* reader) const { bson_json_reader_destroy(reader); }
};

}  // namespace

BSONObj fromjson(std::string_view text) {
    if (text.empty()) return BSONObj();
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    // Refuses arrays, scalars and blank text before a reader is made.
    if (first == std::string_view::npos || text[first] != '{') invalidJson("the text is not a JSON object");

    std::unique_ptr<bson_json_reader_t, ReaderDeleter> reader(bson_json_data_reader_new(false, text.size()));
    bson_json_data_reader_ingest(reader.get(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    bson_t* document = bson_new();
    bson_error_t error;
    if (bson_json_reader_read(reader.get(), document, &error) != 1) {
        bson_destroy(document);
        invalidJson(error.message);
    }
    // A second object (or anything but white space) after the first is refused, not dropped.
    bson_t rest = BSON_INITIALIZER;
    // The result is 0 at the end of input, 1 for another document and negative for an error.
    const int more = bson_json_reader_read(reader.get(), &rest, &error);
    bson_destroy(&rest);
    if (more != 0) {
        bson_destroy(document);
        invalidJson(more < 0 ? error.message : "more than one JSON object");
    }
    std::uint32_t size = 0;
    // Hands over the buffer without a copy; it comes from libbson's allocator, so bson_free must
    // release it.
    char* bytes = reinterpret_cast<char*>(bson_destroy_with_steal(document, true, &size));
    return BSONObj(std::shared_ptr<const char>(bytes, [](const char* data) { bson_free(const_cast<char*>(data)); }));
}

}  // namespace bson
