#pragma once
#include <string>

namespace utils {

// Whole-file reading and writing, and the full name of a file for messages.
class FileHelper {
public:
    // The path made absolute against the working directory, "." and ".." resolved and symbolic
    // links followed as far as the path exists; the file itself need not exist.
    static std::string resolvedPath(const std::string& path);

    // Reads the whole file into content; false, with content unchanged, when it cannot be read
    // (a folder among others).
    static bool open(const std::string& path, std::string& content);

    // Replaces the file with content, atomically: the bytes go to a temporary file beside it, which
    // then takes the file's name, so a reader sees the old or the new file, never a part. An existing
    // file keeps its permissions. False, with the file unchanged, when it cannot be written.
    static bool write(const std::string& path, const std::string& content);

    // Whether the text may be used as one name inside a folder: not empty, not "." or "..", and
    // without "/" or NUL, so it can never lead out of the folder.
    static bool isPlainFileName(const std::string& name);
};

}  // namespace utils
