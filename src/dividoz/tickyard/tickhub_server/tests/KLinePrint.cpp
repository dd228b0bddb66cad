// Prints the bars of a K-line series as the quote server's requestFromCache sends it, decoded with
// the column codec's own reader, so a test can hold them against the sample file.
//
//   tickhub_kline_print FILE
//
// FILE holds the BSON bytes of the reply's "result" (a K-line column envelope ending in "PT").
// Prints one line per bar, "time,open,high,low,close,volume": the time in epoch milliseconds, the
// prices as whole ticks times "PT", the volume whole. A file that is not such a document gives a
// message on standard error and the exit status 1.
#include "bson/bson.hpp"
#include "p4delta/ColumnDecoder.h"
#include "utils/KDError.h"

#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<int64_t> column(const bson::BSONObj& inner, const char* key, size_t expected) {
    std::vector<int64_t> values = p4delta::decodeBlockColumn(p4delta::BlockKind::Int64, inner.getField(key));
    if (values.size() != expected)
        throw std::runtime_error(fmt::format("column {} holds {} values, not {}", key, values.size(), expected));
    return values;
}

void printBars(const bson::BSONObj& envelope) {
    const double tick = envelope.getField("PT").Double();
    const bson::BSONObj inner = p4delta::inflateColumns(envelope);
    const int count = inner.getField("L").Int();
    if (count < 0) throw std::runtime_error("a negative bar count");
    const size_t n = static_cast<size_t>(count);
    const std::vector<int64_t> seconds = column(inner, "0", n);
    const std::vector<int64_t> low = column(inner, "2", n);
    const std::vector<int64_t> shape = column(inner, "3", 3 * n);  // open, high, close above the low
    const std::vector<int64_t> volume = column(inner, "4", n);
    for (size_t j = 0; j < n; ++j) {
        const auto price = [&](int64_t aboveLow) { return static_cast<double>(low[j] + aboveLow) * tick; };
        std::cout << fmt::format("{},{},{},{},{},{}\n", seconds[j] * 1000, price(shape[3 * j]), price(shape[3 * j + 1]),
                                 price(0), price(shape[3 * j + 2]), volume[j]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tickhub_kline_print FILE\n";
        return 1;
    }
    try {
        std::ifstream file(argv[1], std::ios::binary);
        if (!file) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        printBars(bson::BSONObj(bytes.data(), bytes.size()));
        return 0;
    } catch (const utils::KDError& error) {
        std::cerr << "tickhub_kline_print: " << error.errorID() << " " << error.errorMsg() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "tickhub_kline_print: " << error.what() << "\n";
    }
    return 1;
}
