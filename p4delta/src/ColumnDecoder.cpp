/*
 * Turns packed BSON back into columns. inflateColumns unpacks the compressed payload of an
 * envelope into an inner document, decodeContainerColumns reads the columns in that document's "D"
 * array, and decodeBlockColumn decodes a single block whose kind the caller knows. Fields are
 * checked for type, and stored counts are compared with the decoded data; a mismatch goes to
 * refuse, which throws kErrorBadColumns, so the caller gets no partial result.
 */
#include "p4delta/ColumnDecoder.h"

#include <string>

#include "p4delta/BlockDecoder.h"
#include "p4delta/BlockError.h"
#include "p4delta/CP4FieldData.h"
#include "utils/Compress.h"
#include "utils/KDError.h"

namespace p4delta {
namespace {

// Being noreturn lets the switch in inflateBytes and the catch in inflateColumns end in this call
// without a break or return after it.
[[noreturn]] void refuse(const std::string& why) { throw utils::KDError(kErrorBadColumns, why); }

// A field that is absent arrives as an end-of-object element, whose type is not BinData, so it is
// refused here as well. The returned pointer refers into the document's buffer and must not
// outlive it.
const uint8_t* binDataOf(const bson::BSONElement& element, int& length) {
    if (element.type() != bson::BinData) {
        refuse("column \"" + std::string(element.fieldName()) + "\" is not binary data");
    }
    return reinterpret_cast<const uint8_t*>(element.binData(length));
}

// Inflates a zlib stream or a gzip member (told apart by its header) of at most kMaxObjectSize
// bytes.
std::vector<char> inflateBytes(const uint8_t* data, int length) {
    std::vector<char> out;
    switch (utils::inflateData(data, static_cast<size_t>(length), out, bson::kMaxObjectSize)) {
        case utils::EInflateResult::Done:
            break;
        case utils::EInflateResult::TooLarge:
            refuse("inflated columns exceed " + std::to_string(bson::kMaxObjectSize) + " bytes");
        case utils::EInflateResult::Malformed:
            refuse("compressed columns do not inflate");
    }
    return out;
}

std::vector<int32_t> int32DeltaColumn(const bson::BSONElement& element, const char* sizeKey,
                                      const bson::BSONObj& column) {
    int length = 0;
    const uint8_t* data = binDataOf(element, length);
    std::vector<int32_t> values = decodeInt32DeltaBlock(data, static_cast<size_t>(length));
    // Compared in 64 bits, since a stored 4294967299 narrowed to 32 bits would become 3 and match
    // a block of three values. An absent count reads as 0 and so passes only for an empty block.
    if (column.getField(sizeKey).numberLong() != static_cast<long long>(values.size())) {
        refuse("column \"" + column.getField("M").str() + "\": \"" + sizeKey +
               "\" disagrees with its block");
    }
    return values;
}

}  // namespace

bson::BSONObj inflateColumns(const bson::BSONObj& envelope) {
    // "B" wins when both keys are present. "Z" is tried only when "B" is absent; a "B" of the
    // wrong type is refused, with no fallback.
    bson::BSONElement packed = envelope.getField("B");
    if (packed.eoo()) {
        packed = envelope.getField("Z");
    }
    if (packed.eoo()) {
        refuse("envelope without \"B\" or \"Z\"");
    }
    int length = 0;
    const uint8_t* data = binDataOf(packed, length);
    const std::vector<char> bytes = inflateBytes(data, length);
    try {
        const bson::BSONObj inner(bytes.data(), bytes.size());
        // A BSON document states its own size. If 100 bytes were inflated and the document claims
        // 90, the last 10 would go unnoticed without this test.
        if (static_cast<size_t>(inner.objsize()) != bytes.size()) {
            refuse("inflated columns hold bytes after the document");
        }
        return inner;
    } catch (const bson::assertion& e) {
        // Translates the library's exception, so a damaged payload reaches the caller under the
        // same error code as the other refusals.
        refuse(std::string("inflated columns are no document: ") + e.what());
    }
}

std::vector<ContainerColumn> decodeContainerColumns(const bson::BSONObj& inner) {
    const bson::BSONElement objects = inner.getField("D");
    if (objects.type() != bson::Array) {
        refuse("container without a \"D\" array");
    }
    std::vector<ContainerColumn> columns;
    for (bson::BSONObjIterator it(objects.Obj()); it.more();) {
        const bson::BSONElement element = it.next();
        if (element.type() != bson::Object) {
            refuse("container column is not a document");
        }
        const bson::BSONObj object = element.Obj();
        ContainerColumn column;
        // Exact types are required because the getters below convert quietly: numberInt on a text
        // "T" would give 0 rather than fail.
        if (object.getField("M").type() != bson::String ||
            object.getField("T").type() != bson::NumberInt ||
            object.getField("P").type() != bson::NumberDouble) {
            refuse("container column without \"M\", \"T\" and \"P\"");
        }
        column.name = object.getField("M").str();
        column.type = object.getField("T").numberInt();
        column.scale = object.getField("P").numberDouble();
        const bool texts = column.type == COLUMN_STRING || column.type == COLUMN_STRING_ARRAY;
        // Depends on the order of the type constants; `!texts` keeps out a text type whose number
        // falls inside the range.
        const bool numbers = !texts && column.type >= COLUMN_INT32 &&
                             column.type <= COLUMN_DOUBLE_ARRAY;
        if (texts) {
            const bson::BSONElement strings = object.getField("S");
            if (strings.type() != bson::Array) {
                refuse("text column \"" + column.name + "\" without \"S\"");
            }
            for (bson::BSONObjIterator s(strings.Obj()); s.more();) {
                column.strings.push_back(s.next().String());
            }
            if (object.getField("DS").numberLong() !=
                static_cast<long long>(column.strings.size())) {
                refuse("column \"" + column.name + "\": \"DS\" disagrees with \"S\"");
            }
        } else if (numbers) {
            column.values = int32DeltaColumn(object.getField("D"), "DS", object);
        }
        // Array columns carry a second block that cuts the flat values or strings into rows:
        // lengths 2, 0, 1 mean a row of two items, an empty row and a row of one.
        if (column.type >= COLUMN_INT32_ARRAY && column.type <= COLUMN_STRING_ARRAY) {
            column.lengths = int32DeltaColumn(object.getField("I"), "IS", object);
        }
        // A column whose type fits none of the groups above is still added, with its name, type
        // and scale but no data, so positions in the result match those in "D".
        columns.push_back(std::move(column));
    }
    return columns;
}

// `kind` must be the one the block was written with, because header size and value width depend on
// it. No separate count is compared here, unlike in int32DeltaColumn.
std::vector<int64_t> decodeBlockColumn(BlockKind kind, const bson::BSONElement& element) {
    int length = 0;
    const uint8_t* data = binDataOf(element, length);
    return decodeBlock(kind, data, static_cast<size_t>(length));
}

}  // namespace p4delta
