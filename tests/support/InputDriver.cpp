/*
 * Drives a TestWorld with simulated input on a headless platform. Whole gestures go through
 * engine::Automation, which is given the platform and a callback that runs a world frame; single
 * steps queue one event on the platform and run one frame themselves. Object gestures first
 * resolve a name to a screen rectangle and give up if there is none.
 */
#include "tests/support/InputDriver.h"

namespace testing_support {

std::shared_ptr<engine::Sprite> SolidSprite(std::uint32_t argb, int pixels, float ppu) {
    auto t = engine::Texture::Create(pixels, pixels, "solid", false);
    for (int y = 0; y < pixels; ++y)
        for (int x = 0; x < pixels; ++x) t->SetPixel(x, y, argb);
    return engine::Sprite::Create(t, ppu);
}

InputDriver::InputDriver(TestWorld& world, int width, int height, float dpi) : world_(world) {
    engine::PlatformOptions o;
    o.width = width;
    o.height = height;
    o.dpi = dpi;
    // The platform is opened before the automation receives its address. The callback captures
    // `this`, and world_ is a reference, so the TestWorld must outlive the driver.
    platform_.Open(o);
    automation_ = std::make_unique<engine::Automation>(
        engine::AutomationTarget{&platform_, [this] { world_.Frame(); }, world.runner().fps()});
}

InputDriver::~InputDriver() { platform_.Close(); }

void InputDriver::Tap(engine::Vector2 p) { automation_->Tap(p); }

bool InputDriver::TapObject(const std::string& name) {
    engine::Rect r;
    if (!ScreenRectOf(name, r)) return false;
    // The tap goes to the centre of the object's screen rectangle.
    automation_->Tap(r.center());
    return true;
}

void InputDriver::Drag(engine::Vector2 a, engine::Vector2 b, double s) { automation_->Drag(a, b, s); }
void InputDriver::Scratch(const engine::Rect& r, double s) { automation_->Scratch(r, s); }

bool InputDriver::ScratchObject(const std::string& name, double s) {
    engine::Rect r;
    if (!ScreenRectOf(name, r)) return false;
    automation_->Scratch(r, s);
    return true;
}

// The event is queued before the frame runs, so that this frame can take it; Down, Move and Up
// keep the same order.
void InputDriver::Key(engine::KeyCode k) {
    platform_.QueueKey(k);
    world_.Frame();
}

void InputDriver::Down(engine::Vector2 p, int id) {
    platform_.QueuePointerDown(p, id);
    world_.Frame();
}
void InputDriver::Move(engine::Vector2 p, int id) {
    platform_.QueuePointerMove(p, id);
    world_.Frame();
}
void InputDriver::Up(engine::Vector2 p, int id) {
    platform_.QueuePointerUp(p, id);
    world_.Frame();
}

engine::GameObject* InputDriver::Find(const std::string& name) { return engine::Automation::FindObject(name); }

bool InputDriver::ScreenRectOf(const std::string& name, engine::Rect& r) {
    return engine::Automation::ObjectScreenRect(Find(name), r);
}

std::uint32_t InputDriver::Pixel(int x, int y) {
    // Rendering first makes the pixel show changes made since the last picture was drawn.
    platform_.RenderNow();
    return platform_.ReadPixel(x, y);
}

bool InputDriver::Screenshot(const std::string& path) { return platform_.Screenshot(path); }

}  // namespace testing_support
