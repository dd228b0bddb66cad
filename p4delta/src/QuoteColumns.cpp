/*
 * Chooses the encoder for a series by its metaId and returns the finished document.
 * encodeQuoteColumns first adjusts the options, then tries the groups of kinds in turn, and falls
 * back to the generic column container for a metaId that none of them claims. Most encoders return
 * only their own elements, to which withTickAndPrecision adds "PT" and "CP"; the numbered ones can
 * write these themselves. The options are the caller's object, so the changes made here remain
 * visible after the call.
 */
#include "p4delta/QuoteColumns.h"

#include <cmath>

#include "NumberedEncoders.h"
#include "p4delta/ColumnEncoders.h"
#include "p4delta/GenericColumns.h"
#include "quoter/QuoterBsonRaw.h"

namespace p4delta {
namespace {

// The column container over the records' raw documents {"C": [...]}.
bson::BSONObj encodeByContainer(const std::string& market, const std::string& code,
                                int32_t metaId, const quoter::QuoterRecords& records,
                                ColumnOptions& options) {
    bson::BSONObjBuilder input;
    {
        // The inner scope ends the array: its builder must be destroyed, which closes "C", before
        // input.obj() finishes the document around it.
        bson::BSONArrayBuilder documents(input.subarrayStart("C"));
        for (const auto& record : records) {
            if (record) {
                documents.append(quoter::quoterBase2BsonRaw(metaId, record));
            }
        }
    }
    // Overrides the compression the caller asked for, and must come before the options are handed
    // on.
    if (metaId == 5002) {
        options.compressType = 0;
    }
    return encodeGenericColumns(market, code, metaId, input.obj(), options);
}

// The encoder's elements, then "PT" and "CP".
bson::BSONObj withTickAndPrecision(const bson::BSONObj& encoded, const ColumnOptions& options) {
    // The extra 32 bytes are initial room for the two closing elements, sparing a regrowth of the
    // buffer; they are no limit.
    bson::BSONObjBuilder final(encoded.objsize() + 32);
    for (bson::BSONObjIterator it(encoded); it.more();) {
        final.append(it.next());
    }
    appendTickAndPrecision(final, options);
    return final.obj();
}

bool isSizeOnlyKind(int32_t metaId) { return metaId == 2013 || metaId == 2014 || metaId == 9000; }

bool isPayloadKind(int32_t metaId) { return metaId >= 8000 && metaId <= 8999; }

// These kinds go through encodeRawRecords, which keeps each record as a document of its own
// instead of splitting it into columns.
bool isRawRecordKind(int32_t metaId) {
    switch (metaId) {
        case 2009:
        case 2012:
        case 4000:
        case 4015:
        case 5004: return true;
        // Both ends belong to the range, so 7001 and 7011 are raw kinds too.
        default: return metaId >= 7001 && metaId <= 7011;
    }
}

using ColumnEncoder = bson::BSONObj (*)(const std::string& market, const std::string& code,
                                        const quoter::QuoterRecords& records,
                                        const ColumnOptions& options);

using NumberedEncoder = bson::BSONObj (*)(const quoter::QuoterRecords& records, const ColumnOptions& options,
                                          EnvelopeEnd end);

// The numbered-column encoders, which end their own envelope with "PT" and "CP"; null for every
// other kind.
NumberedEncoder numberedEncoderOf(int32_t metaId) {
    // A kind listed here must not also rely on withTickAndPrecision for a filled series, or "PT"
    // and "CP" would appear twice.
    switch (metaId) {
        case 1010: return depthQuoteColumns;
        case 3000: return tickColumns;
        case 3001:
        case 4011: return klineColumns;
        default: return nullptr;
    }
}

// The other encoders of the kinds whose result ends with "PT" and "CP" and that take (market,
// code, records, options); null for every other kind.
ColumnEncoder columnEncoderOf(int32_t metaId) {
    switch (metaId) {
        case 1011: return encodeQuoteAuxColumns;
        case 1801: return encodeTransactionColumns;
        case 1802: return encodeOrderColumns;
        case 1804: return encodeOrderQueueColumns;
        case 1806:
        case 1808: return encodeTransactionCountColumns;
        case 1812: return encodeKind1812Columns;
        case 1820: return encodeBidAskLevelColumns;
        case 2016: return encodeKind2016Columns;
        case 2017: return encodeKind2017Columns;
        case 2018: return encodeKind2018Columns;
        case 2020: return encodeKind2020Columns;
        case 2026: return encodeKind2026Columns;
        case 2032: return encodeKind2032Columns;
        case 2033: return encodeKind2033Columns;
        case 3006: return encodeMoneyFlowColumns;
        case 3010:
        case 3011: return encodeKind3010Columns;
        case 4003: return encodeKind4003Columns;
        case 5008: return encodeKind5008Columns;
        default: return nullptr;
    }
}

}  // namespace

bson::BSONObj encodeQuoteColumns(const std::string& market, const std::string& code,
                                 int32_t metaId, const quoter::QuoterRecords& records,
                                 ColumnOptions& options) {
    // Counts null records as well, so it can exceed the SIZE an encoder writes.
    options.recordCount = static_cast<int64_t>(records.size());
    // The tick has to be settled before any encoder runs, because prices are converted with it and
    // the same options later go to appendTickAndPrecision.
    if (metaId == 2020) {
        options.priceTick = 0.00001;
    }
    if (metaId == 4011) {
        // Derives the tick from the number of decimals: a precision of 2 gives 0.01, one of 0
        // gives 1.
        options.priceTick = std::pow(10.0, -options.pricePrecision);
    }
    // Returned as the encoder built it, with nothing appended here.
    if (metaId == 4002) {
        return encodeKind4002Columns(market, code, records, options);
    }
    if (const NumberedEncoder encoder = numberedEncoderOf(metaId)) {
        // A series without any slot is the encoder's empty document, then "PT" and "CP".
        return records.empty() ? withTickAndPrecision(encoder(records, options, EnvelopeEnd::Counts), options)
                               : encoder(records, options, EnvelopeEnd::TickAndPrecision);
    }
    // The groups tested from here on share no metaId, so their order does not affect the result; a
    // new kind should keep to one group.
    if (const ColumnEncoder encoder = columnEncoderOf(metaId)) {
        return withTickAndPrecision(encoder(market, code, records, options), options);
    }
    if (isRawRecordKind(metaId)) {
        return withTickAndPrecision(encodeRawRecords(metaId, records, options), options);
    }
    if (metaId == 3004) {
        return withTickAndPrecision(encodeRecordDocuments(metaId, records, options), options);
    }
    if (isSizeOnlyKind(metaId)) {
        return withTickAndPrecision(encodeSizeOnlyDocument(market, records, options), options);
    }
    // Covers 8000 to 8999; 9000 lies just outside and was taken by the size-only test above.
    if (isPayloadKind(metaId)) {
        return encodePayloadDocuments(market, records, options);
    }
    return encodeByContainer(market, code, metaId, records, options);
}

}  // namespace p4delta
