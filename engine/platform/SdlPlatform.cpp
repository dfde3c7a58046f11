/*
 * Runs the game in an SDL window: it opens window and renderer, turns SDL events into engine input
 * and application notices, and draws and paces the frames. Open hooks OnInput and OnDraw into the
 * engine's frame, so Run just calls Engine::Frame and both are reached from there. Sizes go
 * through SetScreenSize, which sets the output size and game area that pointer conversion and
 * drawing share. The minimised and paused states stop drawing and slow the loop, while input keeps
 * being read so that the window can wake up again.
 */
#include "engine/platform/SdlPlatform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/WindowState.h"
#include "engine/render/SoftwareRaster.h"
#include "engine/render/Texture.h"
#include "engine/core/Time.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Sprite.h"

namespace engine {

namespace {

// Taken while the program's statics are made, just before main: start-up is measured from here.
const auto kProcessStart = std::chrono::steady_clock::now();
constexpr long kNoUploadLimit = 1L << 40;
// Number-row and keypad digits give the same key, as do both Enter keys, and the Android back
// button counts as Escape. Unlisted keys become None.
KeyCode MapKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_1: case SDLK_KP_1: return KeyCode::Alpha1;
        case SDLK_2: case SDLK_KP_2: return KeyCode::Alpha2;
        case SDLK_3: case SDLK_KP_3: return KeyCode::Alpha3;
        case SDLK_4: case SDLK_KP_4: return KeyCode::Alpha4;
        case SDLK_5: case SDLK_KP_5: return KeyCode::Alpha5;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN: case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_LEFT: return KeyCode::Left;
        case SDLK_RIGHT: return KeyCode::Right;
        case SDLK_UP: return KeyCode::Up;
        case SDLK_DOWN: return KeyCode::Down;
        default: return KeyCode::None;
    }
}
PointerButton MapButton(Uint8 b) {
    return b == SDL_BUTTON_RIGHT ? PointerButton::Right : b == SDL_BUTTON_MIDDLE ? PointerButton::Middle : PointerButton::Left;
}
std::map<SDL_FingerID, int> g_fingers;
// Gives a finger the lowest index no other held finger has, and keeps it until the finger lifts:
// with 0 and 2 held, a new finger gets 1. With create false an unknown finger yields -2, which
// callers drop by testing for id >= 0; -1 is the mouse's pointer id.
int FingerIndex(SDL_FingerID id, bool create) {
    if (auto it = g_fingers.find(id); it != g_fingers.end()) return it->second;
    if (!create) return -2;
    int idx = 0;
    for (bool taken = true; taken; ++idx) {
        taken = false;
        for (auto& [f, i] : g_fingers) taken = taken || i == idx;
        if (!taken) break;
    }
    g_fingers[id] = idx;
    return idx;
}
}  // namespace

SdlPlatform::~SdlPlatform() { Close(); }

// The order matters: the screen size is foreseen before beforeRenderer, the window comes before
// its renderer, and the real size is read once the renderer exists. The frame hooks go in last, so
// neither OnInput nor OnDraw can run on a half-opened platform.
bool SdlPlatform::Open(const PlatformOptions& o) {
    Close();
    // Mouse and touch arrive separately; neither should be faked from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A full-screen window stays up when the player clicks into another window, for instance on a
    // second monitor.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("the window cannot open: video could not start (") + SDL_GetError() +
                   ") — is a display available? The --headless mode needs none");
        return false;
    }
    rememberWindow_ = o.rememberWindow;
    WindowState ws;
    ws.width = o.width;
    ws.height = o.height;
    if (o.rememberWindow) {
        ws = LoadWindowState(ws);
        // Usable bounds leave out taskbars and docks. A display whose bounds cannot be read is
        // skipped.
        std::vector<WindowRect> displays;
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayUsableBounds(i, &r) == 0) displays.push_back({r.x, r.y, r.w, r.h});
        }
        ws = FitWindowState(ws, displays, 480, 270);
    }
    // The option can force full screen on, but leaving it false does not cancel a remembered full
    // screen.
    if (o.fullscreen) ws.fullscreen = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (ws.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int wx = ws.hasPosition ? ws.x : int(SDL_WINDOWPOS_CENTERED);
    const int wy = ws.hasPosition ? ws.y : int(SDL_WINDOWPOS_CENTERED);
    const int width = std::max(320, ws.width), height = std::max(180, ws.height);
    if (o.beforeRenderer) {
        // The art a scene prepares is made for the screen's size: give it the size the window
        // will most likely have (the real one replaces it below if the desktop decides otherwise).
        int pw = width, ph = height;
        SDL_DisplayMode desktop;
        const SDL_Point at{ws.x, ws.y};
        // SDL reports a negative index when it finds no display for the point; the first display
        // is used then.
        const int display = ws.hasPosition ? std::max(0, SDL_GetPointDisplayIndex(&at)) : 0;
        if (ws.fullscreen && SDL_GetDesktopDisplayMode(display, &desktop) == 0) {
            pw = desktop.w;
            ph = desktop.h;
        }
        // Must come before the callback, which may read Screen's size to prepare art.
        SetScreenSize(pw, ph);
        o.beforeRenderer();
    }
    // Made for GL from the start where the GPU renderer is wanted; otherwise SDL would load the
    // GL stack with the renderer and then make the window a second time.
    if (!o.softwareRenderer) window_ = SDL_CreateWindow(o.title.c_str(), wx, wy, width, height, flags | SDL_WINDOW_OPENGL);
    // Reached when the software renderer was asked for, and also when a GL window could not be
    // made, so a missing GL stack does not by itself stop the game.
    if (!window_) window_ = SDL_CreateWindow(o.title.c_str(), wx, wy, width, height, flags);
    if (!window_) {
        Log::Error(std::string("the window could not be created: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 480, 270);
    if (!o.softwareRenderer) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) Log::Warning(std::string("GPU renderer unavailable (") + SDL_GetError() + "); using the software renderer");
    }
    // Serves both a requested software renderer and a failed GPU one.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        Log::Error(std::string("no renderer could be created: ") + SDL_GetError());
        Close();
        return false;
    }
    SDL_RendererInfo info;
    // What was actually created is asked for, not assumed from the request: the driver may not
    // grant vertical sync, and the fallback above may have been taken.
    SDL_GetRendererInfo(renderer_, &info);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    rendererName_ = info.name ? info.name : "?";
    Log::Info("renderer: " + rendererName_ + (software_ ? " (software)" : ""));
    // Applies to lines and filled rectangles drawn with the draw colour; textures carry their own
    // blend mode.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (software_) SetSoftwareWindow(renderer_, window_);
    RenderPipeline::BeginDevice(renderer_);
    float ddpi = 0;
    // A DPI given in the options wins, then the display's diagonal DPI, and 96 if the display
    // reports none.
    if (o.dpi > 0) ddpi = o.dpi;
    else if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) ddpi = 96;
    Screen::SetDpi(ddpi);
    insets_ = o.safeArea;
    Screen::SetSafeAreaInsets(insets_);
    // Replaces the foreseen size with the real one, so it needs the renderer made above.
    UpdateSize();
    AttachToFrame([this] { OnInput(); }, [this] { OnDraw(); });
    return true;
}

void SdlPlatform::Close() {
    // Takes the renderer down before the window it draws to. With nothing attached it does
    // nothing, so Open and the destructor can both call Close at any time.
    DetachFromFrame();
    if (window_) {
        if (renderer_) SetSoftwareWindow(renderer_, nullptr);   // the window takes its renderer along
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void SdlPlatform::UpdateSize() {
    int w = 0, h = 0;
    // Output pixels, not window points: on a high-DPI display a window 640 points wide may have
    // 1280 pixels.
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SetScreenSize(w, h);
}

// The game sees the fitted area as its screen, not the whole window: a 720 by 1280 output makes a
// 720 by 405 screen. The sprite scale follows the area's height, ten units to the full height, so
// 720 pixels give 72 pixels a unit.
void SdlPlatform::SetScreenSize(int w, int h) {
    output_ = {w, h};
    area_ = GameArea(w, h);
    Screen::SetSize(area_.width, area_.height);
    Sprite::SetScreenPixelsPerUnit(float(area_.height) / 10);
}

void SdlPlatform::OnInput() {
    // Until the first scene shows, nothing on screen needs frames kept short: its art goes up in
    // one go, before the frame asks whether the scene may start, so it starts in this frame.
    if (!shownContent_ && TextureCache::pendingUploads() > 0) TextureCache::UploadPending(renderer_, kNoUploadLimit);
    Input::BeginFrame();
    EventSystem& es = EventSystem::current();
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    // Window points to output pixels, then into the game's area (origin bottom-left).
    const float sx = float(output_.x) / float(std::max(1, ww)), sy = float(output_.y) / float(std::max(1, wh));
    auto toScreen = [&](int x, int y) {
        return Vector2{float(x) * sx - float(area_.x), float(area_.y + area_.height) - float(y) * sy};
    };
    // SDL gives finger positions as fractions of the window, so they are scaled to window points
    // first: 0.5 across 640 points is 320.
    auto fingerToScreen = [&](float fx, float fy) { return toScreen(int(fx * float(ww)), int(fy * float(wh))); };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: RememberWindow(); Application::Quit(); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: Application::SetFocused(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // The button's release may go to another window, so a press in progress is
                        // cancelled here instead of staying held.
                        es.PointerCancel(-1);
                        Application::SetFocused(false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        // Makes OnDraw return early and Run wait for events until the window is
                        // restored.
                        minimised_ = true;
                        Application::SetPaused(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        // SHOWN can also arrive for a window that was never minimised; the flag
                        // keeps such an event from lifting a pause set elsewhere.
                        if (minimised_) {
                            minimised_ = false;
                            Application::SetPaused(false);
                        }
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED: UpdateSize(); RememberWindow(); break;
                    case SDL_WINDOWEVENT_MOVED: RememberWindow(); break;
                    default: break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse events that SDL makes up from touches are dropped, as the finger events
                // already deliver the same press.
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                Input::MouseMove(toScreen(e.button.x, e.button.y));
                Input::MouseButton(e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2, true);
                // The event system hears of the left button alone; right and middle presses reach
                // the game through Input.
                if (e.button.button == SDL_BUTTON_LEFT) es.PointerDown(-1, toScreen(e.button.x, e.button.y), MapButton(e.button.button));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                Input::MouseMove(toScreen(e.button.x, e.button.y));
                Input::MouseButton(e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2, false);
                if (e.button.button == SDL_BUTTON_LEFT) es.PointerUp(-1, toScreen(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Input::MouseMove(toScreen(e.motion.x, e.motion.y));
                es.PointerMove(-1, toScreen(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN: {
                // The index is assigned before the count is taken, so the new finger is included.
                int id = FingerIndex(e.tfinger.fingerId, true);
                Input::SetTouchCount(static_cast<int>(g_fingers.size()));
                es.PointerDown(id, fingerToScreen(e.tfinger.x, e.tfinger.y));
                break;
            }
            case SDL_FINGERMOTION: {
                int id = FingerIndex(e.tfinger.fingerId, false);
                if (id >= 0) es.PointerMove(id, fingerToScreen(e.tfinger.x, e.tfinger.y));
                break;
            }
            case SDL_FINGERUP: {
                // The index is looked up before the finger is erased; erasing then frees it for
                // the next touch and lowers the count.
                int id = FingerIndex(e.tfinger.fingerId, false);
                if (id >= 0) es.PointerUp(id, fingerToScreen(e.tfinger.x, e.tfinger.y));
                g_fingers.erase(e.tfinger.fingerId);
                Input::SetTouchCount(static_cast<int>(g_fingers.size()));
                break;
            }
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_F11) {   // the desktop's own full-screen key, not the game's
                    // Holding the key sends repeats, which would flip the mode back and forth.
                    if (!e.key.repeat) ToggleFullscreen();
                    break;
                }
                // Key repeats are ignored, so a held key counts as one press.
                if (!e.key.repeat) Input::KeyDown(MapKey(e.key.keysym.sym));
                break;
            case SDL_KEYUP: Input::KeyUp(MapKey(e.key.keysym.sym)); break;
            default: break;
        }
    }
}

void SdlPlatform::OnDraw() {
    if (minimised_ || Application::isPaused()) return;
    const SDL_Rect viewport{area_.x, area_.y, area_.width, area_.height};
    // Moves the drawing origin to the area's corner and clips to it, so the pipeline can work in
    // the game's own size.
    SDL_RenderSetViewport(renderer_, &viewport);
    RenderPipeline::Render(renderer_, area_.width, area_.height);
    // Back to the whole output, so that a screenshot, sized to output_, takes in the bars as well
    // as the game.
    SDL_RenderSetViewport(renderer_, nullptr);
    if (wantScreenshot_) {
        wantScreenshot_ = false;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, output_.x, output_.y, 32, SDL_PIXELFORMAT_ARGB8888);
        // Read before the present, after which the back buffer's contents can no longer be relied
        // on.
        if (s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0) {
            if (IMG_SavePNG(s, screenshotPath_.c_str()) != 0) Log::Error("screenshot '" + screenshotPath_ + "' could not be written");
        }
        if (s) SDL_FreeSurface(s);
    }
    SDL_RenderPresent(renderer_);
    // Happens once, at the first frame that covers any pixels. From then on OnInput stops
    // uploading all pending textures in one go.
    if (!shownContent_ && RenderPipeline::lastStats().coveredPixels > 0) {
        shownContent_ = true;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProcessStart).count();
        char line[96];
        std::snprintf(line, sizeof line, "first frame with content shown %.0f ms after start", ms);
        Log::Info(line);
    }
}

void SdlPlatform::ToggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::Warning(std::string("full screen could not be switched: ") + SDL_GetError());
    // Takes the new size at once, so the rest of this frame already uses it, without waiting for
    // the size event.
    UpdateSize();
    RememberWindow();
}

void SdlPlatform::RememberWindow() {
    if (!window_ || !rememberWindow_) return;
    // Starts from the stored state, because in full screen, minimised or maximised the size and
    // place are not filled in below and the stored ones must survive the write.
    WindowState ws = LoadWindowState({});
    const Uint32 flags = SDL_GetWindowFlags(window_);
    ws.fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // The windowed size and place are kept as they were before going full screen or minimised.
    if (!ws.fullscreen && !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) {
        SDL_GetWindowSize(window_, &ws.width, &ws.height);
        SDL_GetWindowPosition(window_, &ws.x, &ws.y);
        ws.hasPosition = true;
    }
    StoreWindowState(ws);
}

// True means the request was accepted, not that a file exists: OnDraw writes it and logs a
// failure. A second request before that draw replaces the first path.
bool SdlPlatform::Screenshot(const std::string& path) {
    if (!renderer_) return false;
    // Taken at the next draw, before the frame is shown.
    wantScreenshot_ = true;
    screenshotPath_ = path;
    return true;
}

void SdlPlatform::Run() {
    const double frameTime = 1.0 / 60;
    while (!Engine::quitRequested()) {
        const Uint64 start = SDL_GetPerformanceCounter();
        Engine::Frame();
        // The wait is given no event to fill, so what arrives stays queued for OnInput in the next
        // frame. Without news the frame still runs about four times a second.
        if (minimised_ || Application::isPaused()) {
            // Nothing moves and nothing is drawn: sleep until the window has news.
            SDL_WaitEventTimeout(nullptr, 250);
            continue;
        }
        // At most 60 frames a second even where the present does not wait for the display
        // (software renderer, some drivers); with a real vertical sync this rarely sleeps.
        double spent = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
        // A frame that took 5 ms leaves 11.67 ms, cut to an 11 ms sleep; with 1 ms or less left it
        // does not sleep.
        if (spent < frameTime - 0.001) SDL_Delay(static_cast<Uint32>((frameTime - spent) * 1000));
    }
}

}  // namespace engine
