/*
 * Reads index data points from a CSV file, one per row, checking each field in column order so
 * that the error names the first bad one. The points collect in a local list, and the caller's
 * list is untouched on failure.
 */
#include "SampleIndexData.h"

#include "SampleFile.h"
#include "utils/DateTime.h"

namespace host {
namespace {

const char* const kHeader = "name,stock,period,time,value,rank";

}  // namespace

bool readSampleIndexData(const std::string& path, std::vector<se::IndexData::Point>& points, std::string& error) {
    std::vector<se::IndexData::Point> read;
    if (!readRows(path, kHeader, 6, 0, error, [&read](const std::vector<std::string>& fields) -> std::string {
            se::IndexData::Point point;
            point.name = fields[0];
            point.stockCode = fields[1];
            // A period of 0 is accepted; only negative or unparsable values are refused.
            if (!parseNumber(fields[2], point.periodMs) || point.periodMs < 0) return "the period must be a whole number of ms";
            point.timetag = utils::timeToMilliseconds(fields[3]);
            // A negative result marks a time text that could not be read.
            if (point.timetag < 0) return "the time must be YYYYMMDD or YYYYMMDD hhmmss";
            if (!parseNumber(fields[4], point.value)) return "the value must be a decimal number";
            if (!parseNumber(fields[5], point.rank)) return "the rank must be a whole number";
            read.push_back(std::move(point));
            return {};
        }))
        return false;
    points = std::move(read);
    return true;
}

}  // namespace host
