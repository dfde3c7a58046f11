/*
 * Registers a builder that assembles the overlay in code each time the template is instantiated.
 * Box makes a positioned child, Label and TestButton put text and buttons on such boxes, and the
 * builder joins them under one panel that SafeAreaResizer fits to the screen. The AdsDebugger is
 * added to the root first, because the log area and the button handlers are then attached to it.
 */
#include "ads/debugger/AdsDebuggerTemplate.h"

#include "ads/debugger/AdsDebugger.h"
#include "ads/debugger/SafeAreaResizer.h"
#include "ads/test/BannerTests.h"
#include "engine/ui/UI.h"

namespace Quorvel {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

GameObject* Box(const char* name, GameObject& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin = {0, 0},
                Vector2 offsetMax = {0, 0}) {
    GameObject* g = GameObject::Create(name, parent.transform());
    auto* r = g->AddComponent<RectTransform>();
    r->SetAnchors(anchorMin, anchorMax);
    r->SetPivot({0.5f, 0.5f});
    // With the pivot in the middle, the edge offsets turn into a centre and a size relative to the
    // anchors. The log area's offsets (16, 16) and (-16, -96) give position (0, -40) and size
    // delta (-32, -112).
    r->SetAnchoredPosition({(offsetMin.x + offsetMax.x) / 2, (offsetMin.y + offsetMax.y) / 2});
    r->SetSizeDelta({offsetMax.x - offsetMin.x, offsetMax.y - offsetMin.y});
    return g;
}

engine::Text* Label(GameObject& g, const std::string& text, int size, engine::TextAnchor alignment) {
    auto* t = g.AddComponent<engine::Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->alignment = alignment;
    t->fontStyle = engine::FontStyle::Normal;
    t->SetColor({1, 1, 1, 1});
    // The caption takes no touches, so a press on it is left to the button image behind.
    t->raycastTarget = false;
    return t;
}

// A plain test button along the top of the panel, `slot` places from the left.
engine::Button* TestButton(GameObject& panel, const char* name, const std::string& caption, int slot) {
    constexpr float kWidth = 210, kHeight = 64, kGap = 12;
    // Slot 1 starts at 16 + 222 = 238 and ends at 448. Both anchors are the top-left corner, so y
    // runs downwards from -16 to -80.
    const float left = 16 + slot * (kWidth + kGap);
    GameObject* g = Box(name, panel, {0, 1}, {0, 1}, {left, -16 - kHeight}, {left + kWidth, -16});
    auto* back = g->AddComponent<engine::Image>();
    back->SetColor({0.15f, 0.15f, 0.2f, 0.9f});
    auto* b = g->AddComponent<engine::Button>();
    b->wobble = false;
    GameObject* text = Box("Text", *g, {0, 0}, {1, 1});
    Label(*text, caption, 26, engine::TextAnchor::MiddleCenter);
    return b;
}

}  // namespace

void RegisterAdsDebuggerTemplate(const AdsDebuggerTemplateSettings& settings) {
    // The settings are captured by value, since the builder runs after this call has returned.
    engine::Resources::RegisterTemplate({AdsDebugger::TEMPLATE_NAME, [settings](GameObject& root) {
        root.AddComponent<RectTransform>();
        auto* canvas = root.AddComponent<engine::Canvas>();
        canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
        canvas->SetSortingOrder(settings.sortingOrder);
        root.AddComponent<engine::CanvasScaler>()->expand = true;
        auto* debugger = root.AddComponent<AdsDebugger>();

        GameObject* panel = Box("Panel", root, {0, 0}, {1, 1});
        panel->AddComponent<SafeAreaResizer>();

        // The log sits on a dark strip on the left and lets touches through to the game.
        GameObject* strip = Box("LogBackground", *panel, {0, 0}, {0.5f, 1});
        auto* shade = strip->AddComponent<engine::Image>();
        shade->SetColor({0, 0, 0, 0.6f});
        shade->raycastTarget = false;
        // The top inset of 96 keeps the text below the button row, which ends 80 under the panel's
        // top edge.
        GameObject* log = Box("DebugTexts", *strip, {0, 0}, {1, 1}, {16, 16}, {-16, -96});
        debugger->m_debugTexts = Label(*log, "", 22, engine::TextAnchor::LowerLeft);

        // The handlers hold a Ref and test it on each click, so a click after the debugger is gone
        // does nothing.
        engine::Ref<AdsDebugger> d(debugger);
        TestButton(*panel, "LowMemoryButton", "Low memory", 0)->onClick.Add([d] {
            if (auto* x = d.get()) x->ForceLowMemory();
        });
        engine::Button* anr = TestButton(*panel, "ANRButton", "ANR", 1);
        debugger->ANRButton = anr;
        anr->onClick.Add([d] {
            if (auto* x = d.get()) x->ANR();
        });
        TestButton(*panel, "ClearButton", "Clear", 2)->onClick.Add([d] {
            if (auto* x = d.get()) x->ClearDebug();
        });
        if (!settings.testSceneName.empty()) {
            engine::Button* go = TestButton(*panel, "TestSceneButton", "Test scene", 3);
            auto* goTo = go->gameObject()->AddComponent<TestButtonGoToScene>();
            goTo->m_sceneToGo = settings.testSceneName;
            engine::Ref<TestButtonGoToScene> g(goTo);
            go->onClick.Add([g] {
                if (auto* x = g.get()) x->GoToScene();
            });
        }
    }});
}

}  // namespace Quorvel
