/*
 * Turns the record array under "C" into columns. The first record alone fixes the column names,
 * types and scales; one pass over the records then appends each field to the column of its name,
 * and the columns are written in order as objects under "D" and wrapped. Input with no such array,
 * an empty one or a first record without fields is returned as it came.
 */
#include "p4delta/GenericColumns.h"

#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CodecLog.h"
#include "ColumnBlockWriter.h"
#include "ColumnEnvelope.h"
#include "p4delta/CP4FieldData.h"
#include "p4delta/FieldScale.h"

namespace p4delta {
namespace {

// One column per distinct field name of the first record, in ordinary string order.
std::vector<CP4FieldData> columnsOf(const bson::BSONObj& first, const std::string& market,
                                    const std::string& code, int32_t metaId) {
    // The set drops repeated names and sorts the rest, which fixes the order the columns are
    // written in.
    std::set<std::string> names;
    for (bson::BSONObjIterator it(first); it.more();) {
        names.insert(it.next().fieldName());
    }
    std::vector<CP4FieldData> columns;
    columns.reserve(names.size());
    for (const std::string& name : names) {
        const int32_t type = columnTypeOf(first.getField(name));
        columns.emplace_back(name, type);
        columns.back().setScale(type == COLUMN_INT32 || type == COLUMN_INT32_ARRAY
                                    ? 1.0
                                    : fieldScale(market, code, metaId, name));
    }
    return columns;
}

}  // namespace

bson::BSONObj encodeGenericColumns(const std::string& market, const std::string& code,
                                   int32_t metaId, const bson::BSONObj& input,
                                   const ColumnOptions& options) {
    const bson::BSONElement records = input.getField("C");
    if (!records.isABSONObj() || records.Obj().isEmpty()) {
        return input;
    }
    std::vector<CP4FieldData> columns =
        columnsOf(records.Obj().firstElement().Obj(), market, code, metaId);
    if (columns.empty()) {
        return input;
    }
    const auto recordCount = static_cast<size_t>(records.Obj().nFields());

    // The map points into `columns`, so that vector must not grow or be reordered from here on.
    std::unordered_map<std::string_view, CP4FieldData*> byName;
    byName.reserve(columns.size());
    for (CP4FieldData& column : columns) {
        byName.emplace(column.name(), &column);
        column.reserve(recordCount);
    }
    for (bson::BSONObjIterator record(records.Obj()); record.more();) {
        for (bson::BSONObjIterator field(record.next().Obj()); field.more();) {
            const bson::BSONElement element = field.next();
            const auto found = byName.find(element.fieldName());
            // After a first record {a, b}, a later {b, c} appends to b, drops c and appends
            // nothing to a.
            if (found != byName.end()) {
                found->second->append(element);
            }
        }
    }

    bson::BSONObjBuilder inner;
    {
        // The scope closes the array "D" before inner.done() ends the document around it.
        ColumnBlockWriter blocks;
        bson::BSONArrayBuilder objects(inner.subarrayStart("D"));
        for (const CP4FieldData& column : columns) {
            column.appendColumnObject(objects, blocks);
            warnIfSaturated(column, metaId, market, code);
        }
    }
    return wrapColumns(inner.done(), options, EnvelopeForm::Container);
}

}  // namespace p4delta
