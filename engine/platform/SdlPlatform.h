// Desktop platform: a resizable SDL window (landscape, 1280x720 by default) with the GPU
// renderer and a software fallback, mouse and touch as pointers, keys, focus and minimise
// mapped to the application's focus and pause notices.
#pragma once
#include <cstdint>
#include <string>

#include "engine/platform/Platform.h"

struct SDL_Window;

namespace engine {

class SdlPlatform final : public Platform {
public:
    SdlPlatform() = default;
    ~SdlPlatform() override;

    bool Open(const PlatformOptions& options) override;
    void Close() override;
    SDL_Renderer* renderer() const override { return renderer_; }
    bool headless() const override { return false; }
    bool Screenshot(const std::string& path) override;   // the last presented frame
    bool software() const { return software_; }
    const std::string& rendererName() const { return rendererName_; }

    // Runs frames until the window closes or Application::Quit; the real clock paces them.
    void Run();

private:
    void OnInput();
    void OnDraw();
    void UpdateSize();
    void SetScreenSize(int w, int h);   // the output in pixels, and the game's area in it
    void ToggleFullscreen();
    void RememberWindow();          // into the preferences, when the options ask for it
    SDL_Window* window_ = nullptr;
    bool software_ = false;
    bool vsync_ = false;
    std::string rendererName_;
    SafeAreaInsets insets_;
    bool minimised_ = false;
    Area area_;                 // the game inside the window's output (all of it unless portrait)
    struct { int x = 0, y = 0; } output_;  // the renderer's output size in pixels
    bool wantScreenshot_ = false;
    bool shownContent_ = false;   // the first frame with something drawn has been presented
    std::string screenshotPath_;
    bool rememberWindow_ = false;
};

}  // namespace engine
