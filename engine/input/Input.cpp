/*
 * Holds key, mouse and touch state per engine context and answers queries from it. Feeding a
 * change updates the held state and raises a down or up flag, which stays until BeginFrame clears
 * it. BeginFrame therefore has to run before the frame's changes are fed, or their flags are lost.
 */
#include "engine/input/Input.h"
#include "engine/core/Context.h"
#include "engine/input/BackKey.h"

#include <array>
#include <cstring>
#include <utility>

namespace engine {
namespace {
constexpr int kKeys = static_cast<int>(KeyCode::Count);
// Held, down and up are separate, so a key pressed and released within one frame reads as not held
// but still shows both flags.
struct InputState {
    std::array<bool, kKeys> held{}, down{}, up{};
    std::array<bool, 3> mHeld{}, mDown{}, mUp{};
    Vector2 mouse{0, 0};
    int touches = 0;
};
InputState& In() { return Context::Current().Get<InputState>(); }
int Ix(KeyCode k) { return static_cast<int>(k); }
// Shuts out None (0) and Count, so every accepted code is a valid array index.
bool InRange(KeyCode k) { return Ix(k) > 0 && Ix(k) < kKeys; }
}  // namespace

bool Input::GetKey(KeyCode k) { return InRange(k) && In().held[Ix(k)]; }
bool Input::GetKeyDown(KeyCode k) { return InRange(k) && In().down[Ix(k)]; }
bool Input::GetKeyUp(KeyCode k) { return InRange(k) && In().up[Ix(k)]; }
Vector2 Input::mousePosition() { return In().mouse; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && In().mHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && In().mDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && In().mUp[b]; }
int Input::touchCount() { return In().touches; }

void Input::BeginFrame() {
    In().down.fill(false);
    In().up.fill(false);
    In().mDown.fill(false);
    In().mUp.fill(false);
}

void Input::KeyDown(KeyCode k) {
    if (!InRange(k)) return;
    const bool pressed = !In().held[Ix(k)];   // key repeat is not a new press
    if (pressed) In().down[Ix(k)] = true;
    In().held[Ix(k)] = true;
    // Runs after the state is updated and only on a new press, so holding the key does not repeat
    // it.
    if (pressed && k == KeyCode::Escape) BackKey::Press();
}

void Input::KeyUp(KeyCode k) {
    if (!InRange(k)) return;
    // A release with no press before it raises no up flag.
    if (In().held[Ix(k)]) In().up[Ix(k)] = true;
    In().held[Ix(k)] = false;
}

void Input::MouseMove(Vector2 p) { In().mouse = p; }

void Input::MouseButton(int b, bool down) {
    if (b < 0 || b >= 3) return;
    if (down && !In().mHeld[b]) In().mDown[b] = true;
    if (!down && In().mHeld[b]) In().mUp[b] = true;
    In().mHeld[b] = down;
}

void Input::SetTouchCount(int n) { In().touches = n < 0 ? 0 : n; }

// Held keys are dropped without an up flag, so no release is seen.
void Input::Reset() {
    In().held.fill(false);
    In().mHeld.fill(false);
    BeginFrame();
    In().mouse = {0, 0};
    In().touches = 0;
}

KeyCode Input::KeyFromName(const char* name) {
    static const std::pair<const char*, KeyCode> names[] = {
        {"escape", KeyCode::Escape}, {"back", KeyCode::Escape}, {"1", KeyCode::Alpha1}, {"2", KeyCode::Alpha2},
        {"3", KeyCode::Alpha3},      {"4", KeyCode::Alpha4},    {"5", KeyCode::Alpha5}, {"space", KeyCode::Space},
        {"return", KeyCode::Return}, {"backspace", KeyCode::Backspace}, {"left", KeyCode::Left},
        {"right", KeyCode::Right},   {"up", KeyCode::Up},       {"down", KeyCode::Down},
    };
    // The match is exact and case-sensitive, and name must not be null because strcmp reads it.
    for (auto& [n, k] : names)
        if (std::strcmp(n, name) == 0) return k;
    return KeyCode::None;
}

}  // namespace engine
