// An overlay such as the victory celebration shows and closes once. A minigame scene played by
// itself again (no shell to move on to) needs a fresh, hidden copy for every round.
#pragma once
#include "engine/core/Core.h"

// Replaces a used overlay by a fresh, inactive copy of its template under the same parent and
// clears `used`; leaves an unused one (or one with no template) alone.
void RenewOneShotOverlay(const engine::Template& templ, engine::Ref<engine::GameObject>& overlay,
                         bool& used);
