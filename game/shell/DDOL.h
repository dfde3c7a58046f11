// Keeps the persistent root object alive across scene loads; a copy that arrives with a later
// load of the scene that holds it removes itself before any of its components wake.
#pragma once
#include "engine/core/Core.h"

class DDOL : public engine::Component {
public:
    static inline engine::Ref<DDOL> current;

protected:
    void Awake() override {
        if (current && current.get() != this) {
            engine::DestroyImmediate(gameObject());
            return;
        }
        current = this;
        engine::DontDestroyOnLoad(gameObject());
    }
};
