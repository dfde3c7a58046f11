// A cross-promotion button: shows the remote picture and opens the remote link once they are
// loaded, the scene-set defaults until then.
#pragma once
#include <string>

#include "engine/core/Core.h"
#include "game/analytics/CrossPromoSeams.h"

class RemoteButton : public engine::Component {
public:
    engine::Ref<RemoteImageTarget> img;  // shows the picture; set in the scene
    std::string link;                    // what a click opens; set at run time

    void UpdateButtonState();  // remote picture and link when loaded, else defaults and wait for them
    void GetRemoteInfo();      // OnRemoteConfigReady handler
    void OpenRemoteConfig();   // logs and opens `link`
    void OpenThroughGate();    // the click action: the parental gate first, then OpenRemoteConfig

protected:
    void OnEnable() override;

private:
    void Show(const PromoSpriteRef& sprite);
};
