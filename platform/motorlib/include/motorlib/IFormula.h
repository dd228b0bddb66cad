#pragma once
// The host's interface of one strategy run. The host calls the operations by their place, so the
// order below is binding. Unless an operation says otherwise the host may call it on any thread.
#include "motorlib/EStdDataInfoLevel.h"
#include "motorlib/PassorderArguments.h"
#include "motorlib/RPCFormulaInstantResult.h"
#include "motorlib/RPCFormulaMetaResult.h"
#include "motorlib/RPCFormulaResult.h"
#include "motorlib/RPCGroupResult.h"
#include "motorlib/RPCStdOutPutData.h"
#include "quoter/IQuoteSub.h"
#include "quoter/TimeSeq.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace se {

class IFormula {
public:
    // The request id of the run and one batch of order records the run sent.
    using TradingRecordCallback =
        std::function<void(const std::string&, const std::vector<std::shared_ptr<PassorderArguments>>&)>;
    // The request id with the description and the columns of the run's whole output.
    using FullResultCallback = std::function<void(std::string, const std::shared_ptr<RPCFormulaMetaResult>&,
                                                  const std::shared_ptr<RPCFormulaResult>&)>;
    // The request id, the data type of the arrival and the output of one bar.
    using InstantResultCallback =
        std::function<void(std::string, int, const std::shared_ptr<RPCFormulaInstantResult>&)>;
    using StdIOCallback = std::function<void(std::shared_ptr<RPCStdOutPutData>)>;

    virtual ~IFormula();                                                                         // 0
    virtual bool runFormula(quoter::TimeSeq start, quoter::TimeSeq end, int, std::string) = 0;  // 1
    virtual bool runFormulaSync(quoter::TimeSeq start, quoter::TimeSeq end, int, std::string) = 0;
    virtual std::shared_ptr<RPCFormulaMetaResult> getMetaResult() = 0;
    virtual std::shared_ptr<RPCFormulaResult> getResult() = 0;
    virtual void unsubscribe() = 0;                                                              // 5
    virtual int64_t getTimetag(int n) = 0;
    virtual int64_t reserved7() = 0;
    virtual bool reserved8() = 0;
    virtual int64_t reserved9() = 0;
    virtual int64_t reserved10() = 0;                                                            // 10
    virtual std::vector<int64_t> reserved11() = 0;
    virtual std::string reserved12() = 0;
    virtual std::shared_ptr<void> reserved13() = 0;
    virtual int subscribeTradingRecoder(TradingRecordCallback callback) = 0;
    virtual void reserved15(std::shared_ptr<void>) = 0;                                         // 15
    virtual void reserved16() = 0;
    virtual std::vector<std::shared_ptr<RPCGroupResult>> getGroupResult() = 0;
    virtual void getProgress(int& position, int& total) = 0;
    virtual int subscribeResult(FullResultCallback onFull, InstantResultCallback onInstant) = 0;
    virtual void unsubscribeResult(int id) = 0;                                                  // 20
    virtual std::string reserved21() = 0;
    virtual std::string getMarket() = 0;
    virtual std::string getStockCode() = 0;
    virtual std::string getRequestId() = 0;
    virtual std::string reserved25() = 0;                                                        // 25
    virtual int getPeriodInt() = 0;
    virtual int64_t getPeriod() = 0;
    virtual void enableTradeFunc() = 0;
    virtual void disableTradeFunc() = 0;
    virtual bool isRequested() = 0;                                                              // 30
    virtual void setQuoteSubscriber(std::shared_ptr<quoter::IQuoteSub> subscriber) = 0;
    virtual std::shared_ptr<quoter::IQuoteSub> getQuoteSubscriber() = 0;
    virtual std::vector<quoter::TimeSeq> getTimetags() = 0;
    virtual void sendOutputInfo(const std::string& text, EStdDataInfoLevel level) = 0;
    virtual int getCurrentBar() = 0;                                                             // 35
    virtual int getDividendType() = 0;
    virtual int getMetaId() = 0;
    virtual int getDataInfoLevel() = 0;
    virtual void registerStdIOCallback(StdIOCallback callback) = 0;
    virtual int64_t periodToMilliseconds(const std::string& periodName) = 0;                     // 40
    virtual int dividendTypeCode(const std::string& name) = 0;
};

}  // namespace se
