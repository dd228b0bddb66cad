// The cached quote series of the quote server: requestFromCache queues one read per request on the
// request pool; the read job takes the records from the quote source, turns them into one document
// (compressed by column, thousand-level depth as plain arrays) and replies itself.
#include "ipythonapiserver.h"

#include "cacheread.h"
#include "codetext.h"
#include "feedwell/PushQuoter.h"
#include "levelthousanddoc.h"
#include "p4delta/QuoteColumns.h"
#include "quoter/IQuoteSub.h"
#include "serverlog.h"
#include "utils/KDError.h"
#include "utils/Log.h"

#include <boost/asio/post.hpp>

#include <exception>

namespace se {
namespace {

constexpr int kLevelThousandKind = 1803;
// The code of a failed read whose exception carries none of its own.
constexpr int kCacheReadFailed = 300000;

// The "error" document of the late reply for the exception being handled: its text and its code.
// Call only inside a catch block.
bson::BSONObj currentReadFailure() {
    std::string text = "unknown exception";
    long long code = kCacheReadFailed;
    try {
        throw;
    } catch (const utils::KDError& error) {
        text = error.errorMsg();
        code = error.errorID();
    } catch (const bson::assertion& error) {
        text = error.what();
        code = error.code();
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
    }
    bson::BSONObjBuilder failure;
    failure.append("error", text);
    failure.append("code", static_cast<int>(code));
    return failure.obj();
}

// The reply document of the read: the series' records from the quote source, encoded by kind.
bson::BSONObj cachedSeriesDocument(quoter::IQuoteSub& source, const CacheRead& read) {
    quoter::QuoterRecords records;
    source.getCacheData(read.meta, read.region, records, read.drType);
    if (read.meta.m_nMetaId == kLevelThousandKind) return levelThousandDocument(records);
    p4delta::ColumnOptions options;
    // An instrument the data source has no tick of keeps the default: a tick of 0 would turn every
    // price into an infinite number of ticks.
    const double tick = kolm::getPriceTick(read.meta.m_strMarket, read.meta.m_strCode);
    if (tick > 0) options.priceTick = tick;
    return p4delta::encodeQuoteColumns(read.meta.m_strMarket, read.meta.m_strCode, read.meta.m_nMetaId, records,
                                       options);
}

}  // namespace

bool IPythonApiServer::requestFromCache(std::string stockCode, long long period, int metaID, long long startTime,
                                        long long endTime, int count, int drType, int method, bson::BSONObj&,
                                        double&, long long seq, kdservice::ConnectionPtr conn) {
    CacheRead read;
    if (!splitCodeMarket(stockCode, read.meta.m_strMarket, read.meta.m_strCode)) return true;
    read.server = this;
    read.meta.m_nMetaId = metaID;
    read.meta.m_nPeriod = period;
    read.region.m_start.m_nTime = startTime;
    read.region.m_end.m_nTime = endTime;
    read.region.m_nCount = count;
    read.drType = drType;
    read.method = method;
    read.seq = seq;
    read.conn = std::move(conn);
    boost::asio::post(m_requestLoop, [read] { read.server->runRequestFromCache(read); });
    return false;
}

void IPythonApiServer::runRequestFromCache(const CacheRead& read) {
    bson::BSONObj document;
    bson::BSONObj error;
    try {
        const std::shared_ptr<quoter::IQuoteSub> source = quoteSubscriber();
        if (!source) throw utils::KDError(kCacheReadFailed, "no quote source");
        document = cachedSeriesDocument(*source, read);
    } catch (...) {
        error = currentReadFailure();
        KD_LOG_WARN(serverLogger(), "IPythonApiServer::requestFromCache {} (seq {}) failed: {}", read.meta.getKey(),
                    read.seq, error.toString());
    }
    try {
        replyRequestFromCache(document, 0.0, error, read.seq, read.conn);
    } catch (...) {
        // Only the reply's own buffer can fail here; the request stays unanswered, the thread goes on.
        KD_LOG_ERROR(serverLogger(), "IPythonApiServer::requestFromCache {} (seq {}): the reply could not be sent: {}",
                     read.meta.getKey(), read.seq, currentReadFailure().toString());
    }
}

}  // namespace se
