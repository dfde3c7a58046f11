#include "tests/support/TestWorld.h"

#include "engine/tween/Tween.h"

#include <cstdlib>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "dm-test-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    path_ = p ? std::string(p) : tmpl;
}
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TestWorld::SourceDir() {
#ifdef DM_SOURCE_DIR
    return DM_SOURCE_DIR;
#else
    return ".";
#endif
}
std::string TestWorld::ContentDir() {
    if (const char* c = std::getenv("DM_CONTENT")) return c;
    return SourceDir() + "/content";
}

TestWorld::TestWorld(int fps, std::uint64_t seed) : runner_(fps) {
    engine::Random::InitState(seed);
    std::string tmpl = (fs::temp_directory_path() / "dm-world-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    userDir_ = p ? std::string(p) : tmpl;
    engine::Paths::SetUserDir(userDir_);
    engine::Resources::SetContentRoot(ContentDir());
    engine::Preferences::Close();
    // The tween pool outlives engine resets; a fresh world starts with no tweens of an old one.
    engine::Tweens::Reset();
    engine::Tweens::Init();
}

TestWorld::~TestWorld() {
    engine::Tweens::Reset();
    engine::Engine::Shutdown();
    engine::Preferences::Close();
    std::error_code ec;
    fs::remove_all(userDir_, ec);
}

}  // namespace testing_support
