/*
 * Writes the application's version at start; without a Text it does nothing.
 */
#include "game/shell/AppVersion.h"

#include "engine/platform/Application.h"
#include "engine/ui/Text.h"

void AppVersion::Start() {
    if (auto* text = GetComponent<engine::Text>()) text->SetText(engine::Application::version());
}
