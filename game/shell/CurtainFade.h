// Lets a curtain come down softly instead of cutting in: its canvas group fades from clear to
// opaque each time the curtain is shown. The curtain blocks input from the first frame.
#pragma once
#include "engine/core/Core.h"

class CurtainFade : public engine::Component {
public:
    float duration = 0.25f;  // seconds, real time

protected:
    void OnEnable() override;
};
