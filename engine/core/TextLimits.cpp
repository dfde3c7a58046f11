/*
 * Reads whole files up to a size limit, measures JSON nesting without parsing, and replaces files
 * through a flushed sibling. Failures come back as an empty or false result, with the reason in
 * the caller's string if one was given.
 */
#include "engine/core/TextLimits.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine {

std::optional<std::string> TextLimits::ReadFile(const std::string& path, std::size_t maxBytes, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot be opened";
        return std::nullopt;
    }
    std::string text;
    char buf[1 << 16];
    while (in) {
        in.read(buf, sizeof buf);
        // The last read normally comes up short and ends the loop, yet gcount still reports its
        // bytes.
        const auto got = static_cast<std::size_t>(in.gcount());
        // Checked before appending, so text stays within maxBytes; a file of exactly maxBytes
        // passes.
        if (text.size() + got > maxBytes) {
            if (error) *error = "is larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
        text.append(buf, got);
    }
    if (in.bad()) {
        if (error) *error = "cannot be read";
        return std::nullopt;
    }
    return text;
}

bool TextLimits::JsonDepthWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            // A stray closing bracket cannot push the depth below zero and hide later nesting.
            if (depth > 0) --depth;
        }
    }
    return true;
}

bool TextLimits::WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    namespace fs = std::filesystem;
    // Reads errno, so it has to run before close or unlink, which may overwrite it.
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot write '" + tmp + "'");
    const char* buf = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t w = ::write(fd, buf, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            bool ok = fail("writing '" + tmp + "' failed");
            ::close(fd);
            ::unlink(tmp.c_str());
            return ok;
        }
        // write may take fewer bytes than asked; the loop goes on from where it stopped.
        buf += w;
        left -= static_cast<std::size_t>(w);
    }
    if (::fsync(fd) != 0) {
        bool ok = fail("flushing '" + tmp + "' failed");
        ::close(fd);
        ::unlink(tmp.c_str());
        return ok;
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace '" + path + "'");
    fs::path p(path);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    // The rename is a change to the folder, so the folder needs a flush of its own.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace engine
