// GameObject: a named node of a scene with a Transform and components.
//
// Index
//   Creation      Create, Instantiate (templates), AddComponent
//   Lookup        GetComponent*, Find, FindObjectOfType(s)
//   Activation    SetActive, activeSelf, activeInHierarchy
//   Lifetime      Destroy (end of frame), DestroyImmediate (now), DontDestroyOnLoad
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

struct SceneData;
class Scene;

// A named builder of objects (a prefab). Instantiate() runs it inside one construction batch:
// fields set by the builder are in place before any Awake/OnEnable of the new objects runs.
struct Template {
    std::string name;
    std::function<void(GameObject& root)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

class GameObject final : public Object {
public:
    ~GameObject() override;

    // --- Creation ---
    // New root object in the scene being built, or else the active scene.
    static GameObject* Create(const std::string& name, Transform* parent = nullptr);
    static GameObject* Instantiate(const Template& t, Transform* parent = nullptr);  // copy under parent
    static GameObject* Instantiate(const Template& t, Vector3 position, Transform* parent = nullptr);

    template <typename T, typename... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    // --- Identity ---
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }
    Transform* transform() const { return transform_; }
    Scene scene() const;
    SceneData* sceneData() const { return scene_; }
    std::string Path() const;  // names from the root joined by '/'

    // --- Activation ---
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // --- Components ---
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <typename T> T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
        return out;
    }
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_->children())
            if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <typename T> T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->transform_->parent() ? g->transform_->parent()->gameObject() : nullptr)
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    template <typename T> T* GetOrAddComponent() {
        if (auto* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }

    // --- Finding (all loaded scenes, active objects unless told otherwise) ---
    static GameObject* Find(const std::string& nameOrPath);
    static std::vector<GameObject*> AllObjects(bool includeInactive = true);
    template <typename T> static T* FindObjectOfType(bool includeInactive = false) {
        for (GameObject* g : AllObjects(includeInactive))
            if (includeInactive || g->activeInHierarchy())
                if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    template <typename T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        for (GameObject* g : AllObjects(includeInactive))
            if (includeInactive || g->activeInHierarchy())
                for (T* t : g->GetComponents<T>()) out.push_back(t);
        return out;
    }

    // --- Lifetime ---
    bool markedForDestroy() const { return markedForDestroy_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class RootList;
    GameObject();
    void Attach(std::unique_ptr<Component> c);
    template <typename T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* ch : transform_->children()) ch->gameObject()->CollectInChildren<T>(out, includeInactive);
    }

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    SceneData* scene_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool markedForDestroy_ = false;
    bool destroying_ = false;
    std::size_t ownerIndex_ = 0;
    std::size_t rootSlot_ = 0;   // where a root sits in its scene's RootList
};

template <typename T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <typename T> T* Component::GetComponentInChildren(bool inc) const { return gameObject_->GetComponentInChildren<T>(inc); }
template <typename T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

// --- Lifetime (free functions, as the game calls them) ---
void Destroy(GameObject* obj);            // at the end of this frame
void Destroy(Component* component);       // at the end of this frame
void DestroyImmediate(GameObject* obj);   // now
void DestroyImmediate(Component* component);
void DontDestroyOnLoad(GameObject* obj);  // moves its root into the persistent scene

// --- Class-level Instance registration: the three styles the game uses ---
// First live one wins; later ones stay unregistered. Returns whether `self` became Instance.
template <typename T> bool RegisterFirstLive(Ref<T>& instance, T* self) {
    if (instance) return false;
    instance = self;
    return true;
}
// First live one wins; a later one destroys its own object at once. Returns false when removed.
template <typename T> bool RegisterFirstOrRemove(Ref<T>& instance, T* self) {
    if (instance && instance.get() != self) {
        DestroyImmediate(self->gameObject());
        return false;
    }
    instance = self;
    return true;
}
// First live one wins; a later one removes just its own component at once.
template <typename T> bool RegisterFirstOrRemoveComponent(Ref<T>& instance, T* self) {
    if (instance && instance.get() != self) {
        DestroyImmediate(static_cast<Component*>(self));
        return false;
    }
    instance = self;
    return true;
}
// The latest one wins.
template <typename T> void RegisterLatest(Ref<T>& instance, T* self) { instance = self; }

}  // namespace engine
