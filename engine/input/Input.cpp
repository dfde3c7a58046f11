#include "engine/input/Input.h"

#include <array>
#include <cstring>
#include <utility>

namespace engine {
namespace {
constexpr int kKeys = static_cast<int>(KeyCode::Count);
std::array<bool, kKeys> g_held{}, g_down{}, g_up{};
std::array<bool, 3> g_mHeld{}, g_mDown{}, g_mUp{};
Vector2 g_mouse{0, 0};
int g_touches = 0;
int Ix(KeyCode k) { return static_cast<int>(k); }
bool InRange(KeyCode k) { return Ix(k) > 0 && Ix(k) < kKeys; }
}  // namespace

bool Input::GetKey(KeyCode k) { return InRange(k) && g_held[Ix(k)]; }
bool Input::GetKeyDown(KeyCode k) { return InRange(k) && g_down[Ix(k)]; }
bool Input::GetKeyUp(KeyCode k) { return InRange(k) && g_up[Ix(k)]; }
Vector2 Input::mousePosition() { return g_mouse; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && g_mHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && g_mDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && g_mUp[b]; }
int Input::touchCount() { return g_touches; }

void Input::BeginFrame() {
    g_down.fill(false);
    g_up.fill(false);
    g_mDown.fill(false);
    g_mUp.fill(false);
}

void Input::KeyDown(KeyCode k) {
    if (!InRange(k)) return;
    if (!g_held[Ix(k)]) g_down[Ix(k)] = true;   // key repeat is not a new press
    g_held[Ix(k)] = true;
}

void Input::KeyUp(KeyCode k) {
    if (!InRange(k)) return;
    if (g_held[Ix(k)]) g_up[Ix(k)] = true;
    g_held[Ix(k)] = false;
}

void Input::MouseMove(Vector2 p) { g_mouse = p; }

void Input::MouseButton(int b, bool down) {
    if (b < 0 || b >= 3) return;
    if (down && !g_mHeld[b]) g_mDown[b] = true;
    if (!down && g_mHeld[b]) g_mUp[b] = true;
    g_mHeld[b] = down;
}

void Input::SetTouchCount(int n) { g_touches = n < 0 ? 0 : n; }

void Input::Reset() {
    g_held.fill(false);
    g_mHeld.fill(false);
    BeginFrame();
    g_mouse = {0, 0};
    g_touches = 0;
}

KeyCode Input::KeyFromName(const char* name) {
    static const std::pair<const char*, KeyCode> names[] = {
        {"escape", KeyCode::Escape}, {"back", KeyCode::Escape}, {"1", KeyCode::Alpha1}, {"2", KeyCode::Alpha2},
        {"3", KeyCode::Alpha3},      {"4", KeyCode::Alpha4},    {"5", KeyCode::Alpha5}, {"space", KeyCode::Space},
        {"return", KeyCode::Return}, {"backspace", KeyCode::Backspace}, {"left", KeyCode::Left},
        {"right", KeyCode::Right},   {"up", KeyCode::Up},       {"down", KeyCode::Down},
    };
    for (auto& [n, k] : names)
        if (std::strcmp(n, name) == 0) return k;
    return KeyCode::None;
}

}  // namespace engine
