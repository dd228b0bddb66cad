#pragma once
#include "motorlib/EStdDataInfoLevel.h"

#include <string>

namespace se {

// One block of a strategy's output, as handed to the host.
struct RPCStdOutPutData {
    std::string m_strFilePath;   // the strategy file of the run
    std::string m_strRequestId;  // the run's request id
    std::string m_strText;
    EStdDataInfoLevel m_eLevel = STD_DATA_INFO;
};

}  // namespace se
