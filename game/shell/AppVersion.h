// Shows the application's version on the text of its own object.
#pragma once
#include "engine/core/Core.h"

class AppVersion : public engine::Component {
protected:
    void Start() override;
};
