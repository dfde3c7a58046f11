// The whole game started inside the test process, headless, on a user folder that outlives it,
// and driven by automation script lines the way the app's --script mode drives it. Unlike a
// child process, the test can look at the game's objects between lines.
#pragma once
#include <memory>
#include <string>

#include "engine/platform/Automation.h"
#include "engine/platform/HeadlessPlatform.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

class GameInProcess {
public:
    explicit GameInProcess(const std::string& userDir);
    ~GameInProcess();   // saves the preferences, as the app does when it ends
    GameInProcess(const GameInProcess&) = delete;
    GameInProcess& operator=(const GameInProcess&) = delete;

    // Runs script lines, one a line; a line the game refuses is a test failure naming it. What
    // the lines printed (the dumps of `dump -`) is returned.
    std::string Run(const std::string& lines);

private:
    TestWorld world_;
    engine::HeadlessPlatform platform_;
    std::unique_ptr<engine::Automation> automation_;
};

}  // namespace testing_support
