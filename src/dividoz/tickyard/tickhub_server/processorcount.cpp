#include "processorcount.h"

#include <boost/thread/thread.hpp>

#include <atomic>

namespace se {
namespace {

// The report set by a test; -1 when the system's counts.
std::atomic<long> g_reportedProcessors{-1};

}  // namespace

unsigned threadsPerProcessor() {
    const long set = g_reportedProcessors.load();
    const unsigned reported = set >= 0 ? static_cast<unsigned>(set) : boost::thread::hardware_concurrency();
    return reported < 1 ? 1 : reported;
}

ScopedReportedProcessors::ScopedReportedProcessors(unsigned reported)
    : m_previous(g_reportedProcessors.exchange(static_cast<long>(reported))) {}

ScopedReportedProcessors::~ScopedReportedProcessors() { g_reportedProcessors.store(m_previous); }

}  // namespace se
