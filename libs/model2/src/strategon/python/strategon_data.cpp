// Starting a run for the host, the data requests of a run and the arrival of their data.
#include "enginelog.h"
#include "python/strategon.h"
#include "utils/Log.h"

namespace se {

bool Strategon::runFormula(quoter::TimeSeq, quoter::TimeSeq, int, std::string) {
    KD_LOG_ERROR(engineLogger(), "[Strategon] runFormula refused, this engine runs no scripts yet, reqid = {}",
                 m_strRequestId);
    return false;
}

bool Strategon::runFormulaSync(quoter::TimeSeq, quoter::TimeSeq, int, std::string) {
    KD_LOG_ERROR(engineLogger(), "[Strategon] runFormulaSync refused, this engine runs no scripts yet, reqid = {}",
                 m_strRequestId);
    return false;
}

}  // namespace se
