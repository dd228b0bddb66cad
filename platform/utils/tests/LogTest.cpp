/*
 * Drives the logging layer from the macros and the printf-style call through to captured lines or
 * a real file. A line is formatted, then written at once or queued when the log centre is
 * asynchronous, so tests must flush or switch back to synchronous before reading results. The log
 * centre, the loggers and the log4cxx configuration are shared by the whole process, which is why
 * tests restore what they change. Test clocks make the expected timestamps exact.
 */
#include "utils/Clock.h"
#include "utils/FileHelper.h"
#include "utils/Log.h"
#include "utils/LogCapture.h"
#include "utils/LogCenter.h"
#include "utils/Singleton.h"
#include "utils/ThreadName.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <log4cxx/fileappender.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/logmanager.h>

#include <clocale>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

// Returns the one shared instance, so a setting made through it outlasts the test that made it.
utils::CLogCenter& center() { return *utils::CSingletonT<utils::CLogCenter>::instance(); }

// Leaves the log centre synchronous and plain whatever a test did.
class LogTest : public ::testing::Test {
protected:
    void TearDown() override {
        center().setAsyncLog(false);
        center().setEncrypt(false);
    }
};

TEST_F(LogTest, CaptureSeesLoggerLevelAndTextOfStandardLine) {
    utils::ScopedLogCapture capture;
    KD_LOG_WARN(g_KDStdLogger, "[calcmgr] init calc for [{0}]", "acc1");
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].logger, "KDStd");
    EXPECT_EQ(lines[0].level, utils::LOG_WARN);
    EXPECT_EQ(lines[0].text, "[calcmgr] init calc for [acc1]");
}

TEST_F(LogTest, DisabledLevelFormatsNothing) {
    utils::ScopedLogCapture capture;
    // The level sits on the shared logger, so it must be cleared again below: with nullptr the
    // logger inherits its parent's level. Left at ERROR, it would silence the INFO and WARN lines
    // of later tests.
    g_KDStdLogger->setLevel(log4cxx::Level::getError());
    int evaluated = 0;
    // Counts its own calls, which shows that the macro checks the level before it evaluates its
    // arguments.
    auto sideEffect = [&] { return ++evaluated; };
    KD_LOG_INFO(g_KDStdLogger, "{}", sideEffect());
    g_KDStdLogger->setLevel(nullptr);
    EXPECT_EQ(evaluated, 0);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(LogTest, PrintfStyleLine) {
    utils::ScopedLogCapture capture;
    // The 3 in %3f is a minimum width and the precision stays at the default six decimals, so 1.5
    // becomes the eight characters 1.500000.
    kdStdLogNew(g_KDStdLogger, utils::LOG_INFO, "***** %s ***** %3f", "banner", 1.5);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "***** banner ***** 1.500000");
    EXPECT_EQ(capture.lines()[0].level, utils::LOG_INFO);
}

TEST_F(LogTest, AsynchronousLineCarriesThreadNameAndMilliseconds) {
    utils::ScopedTestClock clock(1766280600123);  // 2025-12-21 09:30:00.123 UTC+8
    utils::ScopedLogCapture capture;
    center().setAsyncLog(true);
    std::thread worker([] {
        utils::setThreadName("tickhub_req_3");
        KD_LOG_INFO(g_KDStdLogger, "hello {0}", 7);
    });
    worker.join();
    // The join guarantees that the line has been queued, the flush that it has been written;
    // without the flush the capture could still be empty here.
    center().flush();
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    // The prefix holds the name of the thread that logged, although that thread has already ended
    // when the test reads the line.
    EXPECT_EQ(lines[0].text, "[tickhub_req_3] [2025-12-21 09:30:00.123] hello 7");
    EXPECT_EQ(lines[0].level, utils::LOG_INFO);
}

TEST_F(LogTest, AsynchronousLineKeepsItsLogger) {
    utils::ScopedLogCapture capture;
    center().setAsyncLog(true);
    KD_LOG_WARN(utils::getLogger("DERurivorAdor"), "engine line");
    center().flush();
    auto lines = capture.matching("engine line");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].logger, "DERurivorAdor");
}

TEST_F(LogTest, TurningAsynchronousOffWritesWhatIsQueued) {
    utils::ScopedLogCapture capture;
    center().setAsyncLog(true);
    for (int i = 0; i < 100; ++i) KD_LOG_INFO(g_KDStdLogger, "queued {0}", i);
    // No flush comes first: switching off must itself write the 100 queued lines before it
    // returns.
    center().setAsyncLog(false);
    EXPECT_EQ(capture.matching("queued").size(), 100u);
}

TEST_F(LogTest, EncipheredLineHidesText) {
    utils::ScopedLogCapture capture;
    center().setEncrypt(true);
    KD_LOG_ERROR(g_KDStdLogger, "secret {0}", "password");
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string text = capture.lines()[0].text;
    // rfind with position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("E:", 0), 0u);
    EXPECT_EQ(text.find("password"), std::string::npos);
}

TEST(EncryptLog, Base64Form) {
    // The inputs cover the padding cases: one leftover byte gives "==", two give "=", none gives
    // no padding. For "f", 0x66 is 01100110: the first six bits are 25, "Z", and the remaining 10
    // filled up with zeros is 32, "g".
    const std::pair<std::string, std::string> cases[] = {
        {"", "E:"}, {"f", "E:Zg=="}, {"fo", "E:Zm8="}, {"foo", "E:Zm9v"}, {"foob", "E:Zm9vYg=="}};
    for (auto& c : cases) {
        std::string line = c.first;
        utils::encryptLog(line);
        EXPECT_EQ(line, c.second) << c.first;
    }
}

TEST(FormatedCurrentMilliseconds, UsesUtcPlusEight) {
    utils::ScopedTestClock clock(0);
    EXPECT_EQ(utils::getFormatedCurrentMilliseconds(), "1970-01-01 08:00:00.000");
    // Time before the epoch must round down: -1 ms is second -1 plus 999 ms, which eight hours
    // later reads 07:59:59.999. Rounding towards zero would leave second 0 with -1 ms.
    clock.clock().setNowMs(-1);
    EXPECT_EQ(utils::getFormatedCurrentMilliseconds(), "1970-01-01 07:59:59.999");
}

}  // namespace

namespace {

// The threshold a properties file gives an appender holds lines below it back; a program lowers it
// by the appender's name (hostsim --verbose lowers its console's to INFO).
TEST(InitLogging, AppenderThresholdIsSetByName) {
    TempFolder folder;
    const std::string sink = folder.path("sink.log");
    // The sink's path is known only at run time, so the properties are assembled here. A line
    // passes two gates, the root level INFO and then the appender's threshold WARN; "held back"
    // passes the first and stops at the second.
    const std::string properties = folder.write("log4cxx.properties",
                                                "log4j.rootLogger=INFO, sink\n"
                                                "log4j.appender.sink=org.apache.log4j.FileAppender\n"
                                                "log4j.appender.sink.File=" + sink + "\n"
                                                "log4j.appender.sink.Threshold=WARN\n"
                                                "log4j.appender.sink.layout=org.apache.log4j.PatternLayout\n"
                                                "log4j.appender.sink.layout.ConversionPattern=%p %m%n\n");
    ASSERT_TRUE(utils::initLogging(properties));
    KD_LOG_INFO(g_KDStdLogger, "held back");
    KD_LOG_WARN(g_KDStdLogger, "written");
    EXPECT_TRUE(utils::setAppenderThreshold("sink", utils::LOG_INFO));
    // The configuration has no appender called "console", and an unknown name is reported as
    // false.
    EXPECT_FALSE(utils::setAppenderThreshold("console", utils::LOG_INFO));
    KD_LOG_INFO(g_KDStdLogger, "written too");
    std::string text;
    EXPECT_TRUE(utils::FileHelper::open(sink, text));
    EXPECT_EQ(text, "WARN written\nINFO written too\n");
    // Detaches the file appender while the folder still exists, and keeps this configuration away
    // from later tests.
    log4cxx::LogManager::resetConfiguration();
}

// A log file that cannot be written (here a link to /dev/full: "no space left on device") throws
// nothing at the code that logs, on either path; standard error says so once, and counts the
// dropped lines once a line is written again.
TEST(InitLogging, ALineThatCannotBeWrittenIsDroppedAndCounted) {
    TempFolder folder;
    const std::string full = folder.path("full.log");
    std::filesystem::create_symlink("/dev/full", full);
    const std::string properties = folder.write("log4cxx.properties",
                                                "log4j.rootLogger=INFO, sink\n"
                                                "log4j.appender.sink=org.apache.log4j.FileAppender\n"
                                                "log4j.appender.sink.File=" + full + "\n"
                                                "log4j.appender.sink.layout=org.apache.log4j.PatternLayout\n"
                                                "log4j.appender.sink.layout.ConversionPattern=%m%n\n");
    ASSERT_TRUE(utils::initLogging(properties));
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(KD_LOG_INFO(g_KDStdLogger, "dropped {0}", 1));
    EXPECT_NO_THROW(kdStdLogNew(g_KDStdLogger, utils::LOG_WARN, "dropped %d", 2));
    // The third line takes the queued path. Switching back to synchronous forces the attempt to
    // write it before the captured standard error is read.
    center().setAsyncLog(true);
    KD_LOG_ERROR(g_KDStdLogger, "dropped {0}", 3);
    center().setAsyncLog(false);
    const std::string whileFull = ::testing::internal::GetCapturedStderr();
    // regex_match must cover the whole text and "." does not match a line break, so a second
    // notice for the other two dropped lines would fail here.
    EXPECT_TRUE(std::regex_match(whileFull, std::regex("log lines are being dropped: .*No space left on device.*\n")))
        << whileFull;

    const std::string good = folder.path("good.log");
    // The existing appender is redirected rather than replaced, so the recovery is seen on the
    // same sink that failed. The cast yields null for another appender type, hence the assertion.
    const auto sink = log4cxx::cast<log4cxx::FileAppender>(log4cxx::Logger::getRootLogger()->getAppender(LOG4CXX_STR("sink")));
    ASSERT_TRUE(sink);
    LOG4CXX_DECODE_CHAR(goodPath, good);
    sink->setFile(goodPath);
    log4cxx::helpers::Pool pool;
    // setFile just stores the new name; activateOptions opens the file.
    sink->activateOptions(pool);
    ::testing::internal::CaptureStderr();
    KD_LOG_INFO(g_KDStdLogger, "written");
    KD_LOG_INFO(g_KDStdLogger, "written too");
    // The count 3 is the macro line, the printf-style line and the queued line. The comparison is
    // exact, so the second written line must add no further notice.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "the log is written again; 3 log line(s) were dropped\n");
    std::string text;
    EXPECT_TRUE(utils::FileHelper::open(good, text));
    EXPECT_EQ(text, "written\nwritten too\n");
    log4cxx::LogManager::resetConfiguration();
}

TEST(InitLogging, ChineseTextSurvivesUnderTheCLocale) {
    std::setlocale(LC_CTYPE, "C");
    // A properties file that cannot be read gives false, yet logging must still work afterwards,
    // with the Chinese text intact.
    EXPECT_FALSE(utils::initLogging("/nonexistent/log4cxx.properties"));
    utils::ScopedLogCapture capture;
    KD_LOG_INFO(g_KDStdLogger, "买入 {0}", "系统");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, "买入 系统");
}

}  // namespace
