#pragma once
// The back-test object of a back-test run: it carries the run's parameters and, as the run's trade
// commander, receives the run's orders. This edition has no back-test simulator: orders are
// accepted and not executed, and a run produces no group results.
#include "motorlib/BackTestParam.h"
#include "motorlib/RPCGroupResult.h"
#include "motorlib/TradeCommander.h"
#include "quoter/IQuoteSub.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace se {

class IFormula;

class BackTest : public TradeCommander {
public:
    explicit BackTest(std::shared_ptr<BackTestParam> param);
    ~BackTest() override;

    // The strategy under test. Kept by weak reference: the strategy holds its back test.
    void setFormula(const std::shared_ptr<IFormula>& formula);
    std::shared_ptr<BackTestParam> getBackTestParam() const { return m_pParam; }
    // The quote subscriber the back test reads its quotes through. Any thread.
    void setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber);
    std::shared_ptr<quoter::IQuoteSub> getQuoteSubscriber() const;
    // The group result of every bar of the run, in bar order.
    virtual std::vector<std::shared_ptr<RPCGroupResult>> getGroupResult();
    // The group result of one bar time; empty without one.
    virtual std::shared_ptr<RPCGroupResult> getGroupResult(int64_t barTime);
    // Computes the run's performance curves after a run of bars.
    virtual void calcBacktestIndex();
    // The curves by name, one value per bar from the first bar.
    virtual void getBacktestIndexValue(std::map<std::string, std::vector<double>>& curves);
    // The first and last index of the bars (ascending times, ms) that lie inside the tested range,
    // from the parameters' start to their end text inclusive (a date, or a date and time); an
    // empty or unreadable bound leaves its side open. endBar below startBar when no bar lies inside.
    virtual void getBacktestStartEndBar(const std::vector<int64_t>& barTimes, int& startBar, int& endBar);
    // The run's net value at a bar index: 1.0, as this edition simulates no trades.
    virtual double getNetValue(int /*index*/) const { return 1.0; }

    int placeOrder(int opType, int orderType, const std::string& orderCode, const std::string& orderParam,
                   const std::string& orderKey, const std::string& kind) override;
    int passOrder(int opType, int orderType, const std::string& accountID, const std::string& orderCode, int prType,
                  double price, double volume, const std::string& kind, const std::string& strategyName,
                  const std::string& extraText, int64_t extraId, const bson::BSONObj& extraParam) override;
    int smartAlgoPassOrder(int opType, int orderType, const std::string& accountID, const std::string& orderCode,
                           int prType, double price, double volume, const std::string& kind,
                           const std::string& strategyName, boost::shared_ptr<CSmartAlgoParam> smartParam,
                           const bson::BSONObj& extraParam) override;

private:
    std::shared_ptr<BackTestParam> m_pParam;
    std::weak_ptr<IFormula> m_formula;
    std::shared_ptr<quoter::IQuoteSub> m_pQuoteSubscriber;  // std::atomic_load / atomic_store only
};

}  // namespace se
