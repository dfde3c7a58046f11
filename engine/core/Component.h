// Components: the behaviour attached to game objects.
// Lifecycle (DESIGN §3): Awake when created on an active object (or at its first activation),
// OnEnable/OnDisable as it becomes enabled/disabled in the hierarchy, Start once before its
// first Update, Update and LateUpdate every frame, OnDestroy, and the application's pause and
// focus notices.
#pragma once
#include <string>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Subscriptions.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    // --- Owner ---
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;

    // --- Enabling ---
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const { return live_; }  // enabled and its object active in hierarchy

    // --- Routines ---
    Coroutine StartCoroutine(Routine routine);  // runs at once to its first wait
    void StopCoroutine(Coroutine c);
    void StopAllCoroutines();

    // --- Lookups on the owner ---
    template <typename T> T* GetComponent() const;
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T> T* GetComponentInParent() const;

    // A readable type name for dumps and logs (the class name without namespace).
    virtual std::string TypeName() const;

protected:
    // --- Lifecycle (override what you need) ---
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Handlers added here are removed when the component is disabled or destroyed; sign up in
    // OnEnable.
    Subscriptions subscriptions;

public:
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}

    // Whether this component wants Update/LateUpdate calls; a component with per-frame work
    // says so, the rest stay out of the frame's lists.
    virtual bool WantsUpdate() const { return false; }
    virtual bool WantsLateUpdate() const { return false; }

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;          // OnEnable called and OnDisable not yet
    bool pendingBuild_ = false;  // created inside a construction batch, not yet awoken
    bool destroying_ = false;
    int updateIndex_ = -1;
    int lateIndex_ = -1;
    int startIndex_ = -1;
};

}  // namespace engine
