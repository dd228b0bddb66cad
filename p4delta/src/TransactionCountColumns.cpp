/*
 * Turns quoter::TransactionCount records into 86 integer columns, returned as one BSON object. The
 * lambda given to encodeSizedColumns fills one row from one record, moving a single cursor through
 * it while putAll copies or truncates runs of fields. A value is tied to its key only by position,
 * so the writes in the lambda and the entries of kSpecs have to change together.
 */
#include <cassert>
#include <string>

#include "ColumnValues.h"
#include "SizedColumns.h"
#include "p4delta/ColumnEncoders.h"
#include "quoter/TransactionCount.h"

namespace p4delta {
namespace {

// Every field in record order after "G"; amounts are truncated, ddx/ddy/ddz truncated after
// multiplying by 100. The second block has no keys "di".."dk" and "dq".."dt".
constexpr ColumnSpec kSpecs[] = {
    {"G", true},   {"0", true},   {"1", true},   {"2", true},   {"3", true},   {"4", true},
    {"5", true},   {"6", true},   {"7", true},   {"8", true},   {"9", true},   {"a", true},
    {"b", true},   {"c", true},   {"d", true},   {"e", true},   {"f", true},   {"g", true},
    {"h", true},   {"i", true},   {"j", true},   {"k", true},   {"l", true},   {"m", true},
    {"n", true},   {"o", true},   {"p", true},   {"q", true},   {"r", true},   {"s", true},
    {"t", true},   {"u", true},   {"v", true},   {"w", true},   {"x", true},   {"y", true},
    {"z", true},   {"00", true},  {"01", true},  {"02", true},  {"03", true},  {"04", true},
    {"05", true},  {"06", true},  {"07", true},  {"08", true},  {"09", true},  {"d0", true},
    {"d1", true},  {"d2", true},  {"d3", true},  {"d4", true},  {"d5", true},  {"d6", true},
    {"d7", true},  {"d8", true},  {"d9", true},  {"da", true},  {"db", true},  {"dc", true},
    {"dd", true},  {"de", true},  {"df", true},  {"dg", true},  {"dh", true},  {"dl", true},
    {"dm", true},  {"dn", true},  {"do", true},  {"dp", true},  {"du", true},  {"dv", true},
    {"dw", true},  {"dx", true},  {"dy", true},  {"dz", true},  {"d00", true}, {"d01", true},
    {"d02", true}, {"d03", true}, {"d04", true}, {"d05", true}, {"d06", true}, {"d07", true},
    {"d08", true}, {"d09", true},
};
constexpr size_t kColumns = sizeof kSpecs / sizeof kSpecs[0];
static_assert(kColumns == 86, "G and 85 fields");

int64_t truncated(double x) { return saturatingCast<int64_t>(x); }

// The cursor is taken by reference, so each call leaves it just past the values written. A list of
// int64_t picks this overload and a list of double the truncating one below; N follows from the
// list's length.
template <size_t N>
void putAll(int64_t*& out, const int64_t (&values)[N]) {
    for (const int64_t v : values) *out++ = v;
}
template <size_t N>
void putAll(int64_t*& out, const double (&values)[N]) {
    for (const double v : values) *out++ = truncated(v);
}

}  // namespace

bson::BSONObj encodeTransactionCountColumns(const std::string& /*market*/,
                                            const std::string& /*code*/,
                                            const quoter::QuoterRecords& records,
                                            const ColumnOptions& options) {
    return encodeSizedColumns<quoter::TransactionCount, int64_t>(
        records, "quoter::TransactionCount", BlockKind::Int64, kSpecs, options,
        [](const quoter::TransactionCount& r, auto& row) {
            // Time lands at index 0 under "G", bidNumber at 1 under "0", and the four bid volumes
            // at 2 to 5 under "1" to "4".
            int64_t* out = row.data();
            *out++ = secondsOf(r.time);
            *out++ = r.bidNumber;
            putAll(out, {r.bidMostVolmue, r.bidBigVolmue, r.bidMediumVolmue, r.bidSmallVolmue});
            *out++ = r.offNumber;
            putAll(out, {r.offMostVolmue, r.offBigVolmue, r.offMediumVolmue, r.offSmallVolmue});
            putAll(out, {r.bidMostAmount, r.bidBigAmount, r.bidMediumAmount, r.bidSmallAmount,
                         r.offMostAmount, r.offBigAmount, r.offMediumAmount, r.offSmallAmount});
            // Scaling comes before the truncation to keep two decimals: 0.0567 becomes 5.67 and is
            // stored as 5, where truncating first would leave 0.
            putAll(out, {r.ddx * 100, r.ddy * 100, r.ddz * 100});
            putAll(out, {r.zjbyNetInflow, r.zjbyMost, r.zjbyBig, r.zjbyMedium, r.zjbySmall,
                         r.netOrder, r.netWithdraw, r.withdrawBid, r.withdrawOff,
                         r.unactiveBidMostVolmue, r.unactiveBidBigVolmue,
                         r.unactiveBidMediumVolmue, r.unactiveBidSmallVolmue,
                         r.unactiveOffMostVolmue, r.unactiveOffBigVolmue,
                         r.unactiveOffMediumVolmue, r.unactiveOffSmallVolmue});
            // These eight fill indexes 39 to 46, keys "02" to "09", so extraNumber1 opens the "d"
            // keys at 47.
            putAll(out, {r.unactiveBidMostAmount, r.unactiveBidBigAmount,
                         r.unactiveBidMediumAmount, r.unactiveBidSmallAmount,
                         r.unactiveOffMostAmount, r.unactiveOffBigAmount,
                         r.unactiveOffMediumAmount, r.unactiveOffSmallAmount});
            *out++ = r.extraNumber1;
            // Whole array members bind by reference, so their elements must be exactly int64_t or
            // double, and their declared lengths decide where the later fields land.
            putAll(out, r.extraVolumes1);
            *out++ = r.extraNumber2;
            putAll(out, r.extraVolumes2);
            putAll(out, r.extraAmounts1);
            putAll(out, r.extraIntegers);
            putAll(out, r.extraAmounts2);
            // Checks that the writes filled the row exactly; builds with NDEBUG drop this check.
            assert(out == row.data() + kColumns);
        });
}

}  // namespace p4delta
