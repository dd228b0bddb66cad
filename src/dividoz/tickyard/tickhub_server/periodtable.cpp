/*
 * Maps period names to a length and a meta id, and looks them up without regard to case.
 * lookupPeriod reads nothing but this table, so a new name needs only a row here, with its key in
 * lower case.
 */
#include "periodtable.h"

#include "utils/StringHelper.h"

namespace se {
namespace {

constexpr long long kMinute = 60000;
// A long long because the products outgrow 32 bits: a year is 365 * 86400000 = 31536000000 ms.
constexpr long long kDay = 86400000;
constexpr int kTick = 3000;
constexpr int kKLine = 3001;

}  // namespace

const std::map<std::string, std::pair<long long, int>> g_periodTable = {
    {"tick", {0, kTick}},
    {"1m", {kMinute, kKLine}},
    {"3m", {3 * kMinute, kKLine}},
    {"5m", {5 * kMinute, kKLine}},
    {"10m", {10 * kMinute, kKLine}},
    {"15m", {15 * kMinute, kKLine}},
    {"30m", {30 * kMinute, kKLine}},
    {"1h", {60 * kMinute, kKLine}},
    {"1d", {kDay, kKLine}},
    {"1w", {7 * kDay, kKLine}},
    {"1mon", {30 * kDay, kKLine}},
    {"1q", {90 * kDay, kKLine}},
    {"1hy", {180 * kDay, kKLine}},
    {"1y", {365 * kDay, kKLine}},
    {"l2quote", {0, 1010}},
    {"l2order", {0, 1802}},
    {"l2transaction", {0, 1801}},
    {"l2quoteaux", {0, 1011}},
    {"l2orderqueue", {0, 1804}},
    {"l2thousand", {kDay, 1803}},
    {"balance", {kDay, 7001}},
    {"income", {kDay, 7002}},
    {"cashflow", {kDay, 7003}},
    {"capital", {kDay, 7004}},
    {"holdernum", {kDay, 7005}},
    {"top10holder", {kDay, 7006}},
    {"top10flowholder", {kDay, 7007}},
    {"pershare", {kDay, 7008}},
    {"pershareindex", {kDay, 7008}},
};

bool lookupPeriod(const std::string& name, long long& periodMs, int& metaId) {
    // "1H" becomes "1h" and yields 60 * 60000 = 3600000 ms with 3001; a key holding an upper-case
    // letter could never be found.
    const auto row = g_periodTable.find(utils::toLower(name));
    if (row == g_periodTable.end()) return false;
    periodMs = row->second.first;
    metaId = row->second.second;
    return true;
}

}  // namespace se
