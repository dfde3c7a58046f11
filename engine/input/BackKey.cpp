/*
 * Keeps the current Context's back-key callbacks in the order they were taken; a press runs just
 * the last one, and each is erased through its owner's subscription.
 */
#include "engine/input/BackKey.h"

#include <utility>
#include <vector>

#include "engine/core/Context.h"

namespace engine {
namespace {
struct Taker {
    int token;
    std::function<void()> onBack;
};
struct BackKeyState {
    std::vector<Taker> takers;
    int next = 1;
};
BackKeyState& B() { return Context::Current().Get<BackKeyState>(); }
}  // namespace

void BackKey::Take(Subscriptions& owner, std::function<void()> onBack) {
    if (!onBack) return;
    const int token = B().next++;
    B().takers.push_back({token, std::move(onBack)});
    // Erasing by token, not position, lets takers leave in any order: with tokens 1, 2, 3,
    // dropping 2 leaves 3 on top.
    owner.Add([token] { std::erase_if(B().takers, [token](const Taker& t) { return t.token == token; }); });
}

bool BackKey::Press() {
    auto& takers = B().takers;
    if (takers.empty()) return false;
    // A copy: closing usually drops the taker itself.
    std::function<void()> onBack = takers.back().onBack;
    onBack();
    return true;
}

int BackKey::takers() { return static_cast<int>(B().takers.size()); }

void BackKeyListener::OnEnable() {
    BackKey::Take(subscriptions, [this] {
        // Read at press time, so onBack may be set after enabling; while empty, the press is still
        // consumed and Press returns true.
        if (onBack) onBack();
    });
}

}  // namespace engine
