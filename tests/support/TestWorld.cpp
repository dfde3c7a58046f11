/*
 * Gives each test a fresh engine setup and a temporary user folder, and checks the error log at
 * the end. The constructor seeds the random state, sets the paths and installs a log sink that
 * collects error lines; the destructor compares them with those declared through ExpectError, then
 * shuts the engine down and removes the folder.
 */
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

#include <cstdlib>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "dm-test-XXXXXX").string();
    // mkdtemp creates the folder and replaces the X characters in tmpl's own buffer.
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
    // The environment variable takes precedence over the source folder.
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
    engine::Tweens::Init();   // the tween step of this world's context
    sink_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view text) {
        if (level != engine::LogLevel::Error) return;
        // The lock allows error lines to arrive from other threads.
        std::lock_guard lock(errorsMutex_);
        errors_.emplace_back(text);
    });
}

void TestWorld::ExpectError(std::string substring) {
    std::lock_guard lock(errorsMutex_);
    expected_.push_back(std::move(substring));
}

std::vector<std::string> TestWorld::errors() const {
    std::lock_guard lock(errorsMutex_);
    return errors_;
}

TestWorld::~TestWorld() {
    // The sink captures `this`, so it goes first; errors logged during the shutdown below are not
    // collected.
    engine::Log::RemoveSink(sink_);
    {
        std::lock_guard lock(errorsMutex_);
        for (const std::string& line : errors_) {
            bool declared = false;
            // One declared substring covers any number of matching lines, and a declared error
            // that never appears is not a failure.
            for (const std::string& e : expected_) declared = declared || line.find(e) != std::string::npos;
            if (!declared)
                ADD_FAILURE() << "error line the test did not expect: \"" << line
                              << "\" (declare it with ExpectError if the test causes it on purpose)";
        }
    }
    engine::Tweens::Reset();
    engine::Engine::Shutdown();
    engine::Preferences::Close();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    fs::remove_all(userDir_, ec);
}

}  // namespace testing_support
