// Headless platform: no window and no video driver. Draws with SDL's software renderer into an
// off-screen surface (on demand, or every frame), takes scripted pointer and key input, and
// steps the manual clock at a fixed frame rate through the HeadlessRunner.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"

struct SDL_Surface;

namespace engine {

class HeadlessPlatform final : public Platform {
public:
    HeadlessPlatform();
    ~HeadlessPlatform() override;

    bool Open(const PlatformOptions& options) override;
    void Close() override;
    SDL_Renderer* renderer() const override { return renderer_; }
    bool headless() const override { return true; }
    bool Screenshot(const std::string& path) override;

    // --- Drawing ---
    bool renderEveryFrame = false;     // otherwise the surface is drawn when read
    void RenderNow();                  // draws the current state into the surface
    SDL_Surface* surface() const { return surface_; }
    std::uint32_t ReadPixel(int x, int y);   // 0xAARRGGBB; screen pixels, origin bottom-left; renders first

    // --- Scripted input (delivered at the next frame's input stage, in order) ---
    void QueuePointerDown(Vector2 screen, int pointerId = 0);
    void QueuePointerMove(Vector2 screen, int pointerId = 0);
    void QueuePointerUp(Vector2 screen, int pointerId = 0);
    void QueueKey(KeyCode key);        // down this frame, up the next
    void QueueFocus(bool focused);
    void QueuePause(bool paused);

private:
    struct Queued {
        enum Kind { Down, Move, Up, KeyPress, KeyRelease, Focus, Pause } kind;
        Vector2 position;
        int pointer = 0;
        KeyCode key = KeyCode::None;
        bool flag = false;
    };
    void OnInput();
    SDL_Surface* surface_ = nullptr;
    std::deque<Queued> queue_;
    std::vector<KeyCode> release_;
    int lastFrameDrawn_ = -1;
    Area area_;   // the game inside the surface (all of it unless portrait)
    int touches_ = 0;
};

}  // namespace engine
