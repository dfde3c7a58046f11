// Pointer events: the event system raycasts the UI first (topmost canvas, topmost graphic), then
// the world's 2D colliders through each camera's Physics2DRaycaster, and delivers down, up,
// click, enter, exit, begin-drag, drag and end-drag to the nearest object, from the hit object up
// through its parents, that handles that kind of event.
//
// - Click: a tap with no drag: released on the object that took the press, having moved less
//   than the drag threshold from where it went down.
// - Drag: begins once the pointer has moved the threshold from its press point; begin, drag and
//   end stay with the handlers found at the press, wherever the pointer goes.
// - The threshold is dragThresholdInches times the screen's dpi (at least 2 pixels).
// - Mouse pointers hover (enter/exit as they move); touches enter on down and exit on up.
#pragma once
#include <deque>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Camera;

struct RaycastResult {
    GameObject* gameObject = nullptr;   // the object hit (a graphic's or a collider's)
    Vector3 worldPosition;              // world point under the pointer (canvas space for UI)
    Vector2 screenPosition;
    bool isUI = false;
    Camera* camera = nullptr;           // the camera that saw it (null for overlay UI)
    int sortingLayer = 0;               // layer value of the hit's renderer or canvas
    int sortingOrder = 0;
    float distance = 0;                 // from the camera along its view
    bool isValid() const { return gameObject != nullptr; }
};

enum class PointerButton { Left, Right, Middle };

struct PointerEventData {
    int pointerId = -1;                 // -1 the mouse, 0.. touches
    PointerButton button = PointerButton::Left;
    Vector2 position;                   // screen pixels, origin bottom-left
    Vector2 delta;                      // movement since the previous event of this pointer
    Vector2 pressPosition;              // where it went down
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    GameObject* pointerEnter = nullptr; // hovered object
    GameObject* pointerPress = nullptr; // object that took the press (down or click handler)
    GameObject* rawPointerPress = nullptr;
    GameObject* pointerDrag = nullptr;  // object that takes the drag
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    float clickTime = 0;                // real time of the last press
    bool used = false;
    void Use() { used = true; }
    // Convenience: the camera that saw the press (null for overlay UI).
    Camera* pressEventCamera() const { return pointerPressRaycast.camera; }
    Camera* enterEventCamera() const { return pointerCurrentRaycast.camera; }
};

// --- Handler interfaces (implement on a component) ---
struct IEventHandler { virtual ~IEventHandler() = default; };
struct IPointerDownHandler : virtual IEventHandler { virtual void OnPointerDown(PointerEventData& e) = 0; };
struct IPointerUpHandler : virtual IEventHandler { virtual void OnPointerUp(PointerEventData& e) = 0; };
struct IPointerClickHandler : virtual IEventHandler { virtual void OnPointerClick(PointerEventData& e) = 0; };
struct IPointerEnterHandler : virtual IEventHandler { virtual void OnPointerEnter(PointerEventData& e) = 0; };
struct IPointerExitHandler : virtual IEventHandler { virtual void OnPointerExit(PointerEventData& e) = 0; };
struct IBeginDragHandler : virtual IEventHandler { virtual void OnBeginDrag(PointerEventData& e) = 0; };
struct IDragHandler : virtual IEventHandler { virtual void OnDrag(PointerEventData& e) = 0; };
struct IEndDragHandler : virtual IEventHandler { virtual void OnEndDrag(PointerEventData& e) = 0; };

class EventSystem {
public:
    static EventSystem& current();

    // --- Settings ---
    bool enabled = true;                    // false drops pointer input
    float dragThresholdInches = 0.0625f;    // 10 px at 160 dpi
    int pixelDragThreshold() const;

    // --- Feeding (platforms and test drivers; screen pixels, origin bottom-left) ---
    void PointerDown(int pointerId, Vector2 screen, PointerButton button = PointerButton::Left);
    void PointerMove(int pointerId, Vector2 screen);
    void PointerUp(int pointerId, Vector2 screen);
    void PointerCancel(int pointerId);      // ends a pointer without a click (focus lost)

    // --- Queries ---
    // Everything under a screen point, topmost first: UI hits, then world hits.
    std::vector<RaycastResult> RaycastAll(Vector2 screen) const;
    RaycastResult Raycast(Vector2 screen) const;   // the topmost hit, invalid when nothing
    bool IsPointerOverGameObject(int pointerId = -1) const;  // over a UI element
    bool IsPointerDown(int pointerId) const;
    // The handler that would take an event of kind T from obj (obj or the nearest parent).
    template <typename T> static GameObject* GetEventHandler(GameObject* obj) {
        for (GameObject* g = obj; g; g = g->transform()->parent() ? g->transform()->parent()->gameObject() : nullptr)
            if (FindHandler<T>(g)) return g;
        return nullptr;
    }
    template <typename T> static T* FindHandler(GameObject* g) {
        if (!g || !g->activeInHierarchy()) return nullptr;
        for (auto& c : g->components())
            if (c->isActiveAndEnabled())
                if (auto* h = dynamic_cast<T*>(c.get())) return h;
        return nullptr;
    }

    void Reset();                           // forgets every pointer (tests, scene changes)

    // --- Raycasters ahead of the world's (the UI installs one) ---
    struct Raycaster {
        void (*prepare)() = nullptr;        // before hit-testing (layout)
        void (*raycast)(Vector2 screen, std::vector<RaycastResult>& out) = nullptr;  // topmost first
    };
    void AddRaycaster(Raycaster raycaster);

private:
    struct Pointer {
        PointerEventData data;
        bool down = false;
        bool moved = false;                 // went beyond the threshold since the press
        bool touch = false;
        Ref<GameObject> press, drag, beginDrag, endDrag, click, enter;
        std::vector<Ref<GameObject>> hovered;   // enter chain, hit first
    };
    Pointer& Get(int id);
    void UpdateHover(Pointer& p, GameObject* hit);
    void PrepareRaycasters() const;
    std::deque<Pointer> pointers_;   // stable references while handlers run
    std::vector<Raycaster> raycasters_;
};

}  // namespace engine
