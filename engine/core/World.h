// The object world: owns every game object and scene, keeps the frame's component lists and
// the deferred-destruction queue. Game code does not use it directly; GameObject, Component,
// Scene and SceneManager do.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace engine {

// A scene's root objects, in order. Taking one out is constant time: its slot is emptied and the
// list closes up the next time it is read in order, so destroying many roots one by one in a
// frame stays linear instead of shifting the rest each time.
class RootList {
public:
    void Add(GameObject* g);
    void Remove(GameObject* g);
    const std::vector<GameObject*>& Live();   // in order, no empty slots
    std::size_t size() const { return items_.size() - holes_; }
    std::vector<GameObject*> TakeAll();       // the live roots in order; the list is left empty
    int IndexOf(GameObject* g);               // -1 when g is not a root here
    void Move(GameObject* g, int index);      // to index (clamped), keeping the others' order

private:
    void CloseUp();
    void Renumber(std::size_t from);
    std::vector<GameObject*> items_;
    std::size_t holes_ = 0;
};

struct SceneData {
    std::string name;
    int buildIndex = -1;
    bool isLoaded = false;
    bool persistent = false;
    RootList roots;
};

class World {
public:
    static World& Get();

    // --- Frame steps (called by the frame loop in order) ---
    void ProcessSceneOperations();  // finishes worker parts, activates and unloads scenes
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void FlushDestroyed();          // deferred destruction, the frame's last step

    // --- Application notices ---
    void BroadcastPause(bool paused);
    void BroadcastFocus(bool focused);

    // --- Construction batches: lifecycle calls wait until the outermost batch ends ---
    void BeginConstruction();
    void EndConstruction();
    bool constructing() const { return constructionDepth_ > 0; }

    // --- Internals used by GameObject/Component/SceneManager ---
    GameObject* NewObject(const std::string& name, Transform* parent);
    void OnComponentAttached(Component* c);
    void SetActive(GameObject* g, bool active);
    void SetComponentEnabled(Component* c, bool enabled);
    void Reparent(Transform* t, Transform* parent, bool worldPositionStays);
    void MarkForDestroy(GameObject* g);
    void MarkForDestroy(Component* c);
    void DestroyNow(GameObject* g);
    void DestroyNow(Component* c);
    void MoveToPersistent(GameObject* g);
    std::vector<GameObject*> AllObjects(bool includeInactive) const;

    SceneData* creationScene();     // where a new root object goes
    SceneData* activeScene() const { return active_; }
    void SetActiveSceneData(SceneData* s);
    SceneData* persistent() { return persistent_.get(); }
    const std::vector<std::unique_ptr<SceneData>>& scenes() const { return scenes_; }
    bool OwnsScene(const SceneData* s) const;

    struct PendingOp {
        std::shared_ptr<AsyncOperation> op;
        const SceneDefinition* def = nullptr;
        LoadSceneMode mode = LoadSceneMode::Single;
        bool unload = false;
        SceneData* target = nullptr;   // unload target
        std::thread worker;
        std::shared_ptr<std::atomic<bool>> workerDone;
    };
    std::shared_ptr<AsyncOperation> QueueLoad(const SceneDefinition* def, LoadSceneMode mode);
    void StartPrepare(const SceneDefinition* def);
    // Forgets prepare steps started ahead whose loads never came (waiting for any still running),
    // so a later load or prepare of those scenes makes their assets again.
    void ForgetEarlyPrepares();
    std::shared_ptr<AsyncOperation> QueueUnload(SceneData* s);
    bool deterministic = false;
    std::function<bool()> activationGate;   // false: a prepared load waits another frame
    bool hasPendingOps() const { return !pending_.empty(); }

    // Destroys every object and scene (engine shutdown, between tests).
    void Reset();
    std::size_t objectCount() const { return objects_.size(); }

private:
    friend class Context;
    World();
    void Activate(GameObject* g, bool parentActive);
    void Deactivate(GameObject* g);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void AwakeComponent(Component* c);
    void DestroyComponentNow(Component* c, bool objectGoing);
    void DestroyObjectTree(GameObject* g);
    void SetSceneRecursive(GameObject* g, SceneData* s);
    void RemoveRoot(GameObject* g);
    void DestroyRoots(SceneData& s);  // every root of a scene, in order
    void AddToLists(Component* c);
    void RemoveFromLists(Component* c);
    void Compact(std::vector<Component*>& list, bool& dirty, int Component::*index);
    void ActivateLoad(PendingOp& p);
    // Prepare steps started ahead of their load; the load takes the worker over.
    struct EarlyPrepare {
        const SceneDefinition* def = nullptr;
        std::thread worker;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<EarlyPrepare> early_;
    void FinishUnload(PendingOp& p);
    void UnloadSceneNow(SceneData* s);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<std::unique_ptr<SceneData>> scenes_;
    std::unique_ptr<SceneData> persistent_;
    SceneData* active_ = nullptr;
    SceneData* building_ = nullptr;
    std::vector<Component*> updates_, lates_, starts_;
    bool updatesDirty_ = false, latesDirty_ = false, startsDirty_ = false;
    std::vector<Component*> pendingBuild_;
    int constructionDepth_ = 0;
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::vector<std::unique_ptr<PendingOp>> pending_;
};

}  // namespace engine
