/*
 * Answers requests for files by posting each one to a single worker thread, which checks the name,
 * reads the file and calls the reply. The static install and uninstall connect this to the
 * engine's global hook.
 */
#include "GeneralFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <utility>

namespace host {
namespace {

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// The whole text of a regular file, not through a symbolic link; false when there is none.
bool readRegularFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // The type is taken from the open descriptor, not the path, so the file checked is the file
    // read even if the name is replaced meanwhile.
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[8192];
    while (read) {
        // A read may return fewer bytes than asked, so only 0 ends the file.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            read = false;
        } else {
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return read;
}

}  // namespace

GeneralFiles::GeneralFiles(std::string folder) : m_folder(std::move(folder)), m_thread("host_files") {}

void GeneralFiles::request(const std::string& name, const se::FormulaEnv::GeneralFileReply& reply) {
    // Everything is captured by value because the task runs after request has returned and its
    // reference arguments may be gone.
    m_thread.post([folder = m_folder, name, reply] {
        const boost::shared_ptr<std::string> none;
        if (!isPlainFileName(name)) {
            reply(none, kRefused, boost::make_shared<std::string>("invalid file name"));
            return;
        }
        auto text = boost::make_shared<std::string>();
        if (!readRegularFile(folder + "/" + name, *text)) {
            reply(none, kRefused, boost::make_shared<std::string>("no such file: " + name));
            return;
        }
        reply(text, 0, none);
    });
}

void GeneralFiles::waitUntilAnswered() { m_thread.waitUntilIdle(); }

void GeneralFiles::install(const std::shared_ptr<GeneralFiles>& files) {
    se::FormulaEnv::s_requestGeneralFileFunc = [files](const std::string& name,
                                                      const se::FormulaEnv::GeneralFileReply& reply) {
        files->request(name, reply);
    };
}

void GeneralFiles::uninstall() { se::FormulaEnv::s_requestGeneralFileFunc.clear(); }

}  // namespace host
