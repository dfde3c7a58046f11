/*
 * Turns an object's name into a press and release at the centre of its screen rectangle.
 */
#include "tests/game/shell/ShellFixture.h"

#include "engine/input/EventSystem.h"
#include "engine/platform/Automation.h"
#include "engine/ui/Canvas.h"

namespace shell_test {

bool TapObject(testing_support::TestWorld& world, const std::string& name) {
    engine::Rect r;
    if (!engine::Automation::ObjectScreenRect(engine::Automation::FindObject(name), r)) return false;
    engine::Canvas::UpdateAll();
    engine::EventSystem::current().PointerDown(0, r.center());
    // The frame between press and release makes them land in separate frames.
    world.Frame();
    engine::EventSystem::current().PointerUp(0, r.center());
    world.Frame();
    return true;
}

}  // namespace shell_test
