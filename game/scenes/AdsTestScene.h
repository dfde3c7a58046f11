// The ads test scene: banner buttons, a button back to the main menu and a native-ad menu whose
// ad element takes the remote position. Registered only when the app runs with --ads-debug.
#pragma once

namespace AdsTestNames {
inline constexpr const char* kScene = "AdsTest";
inline constexpr int kBuildIndex = 90;  // outside the game's chain of scenes
}  // namespace AdsTestNames

void RegisterAdsTestScene();
