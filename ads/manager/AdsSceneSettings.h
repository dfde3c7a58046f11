// The manager's scene settings from a configuration file (content/services/ads.json in this
// game): format switches, ids, app keys, banner positions and sizes, debug switches. A missing
// or unreadable file, or a member of the wrong kind, keeps the defaults and says so in a warning.
// Child-directed treatment stays on and app-open ads stay off whatever the file says: the game
// is for children, and full-screen ads at start are not allowed in the family programmes.
#pragma once
#include <string>

namespace Quorvel {

class AdsManager;

// False when the file could not be used at all (the manager keeps every default).
bool ApplyAdsSceneSettings(AdsManager& manager, const std::string& path);
bool ApplyAdsSceneSettingsText(AdsManager& manager, const std::string& jsonText, const std::string& source);

}  // namespace Quorvel
