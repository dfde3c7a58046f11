/*
 * Swaps a shown overlay for a hidden new copy, and makes the first copy when there is none yet.
 */
#include "game/characters/OneShotOverlay.h"

using namespace engine;

void RenewOneShotOverlay(const Template& templ, Ref<GameObject>& overlay, bool& used) {
    GameObject* old = overlay.get();
    if (!templ || (old && !used)) return;
    used = false;
    // Read before Destroy, so the copy hangs where the old overlay did.
    Transform* parent = old ? old->transform()->parent() : nullptr;
    if (old) Destroy(old);
    GameObject* fresh = GameObject::Instantiate(templ, parent);
    if (fresh) fresh->SetActive(false);
    overlay = fresh;
}
