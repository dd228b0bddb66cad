// The host stand-in's general files: what a request may name and how it is answered.
#include "GeneralFiles.h"

#include "TempFolder.h"
#include "utils/ThreadName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Answer {
    std::string data;  // "<none>" for an empty pointer
    int status;
    std::string error;  // "<none>" for an empty pointer
    std::string thread;
};

std::string text(const boost::shared_ptr<std::string>& value) { return value ? *value : "<none>"; }

class GeneralFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.write("notice.txt", "first line\nsecond line\n");
        m_folder.write("empty.txt", "");
        std::filesystem::create_directory(m_folder.path("folder"));
        m_outside.write("secret.txt", "outside");
        std::filesystem::create_symlink(m_outside.path("secret.txt"), m_folder.path("link.txt"));
    }

    // The answer to one request, after the server has given it.
    Answer ask(host::GeneralFiles& files, const std::string& name) {
        std::vector<Answer> answers;
        std::mutex lock;
        files.request(name, [&](const boost::shared_ptr<std::string>& data, int status,
                                const boost::shared_ptr<std::string>& error) {
            std::lock_guard<std::mutex> held(lock);
            answers.push_back({text(data), status, text(error), utils::getThreadName()});
        });
        files.waitUntilAnswered();
        std::lock_guard<std::mutex> held(lock);
        EXPECT_EQ(answers.size(), 1u) << name;
        return answers.empty() ? Answer{"", 0, "", ""} : answers.front();
    }

    TempFolder m_folder;
    TempFolder m_outside;
};

TEST_F(GeneralFilesTest, AnswersPlainNamesOfItsFolderOnItsOwnThread) {
    host::GeneralFiles files(m_folder.path());
    struct Case {
        std::string name;
        std::string data;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"notice.txt", "first line\nsecond line\n", 0, "<none>"},
        {"empty.txt", "", 0, "<none>"},
        {"missing.txt", "<none>", -1, "no such file: missing.txt"},
        {"folder", "<none>", -1, "no such file: folder"},       // not a regular file
        {"link.txt", "<none>", -1, "no such file: link.txt"},   // a link is not followed out of the folder
        {"../x", "<none>", -1, "invalid file name"},
        {"..", "<none>", -1, "invalid file name"},
        {".", "<none>", -1, "invalid file name"},
        {"", "<none>", -1, "invalid file name"},
        {"folder/notice.txt", "<none>", -1, "invalid file name"},
        {"folder\\notice.txt", "<none>", -1, "invalid file name"},
        {m_folder.path("notice.txt"), "<none>", -1, "invalid file name"},  // an absolute path
        {std::string("notice.txt\0x", 12), "<none>", -1, "invalid file name"},
        {"notice.txt\n", "<none>", -1, "invalid file name"},
    };
    for (const Case& c : cases) {
        const Answer answer = ask(files, c.name);
        EXPECT_EQ(answer.data, c.data) << c.name;
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.error, c.error) << c.name;
        EXPECT_EQ(answer.thread, "host_files") << c.name;
    }
}

// The reply a request hands over is released on the server's thread once it has been answered,
// not kept by the server.
TEST_F(GeneralFilesTest, ReleasesItsCopyOfTheReplyOnItsThread) {
    host::GeneralFiles files(m_folder.path());
    std::string releasedOn;
    // The answer waits until the test has dropped its own copy, however fast the server is.
    std::promise<void> dropped;
    const std::shared_future<void> testCopyDropped = dropped.get_future().share();
    {
        std::shared_ptr<int> held(new int(0), [&releasedOn](int* value) {
            delete value;
            releasedOn = utils::getThreadName();
        });
        files.request("notice.txt", [held, testCopyDropped](const boost::shared_ptr<std::string>&, int,
                                                            const boost::shared_ptr<std::string>&) {
            testCopyDropped.wait();
        });
    }
    dropped.set_value();
    files.waitUntilAnswered();
    EXPECT_EQ(releasedOn, "host_files");
}

TEST_F(GeneralFilesTest, InstalledItIsTheEnginesHookUntilUninstalled) {
    auto files = std::make_shared<host::GeneralFiles>(m_folder.path());
    host::GeneralFiles::install(files);
    ASSERT_TRUE(se::FormulaEnv::s_requestGeneralFileFunc);
    int status = 1;
    se::FormulaEnv::s_requestGeneralFileFunc(
        "notice.txt", [&](const boost::shared_ptr<std::string>&, int s, const boost::shared_ptr<std::string>&) {
            status = s;
        });
    files->waitUntilAnswered();
    EXPECT_EQ(status, 0);
    host::GeneralFiles::uninstall();
    EXPECT_FALSE(se::FormulaEnv::s_requestGeneralFileFunc);
}

}  // namespace
