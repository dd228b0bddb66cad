#pragma once

namespace se {

// The K-line field that a price look-up of the market-data cache reads. CACHEDATA_QUOTER names the
// quote snapshot, which a K-line does not hold.
enum CACHEDATA_DATA_TYPE {
    CACHEDATA_OPEN = 0,
    CACHEDATA_HIGH = 1,
    CACHEDATA_LOW = 2,
    CACHEDATA_CLOSE = 3,
    CACHEDATA_VOLUME = 4,
    CACHEDATA_AMOUNT = 5,
    CACHEDATA_SETTLE = 6,
    CACHEDATA_QUOTER = 7,
    CACHEDATA_OPEN_INTEREST = 8,
};

}  // namespace se
