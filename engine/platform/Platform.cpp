#include "engine/platform/Platform.h"

#include <SDL.h>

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
Platform* Platform::current() { return g_current; }
void Platform::SetCurrent(Platform* p) { g_current = p; }

void Platform::AttachToFrame(std::function<void()> onInput, std::function<void()> onDraw) {
    EventSystem::current().Reset();
    Input::Reset();
    inputHook_ = Engine::AddFrameHook(FrameStage::Input, std::move(onInput));
    drawHook_ = Engine::AddFrameHook(FrameStage::Draw, std::move(onDraw));
    // Art nobody draws any more goes when its scene does.
    unloadToken_ = SceneManager::sceneUnloaded.Add([](Scene) { TextureCache::Trim(); });
    SetCurrent(this);
}

void Platform::DetachFromFrame() {
    if (inputHook_) Engine::RemoveFrameHook(inputHook_);
    if (drawHook_) Engine::RemoveFrameHook(drawHook_);
    inputHook_ = drawHook_ = 0;
    if (unloadToken_) SceneManager::sceneUnloaded.Remove(unloadToken_);
    unloadToken_ = 0;
    if (renderer_) {
        RenderPipeline::EndDevice(renderer_);
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (current() == this) SetCurrent(nullptr);
}

}  // namespace engine
