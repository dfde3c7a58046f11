// Keyboard and mouse state for the frame (escape is the back key; digits 1-5 switch things in
// debug and parental screens). Down/up flags last for the frame in which the key changed.
#pragma once
#include "engine/core/Math.h"

namespace engine {

enum class KeyCode { None, Escape, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Space, Return, Backspace, Left, Right, Up, Down, Count };

class Input {
public:
    // --- Keys ---
    static bool GetKey(KeyCode k);        // held
    static bool GetKeyDown(KeyCode k);    // went down this frame
    static bool GetKeyUp(KeyCode k);      // went up this frame
    static bool backKeyDown() { return GetKeyDown(KeyCode::Escape); }

    // --- Mouse / first touch ---
    static Vector2 mousePosition();       // screen pixels, origin bottom-left
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static int touchCount();

    // --- Driving (platforms and tests) ---
    static void BeginFrame();             // clears this frame's down/up flags
    static void KeyDown(KeyCode k);
    static void KeyUp(KeyCode k);
    static void MouseMove(Vector2 p);
    static void MouseButton(int button, bool down);
    static void SetTouchCount(int n);
    static void Reset();
    // "escape", "1".."5", "space", ... ; KeyCode::None when unknown.
    static KeyCode KeyFromName(const char* name);
};

}  // namespace engine
