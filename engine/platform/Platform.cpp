/*
 * Shares between back ends the fitting of the game into a window and the tie to the engine's
 * frame. AttachToFrame keeps the hook ids and the unload token that DetachFromFrame later uses to
 * undo it, and both maintain the one current platform.
 */
#include "engine/platform/Platform.h"

#include <algorithm>

#include <SDL.h>

#include "engine/anim/SkeletonArt.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
Platform* g_current = nullptr;
}
Platform::Area Platform::GameArea(int w, int h) {
    if (w >= h || w <= 0 || h <= 0) return {0, 0, w, h};
    // Rounds to the nearest pixel: a 720 by 1280 window gives (6480 + 8) / 16 = 405 high, placed
    // at y = 437.
    const int gh = std::max(1, (w * 9 + 8) / 16);
    return {0, (h - gh) / 2, w, gh};
}

Platform* Platform::current() { return g_current; }
void Platform::SetCurrent(Platform* p) { g_current = p; }

void Platform::AttachToFrame(std::function<void()> onInput, std::function<void()> onDraw) {
    EventSystem::current().Reset();
    Input::Reset();
    inputHook_ = Engine::AddFrameHook(FrameStage::Input, std::move(onInput));
    drawHook_ = Engine::AddFrameHook(FrameStage::Draw, std::move(onDraw));
    // Art nobody draws any more goes when its scene does (puppets' atlases first).
    unloadToken_ = SceneManager::sceneUnloaded.Add([](Scene) {
        PuppetLibrary::Trim(Release::OverNextFrames);
        TextureCache::Trim(Release::OverNextFrames);
    });
    SetCurrent(this);
}

void Platform::DetachFromFrame() {
    if (inputHook_) Engine::RemoveFrameHook(inputHook_);
    if (drawHook_) Engine::RemoveFrameHook(drawHook_);
    inputHook_ = drawHook_ = 0;
    if (unloadToken_) SceneManager::sceneUnloaded.Remove(unloadToken_);
    unloadToken_ = 0;
    if (renderer_) {
        // The pipeline lets go of the device while the renderer still exists.
        RenderPipeline::EndDevice(renderer_);
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    // Another platform may have become current since; it is left in place.
    if (current() == this) SetCurrent(nullptr);
}

}  // namespace engine
