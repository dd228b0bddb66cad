/*
 * Turns the two CSV files of the ETF sample folder into fund records with their components. The
 * funds are read first, since each component row is then attached to a fund already in the list.
 * Both passes go through readRows, whose callback returns an empty text to accept a row or a
 * reason to reject it, and the first rejected row ends the read. The result is built in a local
 * list and reaches the caller only when both passes have succeeded.
 */
#include "SampleEtfs.h"

#include "SampleFile.h"

#include <boost/make_shared.hpp>

#include <filesystem>
#include <system_error>

namespace host {
namespace {

const char* const kEtfsFolder = "etfs";
const char* const kFundsFile = "funds.csv";
const char* const kFundsHeader =
    "market,code,cashBalance,maxCashRatio,reportUnit,navPerCU,nav,ecc,needPublish,enableCreation,enableRedemption,"
    "creationLimit,redemptionLimit,type,tradingDay,preTradingDay";
// Two text fields, market and code, plus the 14 numbers that readNumbers takes from index 2 on;
// this count, the header and that call must change together.
constexpr size_t kFundFields = 16;
const char* const kComponentsFile = "components.csv";
const char* const kComponentsHeader =
    "market,code,componentMarket,componentCode,componentVolume,replaceFlag,replaceRatio,replaceBalance";
constexpr size_t kComponentFields = 8;

// Reads fields[first..] into the values in order; the text naming the first field that is not a
// number of its value's type, empty when all are.
template <class... Values>
std::string readNumbers(const std::vector<std::string>& fields, size_t first, Values&... values) {
    // Fields count from 1 in the message: with first = 2, a bad cashBalance at index 2 gives
    // "field 3". The comma fold runs left to right, so the position stays in step with the values;
    // after the first failure the remaining values are left unparsed.
    std::string wrong;
    size_t at = first;
    const auto read = [&](auto& value) {
        if (wrong.empty() && !parseNumber(fields[at], value))
            wrong = "field " + std::to_string(at + 1) + " \"" + fields[at] + "\" is not a number of its kind";
        ++at;
    };
    (read(values), ...);
    return wrong;
}

bool readFunds(const std::string& path, std::vector<kdservice::ETFDetail>& etfs, std::string& error) {
    return readRows(path, kFundsHeader, kFundFields, 0, error, [&etfs](const std::vector<std::string>& fields) {
        kdservice::ETFDetail etf;
        etf.etfExchID = fields[0];
        etf.etfCode = fields[1];
        const std::string wrong =
            readNumbers(fields, 2, etf.cashBalance, etf.maxCashRatio, etf.reportUnit, etf.navPerCU, etf.nav, etf.ecc,
                        etf.needPublish, etf.enableCreation, etf.enableRedemption, etf.creationLimit,
                        etf.redemptionLimit, etf.type, etf.tradingDay, etf.preTradingDay);
        if (wrong.empty()) etfs.push_back(std::move(etf));
        return wrong;
    });
}

// Each component joins the fund of its market and code, which funds.csv must list.
bool readComponents(const std::string& path, std::vector<kdservice::ETFDetail>& etfs, std::string& error) {
    return readRows(path, kComponentsHeader, kComponentFields, 0, error,
                    [&etfs](const std::vector<std::string>& fields) -> std::string {
                        auto component = boost::make_shared<kdservice::ETFComponent>();
                        component->componentExchID = fields[2];
                        component->componentCode = fields[3];
                        const std::string wrong =
                            readNumbers(fields, 4, component->componentVolume, component->ReplaceFlag,
                                        component->ReplaceRatio, component->ReplaceBalance);
                        if (!wrong.empty()) return wrong;
                        // The component goes to the first fund that matches, so if the funds list
                        // a market and code twice, the later entry gets no components.
                        for (kdservice::ETFDetail& etf : etfs)
                            if (etf.etfExchID == fields[0] && etf.etfCode == fields[1]) {
                                etf.components.push_back(component);
                                return {};
                            }
                        return "the fund " + fields[1] + "." + fields[0] + " is not in " + kFundsFile;
                    });
}

}  // namespace

void readSampleEtfs(const std::string& samplesFolder, std::vector<kdservice::ETFDetail>& etfs,
                    std::vector<std::string>& errors) {
    const std::filesystem::path folder = std::filesystem::path(samplesFolder) / kEtfsFolder;
    std::error_code absent;
    // A missing folder is no error: the caller's list stays as it was.
    if (!std::filesystem::is_directory(folder, absent)) return;
    std::vector<kdservice::ETFDetail> read;
    std::string error;
    if (!readFunds((folder / kFundsFile).string(), read, error)) {
        errors.push_back(error);
        return;
    }
    // The components file is optional; without it the funds are kept as read from their own file.
    if (std::filesystem::exists(folder / kComponentsFile, absent) &&
        !readComponents((folder / kComponentsFile).string(), read, error)) {
        errors.push_back(error);
        return;
    }
    etfs = std::move(read);
}

}  // namespace host
