// Scene-test helpers over the headless platform: tap, drag and scratch at screen points (pixels,
// origin bottom-left), find objects by name or path, read pixels and take screenshots.
//
//   TestWorld world;
//   InputDriver input(world);          // 1280x720 at 96 dpi unless told otherwise
//   input.Tap({640, 360});
//   input.TapObject("Canvas/PlayButton");
#pragma once
#include <memory>
#include <string>

#include "engine/platform/Automation.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Sprite.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

class InputDriver {
public:
    explicit InputDriver(TestWorld& world, int width = 1280, int height = 720, float dpi = 96);
    ~InputDriver();
    InputDriver(const InputDriver&) = delete;
    InputDriver& operator=(const InputDriver&) = delete;

    engine::HeadlessPlatform& platform() { return platform_; }

    // --- Gestures (each steps the frames it needs) ---
    void Tap(engine::Vector2 screen);
    bool TapObject(const std::string& nameOrPath);             // false when not found or not on screen
    void Drag(engine::Vector2 from, engine::Vector2 to, double seconds = 0.25);
    void Scratch(const engine::Rect& screenRect, double seconds = 1);
    bool ScratchObject(const std::string& nameOrPath, double seconds = 1);
    void Key(engine::KeyCode key);                               // pressed for one frame
    // Single steps, one frame each, for tests that need the in-between states.
    void Down(engine::Vector2 screen, int pointerId = 0);
    void Move(engine::Vector2 screen, int pointerId = 0);
    void Up(engine::Vector2 screen, int pointerId = 0);

    // --- Finding ---
    static engine::GameObject* Find(const std::string& nameOrPath);
    template <typename T> static T* FindComponent(const std::string& nameOrPath) {
        engine::GameObject* g = Find(nameOrPath);
        return g ? g->GetComponent<T>() : nullptr;
    }
    static bool ScreenRectOf(const std::string& nameOrPath, engine::Rect& rect);

    // --- Pictures ---
    std::uint32_t Pixel(int x, int y);                           // 0xAARRGGBB of the current state
    bool Screenshot(const std::string& path);

private:
    TestWorld& world_;
    engine::HeadlessPlatform platform_;
    std::unique_ptr<engine::Automation> automation_;
};

// A sprite of one flat colour (0xAARRGGBB), `pixels` square, one world unit a side by default.
std::shared_ptr<engine::Sprite> SolidSprite(std::uint32_t argb, int pixels = 16, float pixelsPerUnit = 16);

// Channels of a 0xAARRGGBB pixel.
inline int Red(std::uint32_t p) { return (p >> 16) & 255; }
inline int Green(std::uint32_t p) { return (p >> 8) & 255; }
inline int Blue(std::uint32_t p) { return p & 255; }

}  // namespace testing_support
