/*
 * Runs the game with no window: scripted input goes in and frames are drawn into an off-screen
 * surface. Open makes the surface and its software renderer, sets up the screen values and ties
 * two callbacks to the frame, one for input and one for drawing. The Queue methods only store
 * events; OnInput hands them to Input, EventSystem and Application at the next frame, in the order
 * they were queued. Drawing happens in each frame if renderEveryFrame is set, otherwise when a
 * pixel or a screenshot is asked for.
 */
#include "engine/platform/HeadlessPlatform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "engine/core/Time.h"
#include "engine/input/EventSystem.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/SoftwareRaster.h"
#include "engine/render/Sprite.h"

namespace engine {

HeadlessPlatform::HeadlessPlatform() = default;
HeadlessPlatform::~HeadlessPlatform() { Close(); }

bool HeadlessPlatform::Open(const PlatformOptions& o) {
    // Opening again starts over: the old surface, frame callbacks and queued input go first.
    Close();
    const int w = std::clamp(o.width, 1, 8192), h = std::clamp(o.height, 1, 8192);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        Log::Error(std::string("headless surface could not be made: ") + SDL_GetError());
        return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        Log::Error(std::string("software renderer could not be made: ") + SDL_GetError());
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SetSoftwareTarget(renderer_, surface_);
    RenderPipeline::BeginDevice(renderer_);
    area_ = GameArea(w, h);
    Screen::SetSize(area_.width, area_.height);
    // A missing or negative dpi falls back to 96.
    Screen::SetDpi(o.dpi > 0 ? o.dpi : 96);
    Screen::SetSafeAreaInsets(o.safeArea);
    // Ten world units fill the height of the game area, so an area 720 pixels high gives 72 pixels
    // per unit.
    Sprite::SetScreenPixelsPerUnit(float(area_.height) / 10);
    // Both callbacks capture this, so Close has to detach them before the object goes away.
    AttachToFrame([this] { OnInput(); }, [this] {
        if (renderEveryFrame) RenderNow();
    });
    return true;
}

void HeadlessPlatform::Close() {
    // Detached first, so that no frame callback can reach the surface once it is freed.
    DetachFromFrame();
    if (surface_) {
        SetSoftwareTarget(renderer_, nullptr);
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
    }
    queue_.clear();
    release_.clear();
}

void HeadlessPlatform::RenderNow() {
    if (!renderer_) return;
    // The clears fill the whole surface (the bars of a portrait window); drawing stays in the game.
    const SDL_Rect viewport{area_.x, area_.y, area_.width, area_.height};
    SDL_RenderSetViewport(renderer_, &viewport);
    RenderPipeline::Render(renderer_, area_.width, area_.height);
    SDL_RenderSetViewport(renderer_, nullptr);
    lastFrameDrawn_ = Time::frameCount();
}

std::uint32_t HeadlessPlatform::ReadPixel(int x, int y) {
    if (!surface_ || x < 0 || y < 0 || x >= area_.width || y >= area_.height) return 0;
    // Drawn at most once per frame here: further reads in the same frame see the picture already
    // made, even if the scene has changed since.
    if (lastFrameDrawn_ != Time::frameCount()) RenderNow();
    SDL_LockSurface(surface_);
    // Surface rows run from the top while y runs from the bottom: in an area 720 high at offset 0,
    // y 0 is row 719 and y 719 is row 0. The pitch is in bytes, hence the step through a byte
    // pointer.
    const int row = area_.y + area_.height - 1 - y;
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(surface_->pixels) + row * surface_->pitch)[area_.x + x];
    SDL_UnlockSurface(surface_);
    return p;
}

bool HeadlessPlatform::Screenshot(const std::string& path) {
    if (!surface_) {
        Log::Error("screenshot '" + path + "' not taken: the headless platform is not open");
        return false;
    }
    // Draws even if this frame was drawn before, so the picture shows the current state. The saved
    // image is the whole surface, with the bars around a portrait area.
    RenderNow();
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        Log::Error("screenshot '" + path + "' could not be written: " + IMG_GetError());
        return false;
    }
    return true;
}

void HeadlessPlatform::QueuePointerDown(Vector2 p, int id) { queue_.push_back({Queued::Down, p, id}); }
void HeadlessPlatform::QueuePointerMove(Vector2 p, int id) { queue_.push_back({Queued::Move, p, id}); }
void HeadlessPlatform::QueuePointerUp(Vector2 p, int id) { queue_.push_back({Queued::Up, p, id}); }
void HeadlessPlatform::QueueKey(KeyCode k) { queue_.push_back({Queued::KeyPress, {}, 0, k}); }
void HeadlessPlatform::QueueFocus(bool f) { queue_.push_back({Queued::Focus, {}, 0, KeyCode::None, f}); }
void HeadlessPlatform::QueuePause(bool p) { queue_.push_back({Queued::Pause, {}, 0, KeyCode::None, p}); }

void HeadlessPlatform::OnInput() {
    Input::BeginFrame();
    // Keys pressed in the last frame go up before new events are read, so a key queued again now
    // gives an up and then a fresh down.
    for (KeyCode k : release_) Input::KeyUp(k);
    release_.clear();
    EventSystem& es = EventSystem::current();
    while (!queue_.empty()) {
        // Copied and popped before it is handled, so a handler may queue more events; those are
        // delivered in this same loop.
        Queued q = queue_.front();
        queue_.pop_front();
        switch (q.kind) {
            case Queued::Down:
                Input::MouseMove(q.position);
                Input::MouseButton(0, true);
                Input::SetTouchCount(++touches_);
                es.PointerDown(q.pointer, q.position);
                break;
            case Queued::Move:
                Input::MouseMove(q.position);
                es.PointerMove(q.pointer, q.position);
                break;
            case Queued::Up:
                Input::MouseMove(q.position);
                Input::MouseButton(0, false);
                // An up without a matching down leaves the count at 0 instead of below it.
                touches_ = std::max(0, touches_ - 1);
                Input::SetTouchCount(touches_);
                es.PointerUp(q.pointer, q.position);
                break;
            case Queued::KeyPress:
                Input::KeyDown(q.key);
                release_.push_back(q.key);
                break;
            case Queued::KeyRelease:
                Input::KeyUp(q.key);
                break;
            case Queued::Focus:
                Application::SetFocused(q.flag);
                break;
            case Queued::Pause:
                Application::SetPaused(q.flag);
                break;
        }
    }
}

}  // namespace engine
