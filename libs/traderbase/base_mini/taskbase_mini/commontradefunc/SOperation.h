#pragma once
// One concrete operation chosen for a task parameter: the direction and open/close flag its orders
// carry and the volume to be ordered with them. A list of these is identified entry by entry by
// the (direction, offset flag) pair.
#include "corerecs/TradeCodes.h"

#include <cstdint>

namespace kdservice {

struct SOperation {
    int m_eEntrustBS = ENTRUST_BUY;  // 48 buying, 49 selling, as an order's m_eEntrustBS
    EOffset_Flag_Type m_nOffsetFlag = OFFSET_FLAG_INVALID;
    int64_t m_nVolume = 0;
};

}  // namespace kdservice
