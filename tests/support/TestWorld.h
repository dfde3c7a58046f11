// The headless world used by tests: a fresh engine on a manual clock, a seeded random and a
// temporary user folder. Later layers add scripted services and input helpers here.
//
// Any error line the engine or game logs fails the test when the world goes, unless the test
// declared it: `world.ExpectError("cannot be read")` allows lines containing that text.
#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/Core.h"
#include "engine/storage/Preferences.h"

namespace testing_support {

class TestWorld {
public:
    explicit TestWorld(int fps = 60, std::uint64_t seed = 12345);
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    engine::HeadlessRunner& runner() { return runner_; }
    void Frame() { runner_.Frame(); }
    void Frames(int n) { runner_.Frames(n); }
    void Seconds(double s) { runner_.Seconds(s); }
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10) { return runner_.RunUntil(done, maxSeconds); }

    // --- Error lines ---
    void ExpectError(std::string substring);       // lines containing it are allowed
    std::vector<std::string> errors() const;       // every error line so far

    const std::string& userDir() const { return userDir_; }
    static std::string SourceDir();        // the repository root
    static std::string ContentDir();       // the repository's content folder

private:
    engine::Context context_;   // the world's own engine, gone with it
    engine::HeadlessRunner runner_;
    std::string userDir_;
    int sink_ = 0;
    mutable std::mutex errorsMutex_;   // lines may come from worker threads
    std::vector<std::string> errors_;
    std::vector<std::string> expected_;
};

// A fresh temporary folder, removed when it goes out of scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
private:
    std::string path_;
};

}  // namespace testing_support
