/*
 * Checks where the game looks for its content and in what order, from the path of its executable
 * and a colon-separated list of data folders.
 */
#include "engine/core/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>

// An installed game (PREFIX/bin) finds PREFIX/share/dino-museum, then the desktop's data folders.
TEST(ResourcesLocate, InstalledGameLooksBesideItsPrefixThenInTheDataFolders) {
    const auto c = engine::Resources::ContentCandidates("/opt/games/bin/dino-museum", "/usr/local/share:relative:/usr/share");
    // A missing path yields c.size(), so the first check proves presence, not just order.
    auto at = [&](const std::string& p) { return std::find(c.begin(), c.end(), p) - c.begin(); };
    ASSERT_LT(at("/opt/games/share/dino-museum"), static_cast<long>(c.size()));
    EXPECT_LT(at("/opt/games/share/dino-museum"), at("/usr/local/share/dino-museum"));
    EXPECT_LT(at("/usr/local/share/dino-museum"), at("/usr/share/dino-museum"));
    EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string& p) { return p.find("relative") != std::string::npos; }), 0)
        << "relative data folders are ignored";
    // A null list falls back to default folders, with /usr/share last.
    const auto defaults = engine::Resources::ContentCandidates("", nullptr);
    EXPECT_EQ(defaults.back(), "/usr/share/dino-museum");
}
