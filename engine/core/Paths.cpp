/*
 * Chooses, creates and probes the folder for the user's files. The path sits in the current
 * Context and is filled on first use: userDir() falls back to DefaultUserDir() through
 * SetUserDir() while none is set, and InUserDir() and UserDirWritable() both go through it.
 */
#include "engine/core/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/Context.h"

namespace engine {
namespace {
struct PathState {
    std::string userDir;
};
std::string& Dir() { return Context::Current().Get<PathState>().userDir; }
}  // namespace

std::string Paths::DefaultUserDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset.
    if (xdg && *xdg) return std::string(xdg) + "/dino-museum";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/dino-museum";
    return "./dino-museum-data";
}

void Paths::SetUserDir(const std::string& dir) {
    Dir() = dir;
    // The error_code overload does not throw on failure; UserDirWritable() is where a folder that
    // cannot be made gets reported.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
}

bool Paths::UserDirWritable(std::string& reason) {
    namespace fs = std::filesystem;
    const fs::path dir = userDir();
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
        reason = "it is a file, not a folder";
        return false;
    }
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            reason = "it cannot be made: " + ec.message();
            return false;
        }
    }
    const fs::path probe = dir / ".write-test";
    std::FILE* f = std::fopen(probe.string().c_str(), "wb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    // The byte may sit in the stdio buffer until fclose() flushes it, so a full disk can show up
    // only there; both results count.
    const bool written = std::fputc('k', f) != EOF;
    const bool closed = std::fclose(f) == 0;
    // Removed before the results are judged, so a failed probe is cleared away too.
    fs::remove(probe, ec);
    if (!written || !closed) {
        reason = "writing there fails";
        return false;
    }
    return true;
}

const std::string& Paths::userDir() {
    if (Dir().empty()) SetUserDir(DefaultUserDir());
    return Dir();
}

std::string Paths::InUserDir(const std::string& relative) {
    return (std::filesystem::path(userDir()) / relative).string();
}

}  // namespace engine
