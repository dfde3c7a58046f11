// A headless world with the local analytics and remote-config services writing to its temporary
// user folder, plus stand-ins for the UI pieces the analytics components use.
#pragma once
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/Http.h"
#include "game/analytics/CrossPromoSeams.h"
#include "game/analytics/FirebaseManager.h"
#include "game/analytics/RemoteConfigManager.h"
#include "services/analytics/AnalyticsServices.h"
#include "services/analytics/LocalAnalyticsService.h"
#include "services/analytics/LocalRemoteConfigService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestWorld.h"

namespace analytics_test {

// A button stand-in: a click event and nothing else.
class FakeButton : public engine::Component {
public:
    engine::Event<> onClick;
};

// An image stand-in that remembers what it was asked to show.
class FakeImage : public RemoteImageTarget {
public:
    // Only the latest sprite is kept. It is the caller's shared reference, so a test can compare
    // it by identity with the default or the downloaded picture.
    PromoSpriteRef shown;
    // Counts calls, not changes, which lets a test tell a picture shown at once from one that
    // replaced the default a moment later.
    int shows = 0;
    void ShowSprite(const PromoSpriteRef& sprite) override {
        shown = sprite;
        ++shows;
    }
};

// The services are handed a pointer to `http`, so the object has to stay where it was built until
// its destructor has released them.
struct AnalyticsTestWorld {
    testing_support::TestWorld world;
    engine::Http http{2};
    services::AnalyticsConfig config;

    // Install order matters: the configuration is filled in before the services are built from it.
    // The two events are static and outlive a test, so they are emptied here; a test must add its
    // own handlers after this constructor has run.
    explicit AnalyticsTestWorld(const std::string& remoteSource = "", bool enabled = true) {
        config.userDir = world.userDir();
        config.enabled = enabled;
        config.remoteConfigSource = remoteSource;
        // Kept well under the ten seconds PumpUntil allows by default, so a stalled fetch can end
        // while a test is still waiting.
        config.fetchTimeoutSeconds = 2;
        services::AnalyticsServices::Install(std::make_shared<services::LocalAnalyticsService>(config, &http));
        services::AnalyticsServices::Install(std::make_shared<services::LocalRemoteConfigService>(config, &http));
        FirebaseManager::OnFirebaseInitialized.Clear();
        RemoteConfigManager::OnRemoteConfigReady.Clear();
        AnalyticsUiSeam::Reset();
        AnalyticsUiSeam::findButton = [](engine::GameObject& g) -> engine::Component* { return g.GetComponent<FakeButton>(); };
        // The cast is unchecked and holds only because findButton above returns nothing but
        // FakeButton. Replace the two functions together.
        AnalyticsUiSeam::clickEvent = [](engine::Component& b) { return &static_cast<FakeButton&>(b).onClick; };
    }
    // The engine goes down first, while the services its components may use are still installed.
    // The services are released next, before the `http` member they point to is destroyed.
    ~AnalyticsTestWorld() {
        engine::Engine::Shutdown();
        services::AnalyticsServices::Reset();
        FirebaseManager::OnFirebaseInitialized.Clear();
        RemoteConfigManager::OnRemoteConfigReady.Clear();
        AnalyticsUiSeam::Reset();
    }

    void Frames(int n) { world.Frames(n); }
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return testing_support::PumpUntil(world, done, limit);
    }

    // Reads the whole log again on each call, one JSON object per line, so counts are cumulative
    // for the world. A log that does not exist yet gives an empty list, and a line that is not
    // valid JSON throws.
    std::vector<nlohmann::json> Events() const {
        std::vector<nlohmann::json> out;
        std::ifstream in(config.EventLogPath());
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> out;
        for (auto& e : Events()) out.push_back(e["name"].get<std::string>());
        return out;
    }
};

}  // namespace analytics_test
