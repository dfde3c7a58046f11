/*
 * Answers which UI graphics lie under a screen point. Raycast sorts the active root canvases from
 * front to back, flattens each one's object tree in draw order and walks that list backwards, so
 * hits are appended topmost first and need no later sorting. Install registers Raycast, paired
 * with Canvas::UpdateAll, in the current context's event system.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Parents come before their children and siblings keep their order, which is the order Raycast
// reverses. An inactive object cuts off its whole subtree. Nested canvases are walked as ordinary
// children, so their graphics are tested under the root canvas.
void CollectGraphics(GameObject* g, std::vector<Graphic*>& out) {
    if (!g->activeInHierarchy()) return;
    for (auto& c : g->components())
        if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->isActiveAndEnabled()) out.push_back(gr);
    for (Transform* ch : g->transform()->children()) CollectGraphics(ch->gameObject(), out);
}

struct Installed {
    bool done = false;
};

}  // namespace

void GraphicRaycaster::Install() {
    bool& done = Context::Current().Get<Installed>().done;
    if (done) return;
    done = true;
    EventSystem::current().AddRaycaster({&Canvas::UpdateAll, &GraphicRaycaster::Raycast});
}

void GraphicRaycaster::Raycast(Vector2 screen, std::vector<RaycastResult>& out) {
    std::vector<Canvas*> canvases;
    for (Canvas* c : Canvas::All())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) canvases.push_back(c);
    // Sorting layers count only between camera canvases: layer 2 with order 0 comes before layer 1
    // with order 9, while two overlay canvases go straight to their order.
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
        bool oa = !a->EffectiveCamera(), ob = !b->EffectiveCamera();
        if (oa != ob) return oa;
        int la = SortingLayers::ValueOfId(a->sortingLayerID()), lb = SortingLayers::ValueOfId(b->sortingLayerID());
        if (!oa && la != lb) return la > lb;
        if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() > b->sortingOrder();
        return a->creationSequence() > b->creationSequence();   // the later one draws on top
    });
    std::vector<Graphic*> graphics;
    for (Canvas* canvas : canvases) {
        Camera* cam = canvas->EffectiveCamera();
        graphics.clear();
        CollectGraphics(canvas->gameObject(), graphics);
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {   // drawn last = on top
            Graphic* g = *it;
            if (!g->raycastTarget || !CanvasGroup::EffectiveBlocksRaycasts(g->gameObject())) continue;
            Vector2 local;
            // Every hit is kept, not just the first, so the caller also gets what lies beneath.
            if (!g->rectTransform()->ScreenPointToLocalPoint(screen, cam, local) || !g->HitsLocalPoint(local)) continue;
            RaycastResult r;
            r.gameObject = g->gameObject();
            r.worldPosition = g->transform()->TransformPoint({local.x, local.y, 0});
            r.screenPosition = screen;
            r.isUI = true;
            r.camera = cam;
            r.sortingLayer = SortingLayers::ValueOfId(canvas->sortingLayerID());
            r.sortingOrder = canvas->sortingOrder();
            out.push_back(r);
        }
    }
}

}  // namespace engine
