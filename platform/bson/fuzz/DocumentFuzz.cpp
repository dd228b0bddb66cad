// libFuzzer target: arbitrary bytes as a document (copied and borrowed), walked with every read,
// written as JSON and compared; the same bytes as JSON text for fromjson, whose documents must
// survive their own JSON text. A crash, leak or sanitizer report is a finding.
#include <bson/bson.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void walk(const bson::BSONObj& obj) {
    for (bson::BSONObjIterator it(obj); it.more();) {
        const bson::BSONElement e = it.next();
        (void)e.numberInt();
        (void)e.numberLong();
        (void)e.numberDouble();
        (void)e.str();
        (void)e.toString();
        if (!obj.getField(e.fieldName()).valuesEqual(obj.getField(e.fieldName()))) {
            // NaN equals NaN, so every value equals itself.
            std::abort();
        }
        (void)obj.getFieldDotted(e.fieldName());
        if (e.type() == bson::BinData) {
            int len = 0;
            const char* bytes = e.binData(len);
            volatile char sink = len > 0 ? bytes[len - 1] : 0;
            (void)sink;
        }
        if (e.type() == bson::Array) (void)e.Array();
        if (e.isABSONObj()) walk(e.Obj());
    }
}

// Keys that begin with "$" are read as extended JSON type wrappers, so such documents need not
// read back as themselves; nor need a code scope that holds such keys.
bool hasDollarKey(const bson::BSONObj& obj) {
    for (bson::BSONObjIterator it(obj); it.more();) {
        const bson::BSONElement e = it.next();
        if (e.fieldName()[0] == '$' || (e.isABSONObj() && hasDollarKey(e.Obj())) ||
            (e.type() == bson::CodeWScope && hasDollarKey(e.codeWScopeObject())))
            return true;
    }
    return false;
}

void fromBytes(const std::uint8_t* data, std::size_t size) {
    try {
        const bson::BSONObj copy(data, size);
        const bson::BSONObj view = bson::BSONObj::borrow(data, size);
        walk(copy);
        if (copy != view || copy.nFields() != view.nFields() || copy.jsonString() != view.jsonString()) std::abort();
        bson::BSONObjBuilder rebuilt;
        for (bson::BSONObjIterator it(view); it.more();) rebuilt.append(it.next());
        if (rebuilt.obj() != copy) std::abort();
    } catch (const bson::assertion&) {
    }
}

void fromText(const std::uint8_t* data, std::size_t size) {
    bson::BSONObj parsed;
    try {
        parsed = bson::fromjson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const bson::assertion&) {
        return;
    }
    walk(parsed);
    // libbson's reader gives UTF-8 texts, so the compact text of its document reads back equal.
    if (!hasDollarKey(parsed) && bson::fromjson(parsed.jsonString()) != parsed) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fromBytes(data, size);
    fromText(data, size);
    return 0;
}
