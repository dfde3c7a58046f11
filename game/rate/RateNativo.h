// The rating runner: asks the store's review flow for its dialog and, when the flow fails or
// shows nothing, offers the game's store page instead — behind the parental gate, since the
// page leaves the app. One runner lives for the whole run; later copies remove themselves.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Core.h"

namespace services {
class IReviewService;
}

class RateNativo : public engine::Component {
public:
    static inline engine::Ref<RateNativo> Instance;  // the registered runner

    std::shared_ptr<services::IReviewService> _reviewManager;  // made when the runner registers
    std::string androidRateUrl;  // the store's app-details address up to "id="; the identifier follows
    bool abrirUrl = false;       // the store page is still to open at the end of the flow

    static constexpr float kStorePageDelay = 0.25f;  // seconds, game time, after a launch that showed nothing

    void Rate();  // starts the review routine on this runner
    engine::Routine InitAndroidRateFlowRequestOperation();

    // Reads "androidRateUrl" from content/services/rate.json; empty (logged) when missing.
    static std::string LoadRateUrl(const std::string& relativePath = "services/rate.json");

    void OnApplicationFocus(bool focused) override;

protected:
    void Start() override;

private:
    void OpenStorePage();
};

// The main menu's rating button: a rating at any time, leaving the prompt's keys as they are.
class MainMenuRateButton : public engine::Component {
public:
    void Rate();
};
