// The platform seam: a back end owns the drawing surface, turns its events into engine input
// and notices, and shows the frame. Two back ends: SdlPlatform (a window) and HeadlessPlatform
// (no window, scripted input, off-screen surface for screenshots).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Screen.h"

struct SDL_Renderer;

namespace engine {

struct PlatformOptions {
    int width = 1280;                 // pixels
    int height = 720;
    float dpi = 0;                    // 0 = ask the display (96 headless)
    SafeAreaInsets safeArea;          // insets in pixels
    bool softwareRenderer = false;    // force the software renderer
    bool fullscreen = false;          // start full screen (desktop resolution); F11 switches
    bool rememberWindow = false;      // restore and keep the window's size, place and full screen
    std::string title = "Dino Museum";
    // Called once the screen's size is known (foreseen from the window about to open) and before
    // the window and its renderer are made, which with a GPU driver is most of the start-up: a
    // caller starts the first scene's preparation here so the two run side by side.
    std::function<void()> beforeRenderer;
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual bool Open(const PlatformOptions& options) = 0;   // false (logged) on failure
    virtual void Close() = 0;
    // Hooks itself into the frame (input and draw stages); undone by Close.
    virtual SDL_Renderer* renderer() const = 0;
    virtual bool headless() const = 0;
    // Writes the current frame as PNG; false (logged) on failure.
    virtual bool Screenshot(const std::string& path) = 0;

    static Platform* current();

    // Where the game is drawn in a window of this size (pixels, origin top-left): the whole
    // window when it is landscape; a portrait window shows the landscape game fitted across it
    // at 16:9, with bars above and below in the scene's clear colour, never cropped or stretched.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Area GameArea(int windowWidth, int windowHeight);
protected:
    static void SetCurrent(Platform* p);
    // Once the renderer is up: resets input, hooks onInput/onDraw into the frame's input and
    // draw stages, trims unused art when a scene unloads, and becomes the current platform.
    void AttachToFrame(std::function<void()> onInput, std::function<void()> onDraw);
    // Undoes AttachToFrame and destroys the renderer; safe to call twice.
    void DetachFromFrame();

    SDL_Renderer* renderer_ = nullptr;
private:
    int inputHook_ = 0, drawHook_ = 0;
    std::uint64_t unloadToken_ = 0;
};

}  // namespace engine
