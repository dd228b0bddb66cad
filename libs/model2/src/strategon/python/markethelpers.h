#pragma once
// Market predicates of the engine. Each compares the whole market code, exactly and
// case-sensitively; none keeps state, any thread may call them.
#include <string>

namespace se {

inline bool isCffexMarket(const std::string& m) { return m == "IF" || m == "CFFEX"; }
inline bool isShfeMarket(const std::string& m) { return m == "SF" || m == "SHFE"; }
inline bool isDceMarket(const std::string& m) { return m == "DF" || m == "DCE"; }
inline bool isCzceMarket(const std::string& m) { return m == "ZF" || m == "CZCE"; }
inline bool isGfexMarket(const std::string& m) { return m == "GF" || m == "GFEX"; }
inline bool isIneMarket(const std::string& m) { return m == "INE"; }

inline bool isCommodityFutureMarket(const std::string& m) {
    return isDceMarket(m) || isCzceMarket(m) || isShfeMarket(m) || isGfexMarket(m);
}

inline bool isFutureMarket(const std::string& m) { return isCommodityFutureMarket(m) || isCffexMarket(m) || isIneMarket(m); }

inline bool isStockMarket(const std::string& m) {
    return m == "SH" || m == "SZ" || m == "BJ" || m == "SSE" || m == "SZSE";
}

inline bool isStockOptionMarket(const std::string& m) { return m == "SHO" || m == "SZO"; }

}  // namespace se
