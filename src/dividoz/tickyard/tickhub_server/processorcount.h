#pragma once

namespace se {

// The thread count of a pool with one thread per processor: the processors the system reports
// (boost::thread::hardware_concurrency), at least 1.
unsigned threadsPerProcessor();

// For tests: while it lives, threadsPerProcessor takes `reported` as the system's report.
class ScopedReportedProcessors {
public:
    explicit ScopedReportedProcessors(unsigned reported);
    ~ScopedReportedProcessors();
    ScopedReportedProcessors(const ScopedReportedProcessors&) = delete;
    ScopedReportedProcessors& operator=(const ScopedReportedProcessors&) = delete;

private:
    long m_previous;
};

}  // namespace se
