#include "engine/core/Paths.h"

#include <cstdlib>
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
    if (xdg && *xdg) return std::string(xdg) + "/dino-museum";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/dino-museum";
    return "./dino-museum-data";
}

void Paths::SetUserDir(const std::string& dir) {
    Dir() = dir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
}

const std::string& Paths::userDir() {
    if (Dir().empty()) SetUserDir(DefaultUserDir());
    return Dir();
}

std::string Paths::InUserDir(const std::string& relative) {
    return (std::filesystem::path(userDir()) / relative).string();
}

}  // namespace engine
