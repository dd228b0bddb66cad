#pragma once
// The host stand-in's general files for strategies (se::FormulaEnv::s_requestGeneralFileFunc): a
// request names a file of one folder (hostsim's is runtime/samples/files/). Each answer is given
// on the server's own thread "host_files", one at a time in the order asked: the file's text with
// status 0 and no error text, or status -1, no data and an error text for a request that is not a
// plain file name (empty, ".", "..", holding "/", "\" or a control character) or that names no
// regular file of the folder. Symbolic links are not followed.
#include "WorkThread.h"

#include "motorlib/FormulaEnv.h"

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class GeneralFiles {
public:
    static constexpr int kRefused = -1;

    explicit GeneralFiles(std::string folder);
    // Answers not given yet are dropped.
    ~GeneralFiles() = default;
    GeneralFiles(const GeneralFiles&) = delete;
    GeneralFiles& operator=(const GeneralFiles&) = delete;

    // Queues the answer to the request and returns at once; the reply is copied, and the copy is
    // released on the server's thread. Any thread.
    void request(const std::string& name, const se::FormulaEnv::GeneralFileReply& reply);
    // Returns once every answer asked for before the call has been given.
    void waitUntilAnswered();
    // The answers asked for so far. Any thread.
    uint64_t answersAsked() const { return m_thread.postedCount(); }

    // Makes the files the engine's general-file hook, which keeps them alive until uninstall.
    static void install(const std::shared_ptr<GeneralFiles>& files);
    static void uninstall();

private:
    const std::string m_folder;
    WorkThread m_thread;  // last, so that it ends first
};

}  // namespace host
