#pragma once
#include <string>

namespace se {

// The host's parameters of a back-test run.
struct BackTestParam {
    std::string m_strStartTime;  // start of the tested range, date-time text
    std::string m_strEndTime;
    std::string m_strBenchmark;  // benchmark code, GBK
    double m_dCapital = 0.0;
    double m_dMarginRatio = 0.0;
    int m_nSlippageType = 0;     // 0, 1, or another kind
    double m_dSlippage = 0.0;    // the slippage value of that kind
    double m_dFurtherFigure = 0.0;  // a further figure of the run, which the strategy's context carries as given
    int m_nCommissionType = 0;
    double m_dCloseTodayCommission = 0.0;  // closing a position opened the same day
    double m_dMinCommission = 0.0;
    double m_dOpenTax = 0.0;
    double m_dCloseTax = 0.0;
    double m_dOpenCommission = 0.0;
    double m_dCloseCommission = 0.0;
};

}  // namespace se
