/*
 * Turns pointer positions into events on game objects. A press raycasts, updates the hover chain
 * and fixes the press, click and drag targets; later moves and the release work with those stored
 * targets while fresh raycasts keep the hover current. State is kept per pointer id and outlives
 * the release, which lets the next press count repeated clicks.
 */
#include "engine/input/EventSystem.h"
#include "engine/core/Context.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/input/Physics2DRaycaster.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"

namespace engine {

namespace {

// Calls every live handler of kind T on one object; the object may go away in a handler.
template <typename T, typename F> bool Execute(GameObject* target, F&& call) {
    if (!target) return false;
    Ref<GameObject> obj(target);
    // Handlers are collected before the first call, because a handler may add or remove components
    // and upset a walk over the live list.
    std::vector<Ref<Component>> comps;
    for (auto& c : target->components())
        if (dynamic_cast<T*>(c.get())) comps.emplace_back(c.get());
    bool any = false;
    for (auto& rc : comps) {
        // Checked again before every call: an earlier handler may have destroyed or deactivated
        // the object, or disabled the next component.
        if (!obj || !obj->activeInHierarchy()) break;
        Component* c = rc.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        call(*dynamic_cast<T*>(c));
        any = true;
    }
    return any;
}

}  // namespace

EventSystem& EventSystem::current() {
    struct Holder {
        EventSystem system;
    };
    return Context::Current().Get<Holder>().system;
}

int EventSystem::pixelDragThreshold() const {
    // 0.0625 inches at 160 dpi gives 10 pixels; at 20 dpi it gives 1.25, rounds to 1 and is raised
    // to 2.
    return std::max(2, static_cast<int>(std::lround(dragThresholdInches * Screen::dpi())));
}

// Sends no up, exit or end-drag events; handlers that need them must get PointerCancel first.
void EventSystem::Reset() { pointers_.clear(); }

void EventSystem::AddRaycaster(Raycaster raycaster) { raycasters_.push_back(raycaster); }

void EventSystem::PrepareRaycasters() const {
    for (const Raycaster& r : raycasters_)
        if (r.prepare) r.prepare();
}

// Finds the pointer's state or creates it, so a reference is always returned. The queries below
// search by themselves instead, which keeps them from creating entries for unknown ids.
EventSystem::Pointer& EventSystem::Get(int id) {
    for (auto& p : pointers_)
        if (p.data.pointerId == id) return p;
    pointers_.emplace_back();
    Pointer& p = pointers_.back();
    p.data.pointerId = id;
    p.touch = id >= 0;
    return p;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) const {
    std::vector<RaycastResult> out;
    PrepareRaycasters();   // hit-test the layout as it is now
    // UI first (the raycasters other folders install), then the world.
    for (const Raycaster& r : raycasters_)
        if (r.raycast) r.raycast(screen, out);
    // Then the world, through the raycasters of the cameras (highest depth first).
    std::vector<Camera*> cams;
    for (Camera* c : Camera::allCameras())
        if (c->isActiveAndEnabled()) cams.push_back(c);
    std::sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
        // Cameras of equal depth are ordered by creation, the later one first.
        return a->depth() != b->depth() ? a->depth() > b->depth() : a->creationSequence() > b->creationSequence();
    });
    for (Camera* c : cams)
        if (auto* rc = c->GetComponent<Physics2DRaycaster>()) rc->Raycast(screen, out);
    return out;
}

RaycastResult EventSystem::Raycast(Vector2 screen) const {
    auto all = RaycastAll(screen);
    return all.empty() ? RaycastResult{} : all.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // Answers from the raycast stored by the pointer's last event, without a new one. An unknown
    // id gives false.
    for (auto& p : pointers_)
        if (p.data.pointerId == pointerId) return p.enter && p.data.pointerCurrentRaycast.isUI;
    return false;
}

bool EventSystem::IsPointerDown(int pointerId) const {
    for (auto& p : pointers_)
        if (p.data.pointerId == pointerId) return p.down;
    return false;
}

// Compares the old chain of hit object and parents with the new one and notifies only the
// difference. Moving from child A to its sibling B sends exit to A and enter to B; their shared
// parent hears nothing. A null hit sends exit to the whole old chain.
void EventSystem::UpdateHover(Pointer& p, GameObject* hit) {
    std::vector<Ref<GameObject>> chain;
    for (GameObject* g = hit; g; g = g->transform()->parent() ? g->transform()->parent()->gameObject() : nullptr) chain.emplace_back(g);
    auto contains = [](const std::vector<Ref<GameObject>>& v, GameObject* g) {
        return std::any_of(v.begin(), v.end(), [g](const Ref<GameObject>& r) { return r.get() == g; });
    };
    std::vector<Ref<GameObject>> old = p.hovered;
    // The new state is stored before any handler runs, so a handler that asks about this pointer
    // sees where it is now.
    p.hovered = chain;
    p.enter.Reset(hit);
    p.data.pointerEnter = hit;
    for (auto& r : old)
        if (GameObject* g = r.get(); g && !contains(chain, g))
            Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(p.data); });
    for (auto& r : chain)
        if (GameObject* g = r.get(); g && !contains(old, g))
            Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p.data); });
}

void EventSystem::PointerDown(int id, Vector2 screen, PointerButton button) {
    if (!enabled) return;
    // A second press without a release first finishes the earlier one, so its handlers still get
    // their up event.
    if (Get(id).down) PointerUp(id, screen);
    PrepareRaycasters();
    Pointer& p = Get(id);
    PointerEventData& d = p.data;
    RaycastResult hit = Raycast(screen);
    // A touch has no path from where the last finger lifted to where this one lands, so its delta
    // starts at zero.
    d.delta = p.touch ? Vector2{} : screen - d.position;
    d.position = screen;
    d.pressPosition = screen;
    d.button = button;
    d.pointerCurrentRaycast = hit;
    d.pointerPressRaycast = hit;
    d.eligibleForClick = true;
    d.dragging = false;
    d.used = false;
    const float now = Time::realtimeSinceStartup();
    // Each gap is measured from the previous press: presses at 0, 0.2 and 0.4 seconds count 1, 2
    // and 3, and one at 0.9 starts again at 1. Distance between presses plays no part.
    d.clickCount = (d.clickCount > 0 && now - d.clickTime < 0.3f) ? d.clickCount + 1 : 1;
    d.clickTime = now;
    p.down = true;
    p.moved = false;
    // Hover comes before the press, so a touched object gets enter before down.
    UpdateHover(p, hit.gameObject);

    GameObject* obj = hit.gameObject;
    GameObject* downTarget = GetEventHandler<IPointerDownHandler>(obj);
    p.click.Reset(GetEventHandler<IPointerClickHandler>(obj));
    // Without a down handler the click handler's object takes the press, and so receives the up
    // event as well. All targets are settled before OnPointerDown runs, so what that handler
    // changes cannot redirect this press.
    p.press.Reset(downTarget ? downTarget : p.click.get());
    p.drag.Reset(GetEventHandler<IDragHandler>(obj));
    p.beginDrag.Reset(GetEventHandler<IBeginDragHandler>(obj));
    p.endDrag.Reset(GetEventHandler<IEndDragHandler>(obj));
    d.rawPointerPress = obj;
    d.pointerPress = p.press.get();
    d.pointerDrag = p.drag ? p.drag.get() : (p.beginDrag ? p.beginDrag.get() : p.endDrag.get());
    if (downTarget) Execute<IPointerDownHandler>(downTarget, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
}

void EventSystem::PointerMove(int id, Vector2 screen) {
    if (!enabled) return;
    PrepareRaycasters();
    Pointer& p = Get(id);
    PointerEventData& d = p.data;
    d.delta = screen - d.position;
    d.position = screen;
    if (!p.down && p.touch) return;   // a lifted finger does not hover
    RaycastResult hit = Raycast(screen);
    d.pointerCurrentRaycast = hit;
    UpdateHover(p, hit.gameObject);
    if (!p.down) return;
    // The raw pointers are refreshed from the refs, since a target may have been destroyed since
    // the press.
    d.pointerPress = p.press.get();
    d.pointerDrag = p.drag ? p.drag.get() : (p.beginDrag ? p.beginDrag.get() : p.endDrag.get());
    // Distance is taken from the press point, not from the last event: with a threshold of 10, two
    // moves of 6 pixels the same way start the drag on the second. The moved flag stays set until
    // release, so begin-drag is sent once and going back does not restore the click.
    if (!p.moved && (screen - d.pressPosition).magnitude() >= float(pixelDragThreshold())) {
        p.moved = true;
        d.eligibleForClick = false;   // it is a drag now, not a tap
        if (p.drag || p.beginDrag || p.endDrag) {
            d.dragging = true;
            if (GameObject* g = p.beginDrag.get())
                Execute<IBeginDragHandler>(g, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        }
    }
    // The move that begins the drag also sends its first OnDrag.
    if (d.dragging)
        if (GameObject* g = p.drag.get()) Execute<IDragHandler>(g, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::PointerUp(int id, Vector2 screen) {
    if (!enabled) return;
    Pointer& p = Get(id);
    if (!p.down) return;
    PrepareRaycasters();
    PointerEventData& d = p.data;
    // A release at a new position counts as a move first, so the threshold, drag and hover are up
    // to date before the click is decided.
    if (screen != d.position) PointerMove(id, screen);
    Pointer& q = Get(id);   // the move may have grown the list
    PointerEventData& e = q.data;
    e.delta = {0, 0};
    RaycastResult hit = Raycast(screen);
    e.pointerCurrentRaycast = hit;
    e.pointerPress = q.press.get();
    if (GameObject* g = q.press.get()) Execute<IPointerUpHandler>(g, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    GameObject* clickNow = GetEventHandler<IPointerClickHandler>(hit.gameObject);
    // The click needs the same handler object at press and release. Pressing one child and
    // releasing on another still clicks a parent that handles both.
    if (e.eligibleForClick && clickNow && clickNow == q.click.get())
        Execute<IPointerClickHandler>(clickNow, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    if (e.dragging)
        if (GameObject* g = q.endDrag.get()) Execute<IEndDragHandler>(g, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    // Cleared only after the handlers, so during up, click and end-drag they can still read the
    // drag state, and IsPointerDown is still true.
    Pointer& r = Get(id);
    r.down = false;
    r.moved = false;
    r.data.dragging = false;
    r.data.eligibleForClick = false;
    r.press.Reset();
    r.click.Reset();
    r.drag.Reset();
    r.beginDrag.Reset();
    r.endDrag.Reset();
    r.data.pointerPress = nullptr;
    r.data.pointerDrag = nullptr;
    // A lifted finger leaves everything it hovered; the mouse keeps its hover.
    if (r.touch) UpdateHover(r, nullptr);
}

// Works even while the system is disabled, so a press can be ended after input was switched off.
// It does no raycast; the stored press target gets up, and a running drag gets its end.
void EventSystem::PointerCancel(int id) {
    Pointer& p = Get(id);
    if (!p.down) return;
    PointerEventData& d = p.data;
    if (GameObject* g = p.press.get()) Execute<IPointerUpHandler>(g, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    if (d.dragging)
        if (GameObject* g = p.endDrag.get()) Execute<IEndDragHandler>(g, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    Pointer& r = Get(id);
    r.down = false;
    r.moved = false;
    r.data.dragging = false;
    r.press.Reset();
    r.click.Reset();
    r.drag.Reset();
    r.beginDrag.Reset();
    r.endDrag.Reset();
    if (r.touch) UpdateHover(r, nullptr);
}

}  // namespace engine
