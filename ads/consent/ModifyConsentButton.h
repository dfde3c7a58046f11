// The button that lets a user under the privacy-options requirement reopen the consent form.
// It stays hidden until the manager allows changes, in every scene that carries one.
#pragma once
#include "engine/core/Core.h"

namespace Quorvel {

class ModifyConsentButton : public engine::Component {
public:
    engine::Ref<engine::GameObject> _buttonObject;

    void OnConsentFormModificationEnabled();
    void ButtonClick();  // bound to the button's click

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::EventToken token_ = 0;
};

// Where consent would be handed on to mediated networks; the first network's adapter calls it
// while it initializes.
struct MediatedNetworksUserConsent {
    static void SetConsent() {}
};

}  // namespace Quorvel
