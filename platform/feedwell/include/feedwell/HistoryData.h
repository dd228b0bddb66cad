#pragma once
// The data-source library's downloads into its local store: one series at once, the history of
// many instruments and the financial tables asynchronously on the downloader's thread
// (HistoryDataDownloader.h), each from the installed source (HistorySource.h).
#include "quoter/TSMetaInfo.h"

#include <boost/function.hpp>

#include <cstdint>
#include <string>

namespace kdservice {
class RPCFinanceDataParam;
}

namespace kolm {

// A time range of a series: epoch ms from and up to, and the most records wanted.
struct HistoryRange {
    int64_t m_nStartTime = 0;
    int64_t m_nEndTime = 0;
    int m_nCount = 0;
};

// Downloads the series' records of the range; returns when they are stored. A failure is logged
// (WARN) and leaves the store as it was.
void getHistoryData(const quoter::TSMetaInfo& key, const HistoryRange& range);
// The series and range of the last getHistoryData call, each logged (INFO) as it comes; false
// before the first.
bool lastHistoryRequest(quoter::TSMetaInfo& key, HistoryRange& range);

// (data source's total, finished, stock code "600000.SH", message "done" or what failed).
using FinanceProgress = boost::function<void(int, int, std::string, std::string)>;

// Queues the download of the request's tables for each of its instruments on the downloader's
// thread and returns; progress is called there once per instrument, then dropped. *param is read
// on that thread: it must stay alive as long as progress does (the caller keeps it in what the
// callback holds). stopDownload of the downloader does not stop it.
void downFinanceData(const kdservice::RPCFinanceDataParam* param, FinanceProgress progress);

}  // namespace kolm
