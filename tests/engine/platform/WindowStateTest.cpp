/*
 * Checks how a remembered window is fitted to the displays present now and how it survives
 * storage. The fitting test passes the displays straight to FitWindowState, while the storage test
 * sends a state through StoreWindowState and LoadWindowState, with defaults to fall back on.
 */
#include "engine/platform/WindowState.h"

#include <gtest/gtest.h>

#include "engine/core/Context.h"
#include "engine/storage/Preferences.h"

using namespace engine;

namespace {

struct FitCase {
    const char* what;
    WindowState in;
    bool keepsPosition;
    int width, height;
};

}  // namespace

// The displays sit side by side, so x = 2100 falls on the second one, which spans 1920 to 3200. A
// position on neither display is dropped but the size is kept, whereas an oversized window keeps
// its position and shrinks.
TEST(WindowState, RememberedWindowIsFittedToTodaysDisplays) {
    const std::vector<WindowRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const FitCase cases[] = {
        {"on the first display", {1280, 720, true, 100, 80, false}, true, 1280, 720},
        {"on the second display", {1000, 700, true, 2100, 50, false}, true, 1000, 700},
        {"on a monitor that is gone", {1280, 720, true, 4000, 100, false}, false, 1280, 720},
        {"title bar above the top", {1280, 720, true, 100, -400, false}, false, 1280, 720},
        {"larger than any display", {5000, 3000, true, 0, 0, false}, true, 1920, 1080},
        {"smaller than the minimum", {100, 50, false, 0, 0, false}, false, 480, 270},
    };
    for (const FitCase& c : cases) {
        const WindowState out = FitWindowState(c.in, displays, 480, 270);
        EXPECT_EQ(out.hasPosition, c.keepsPosition) << c.what;
        EXPECT_EQ(out.width, c.width) << c.what;
        EXPECT_EQ(out.height, c.height) << c.what;
    }
}

TEST(WindowState, StoredStateReadsBackAndAFreshInstallUsesTheDefaults) {
    Context context;
    WindowState defaults;
    defaults.width = 1280;
    defaults.height = 720;
    // This load must come before the store below, as it expects nothing saved yet.
    const WindowState fresh = LoadWindowState(defaults);
    EXPECT_EQ(fresh.width, 1280);
    EXPECT_FALSE(fresh.hasPosition);
    EXPECT_FALSE(fresh.fullscreen);

    // Size and both flags differ from the defaults, so a value lost in storage would show.
    WindowState s{1500, 900, true, 30, 40, true};
    StoreWindowState(s);
    const WindowState back = LoadWindowState(defaults);
    EXPECT_EQ(back.width, 1500);
    EXPECT_EQ(back.height, 900);
    EXPECT_TRUE(back.hasPosition);
    EXPECT_EQ(back.x, 30);
    EXPECT_EQ(back.y, 40);
    EXPECT_TRUE(back.fullscreen);
}
