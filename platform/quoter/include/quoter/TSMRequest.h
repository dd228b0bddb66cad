#pragma once
// A request for one quote series, filled field by field after default construction.
#include "quoter/DataDemand.h"
#include "quoter/DividType.h"
#include "quoter/TRegionInfo.h"
#include "quoter/TSFieldInfo.h"
#include "quoter/TSMetaInfo.h"

#include <string>
#include <vector>

namespace quoter {

struct TSMRequest {
    std::string m_strRequestId;  // the key text of the requester
    TSMetaInfo m_meta;
    TRegionInfo m_region;
    int m_nDividType = DIVID_NONE;
    DataDemand m_nDataDemand = 0;
    bool m_bRequest = true;  // a request for data (false would cancel one)
    std::vector<TSFieldInfo> m_fields;
    // Set when the cache builds the series from bars of another period; m_nBasePeriod is that period.
    bool m_bConverted = false;
    int64_t m_nBasePeriod = 0;
};

}  // namespace quoter
