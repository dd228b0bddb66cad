/*
 * Reads and replaces whole files and offers helpers for paths and names. write fills a temporary
 * file beside the target and renames it over the target as its last step, so a reader finds either
 * the old content or the complete new one. open hands over the content only after the whole read
 * succeeded and otherwise leaves the caller's string alone.
 */
#include "utils/FileHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace utils {
namespace {

bool writeAll(int fd, const std::string& content) {
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        // write may take only part of the data or be interrupted by a signal, so the loop carries
        // on with the rest.
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// A name beside the target that no other writer of this or another process uses.
std::string temporaryName(const std::string& path) {
    // The process id tells processes apart, and the atomic counter tells threads and successive
    // calls apart.
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

}  // namespace

std::string FileHelper::resolvedPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    // Unlike canonical, this accepts a path whose last parts do not exist yet.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : resolved).string();
}

bool FileHelper::open(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;  // the stream throws on a read error whatever its mask, as on a folder
    }
    if (in.bad()) return false;
    content.swap(text);
    return true;
}

bool FileHelper::write(const std::string& path, const std::string& content) {
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    // A rename would put a regular file in the place of a device or pipe, so such targets are
    // refused.
    if (exists && !S_ISREG(existing.st_mode)) return false;

    const std::string temporary = temporaryName(path);
    // O_EXCL makes an existing file of that name an error, and returning at once leaves that file
    // undeleted.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, content);
    // The rename brings the new file's mode with it, so the old permissions are copied first.
    if (ok && exists) ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool FileHelper::isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace utils
