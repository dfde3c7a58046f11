/*
 * Runs the life of game objects, components and scenes. World owns the objects in one flat array,
 * while root and child lists hold plain pointers to them. Attached components wake at once, or
 * together when the outermost construction ends; enabling enters them in the lists that the start,
 * update and late passes walk. Destroy queues work for FlushDestroyed, and scene loads queue, with
 * an optional worker thread, until ProcessSceneOperations activates them. The GameObject,
 * Component and SceneManager functions reach all this through the current context's World.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cxxabi.h>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// World

World& World::Get() { return Context::Current().world(); }

// The persistent scene is held apart from scenes_, so a single load, which unloads the entries of
// scenes_, leaves its objects alone.
World::World() {
    persistent_ = std::make_unique<SceneData>();
    persistent_->name = "DontDestroyOnLoad";
    persistent_->buildIndex = -1;
    persistent_->isLoaded = true;
    persistent_->persistent = true;
}

// Workers are joined before anything is dropped, since destroying a std::thread that is still
// joinable ends the program. The lists are cleared after the roots are destroyed, because
// destruction still writes to them.
void World::Reset() {
    for (auto& p : pending_)
        if (p->worker.joinable()) p->worker.join();
    pending_.clear();
    for (auto& e : early_)
        if (e.worker.joinable()) e.worker.join();
    early_.clear();
    // Destroy every root of every scene, persistent last.
    for (auto& s : scenes_) DestroyRoots(*s);
    DestroyRoots(*persistent_);
    scenes_.clear();
    active_ = nullptr;
    building_ = nullptr;
    updates_.clear();
    lates_.clear();
    starts_.clear();
    pendingBuild_.clear();
    constructionDepth_ = 0;
    destroyObjects_.clear();
    destroyComponents_.clear();
    objects_.clear();
}

// The scene being built comes before the active one, so objects made by an additive load's build
// function land in the new scene.
SceneData* World::creationScene() {
    if (building_) return building_;
    if (active_) return active_;
    // No scene yet (tests, tools): make an untitled one so objects always belong somewhere.
    auto s = std::make_unique<SceneData>();
    s->name = "Untitled";
    s->isLoaded = true;
    active_ = s.get();
    scenes_.push_back(std::move(s));
    return active_;
}

void World::SetActiveSceneData(SceneData* s) {
    if (active_ == s) return;
    SceneData* old = active_;
    // Stored before the event is raised, so a handler that asks for the active scene gets the new
    // one.
    active_ = s;
    if (SceneManager::activeSceneChanged.HasHandlers()) SceneManager::activeSceneChanged.Raise(Scene(old), Scene(s));
}

bool World::OwnsScene(const SceneData* s) const {
    if (s == persistent_.get()) return true;
    for (auto& x : scenes_)
        if (x.get() == s) return true;
    return false;
}

GameObject* World::NewObject(const std::string& name, Transform* parent) {
    auto g = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = g.get();
    raw->name_ = name;
    // The object's slot in objects_, which lets DestroyNow find it without a search. It must be
    // updated whenever the object moves to another slot.
    raw->ownerIndex_ = objects_.size();
    objects_.push_back(std::move(g));
    auto t = std::make_unique<Transform>();
    raw->transform_ = t.get();
    t->gameObject_ = raw;
    raw->components_.push_back(std::move(t));
    // A child takes scene and activity from its parent and is listed there; an object without a
    // parent goes into its scene's roots instead. An object is in one of the two lists, not both.
    if (parent) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(raw->transform_);
        raw->scene_ = parent->gameObject()->scene_;
        raw->activeInHierarchy_ = parent->gameObject()->activeInHierarchy_;
    } else {
        raw->scene_ = creationScene();
        raw->scene_->roots.Add(raw);
        raw->activeInHierarchy_ = true;
    }
    // The Transform does not go through OnComponentAttached, so its state flags are set by hand
    // here.
    raw->transform_->awoken_ = true;
    raw->transform_->live_ = raw->activeInHierarchy_;
    return raw;
}

void World::BeginConstruction() { ++constructionDepth_; }

void World::EndConstruction() {
    // Constructions nest: an Instantiate inside a build function returns here with the depth still
    // above zero, and its components wait for the outermost end.
    if (--constructionDepth_ > 0) return;
    // Awake then OnEnable, component by component, in creation order.
    std::vector<Component*> batch;
    // Swapped out first, because an Awake below may run a construction of its own, which then
    // fills and drains a fresh list.
    batch.swap(pendingBuild_);
    std::vector<Ref<Component>> refs(batch.begin(), batch.end());
    for (auto& r : refs) {
        Component* c = r.get();
        if (!c) continue;
        // Cleared for components on inactive objects too; otherwise Activate would keep skipping
        // them later.
        c->pendingBuild_ = false;
        if (c->gameObject_->activeInHierarchy_ && !c->destroying_) {
            AwakeComponent(c);
            // Awake may have destroyed or disabled the component, or deactivated its object, so
            // everything is checked again.
            if (r.get() && c->enabled_ && c->gameObject_->activeInHierarchy_) EnableComponent(c);
        }
    }
}

void World::OnComponentAttached(Component* c) {
    // During construction the callbacks are put off, so that Awake finds the object with its other
    // components and children in place.
    if (constructionDepth_ > 0) {
        c->pendingBuild_ = true;
        pendingBuild_.push_back(c);
        return;
    }
    // Awake runs even for a disabled component; enabled_ decides about OnEnable alone. On an
    // inactive object both wait for Activate.
    if (c->gameObject_->activeInHierarchy_) {
        Ref<Component> r(c);
        AwakeComponent(c);
        if (r.get() && c->enabled_ && c->gameObject_->activeInHierarchy_) EnableComponent(c);
    }
}

void World::AwakeComponent(Component* c) {
    if (c->awoken_) return;
    // Set before the call, so Awake runs once even if it leads back here.
    c->awoken_ = true;
    c->Awake();
}

void World::EnableComponent(Component* c) {
    if (c->live_ || c->destroying_) return;
    // The flag and the lists come before the callback: an OnEnable that disables its own component
    // then finds the state complete and can undo it.
    c->live_ = true;
    AddToLists(c);
    c->OnEnable();
}

void World::DisableComponent(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    // Taken off the lists before OnDisable, so the component gets no further Start or Update from
    // the pass now running.
    RemoveFromLists(c);
    c->OnDisable();
    c->subscriptions.Clear();  // after OnDisable, which may still raise through them
}

void World::AddToLists(Component* c) {
    // An index of -1 means the component is not in that list. Once started_ is set, enabling it
    // again does not queue a second Start.
    if (!c->started_ && c->startIndex_ < 0) {
        c->startIndex_ = static_cast<int>(starts_.size());
        starts_.push_back(c);
    }
    if (c->updateIndex_ < 0 && c->WantsUpdate()) {
        c->updateIndex_ = static_cast<int>(updates_.size());
        updates_.push_back(c);
    }
    if (c->lateIndex_ < 0 && c->WantsLateUpdate()) {
        c->lateIndex_ = static_cast<int>(lates_.size());
        lates_.push_back(c);
    }
}

void World::RemoveFromLists(Component* c) {
    if (c->updateIndex_ >= 0) {
        // Leaves a hole instead of erasing, since a pass may be walking this list and the other
        // components' stored indices must stay right. Compact closes the holes after the pass.
        updates_[static_cast<std::size_t>(c->updateIndex_)] = nullptr;
        c->updateIndex_ = -1;
        updatesDirty_ = true;
    }
    if (c->lateIndex_ >= 0) {
        lates_[static_cast<std::size_t>(c->lateIndex_)] = nullptr;
        c->lateIndex_ = -1;
        latesDirty_ = true;
    }
    if (c->startIndex_ >= 0) {
        starts_[static_cast<std::size_t>(c->startIndex_)] = nullptr;
        c->startIndex_ = -1;
        startsDirty_ = true;
    }
}

// Closes holes while keeping the order, and rewrites the index each component stores: [a, null, b]
// becomes [a, b], with b's index going from 2 to 1.
void World::Compact(std::vector<Component*>& list, bool& dirty, int Component::*index) {
    if (!dirty) return;
    std::size_t w = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        list[w] = list[i];
        list[w]->*index = static_cast<int>(w);
        ++w;
    }
    list.resize(w);
    dirty = false;
}

void World::RunStarts() {
    // Start may enable more components; those start in the same pass.
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        Component* c = starts_[i];
        if (!c) continue;
        // The entry is emptied and the index reset before Start runs, so a Start that disables its
        // own component has nothing left here to remove.
        starts_[i] = nullptr;
        c->startIndex_ = -1;
        c->started_ = true;
        c->Start();
    }
    starts_.clear();
    startsDirty_ = false;
}

void World::RunUpdates() {
    // The count is fixed up front: components enabled during the pass get their first Update in a
    // later one. Removals leave holes, so the list does not shrink under the loop.
    const std::size_t n = updates_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = updates_[i];
        // A component enabled after RunStarts is listed but not started, and waits so that Start
        // comes before its first Update.
        if (c && c->started_) c->Update();
    }
    Compact(updates_, updatesDirty_, &Component::updateIndex_);
}

void World::RunLateUpdates() {
    // Same rules as RunUpdates: a fixed count, holes skipped, and no call before Start.
    const std::size_t n = lates_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = lates_[i];
        if (c && c->started_) c->LateUpdate();
    }
    Compact(lates_, latesDirty_, &Component::lateIndex_);
}

// --- Activation ---------------------------------------------------------------------------

void World::SetActive(GameObject* g, bool active) {
    if (g->activeSelf_ == active) return;
    // Recorded even under an inactive parent, where nothing else happens now; Activate reads it
    // when the parent becomes active.
    g->activeSelf_ = active;
    Transform* p = g->transform_->parent_;
    bool parentActive = p ? p->gameObject()->activeInHierarchy_ : true;
    if (!parentActive) return;
    if (active)
        Activate(g, true);
    else
        Deactivate(g);
}

void World::Activate(GameObject* g, bool parentActive) {
    // Stops at an object switched off itself, so its subtree stays inactive when an ancestor is
    // activated.
    if (!parentActive || !g->activeSelf_ || g->activeInHierarchy_) return;
    g->activeInHierarchy_ = true;
    // The callbacks below may destroy or deactivate this object. The reference and the flag are
    // tested after each of them, and the walk ends if either says so.
    Ref<GameObject> self(g);
    g->transform_->live_ = true;
    // Index loop: components may add components.
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
        Component* c = g->components_[i].get();
        // Components still waiting for the end of a construction are left to EndConstruction,
        // which wakes them in creation order.
        if (c == g->transform_ || c->pendingBuild_ || c->destroying_) continue;
        Ref<Component> rc(c);
        AwakeComponent(c);
        if (!self.get() || !g->activeInHierarchy_) return;
        if (rc.get() && c->enabled_) EnableComponent(c);
        if (!self.get() || !g->activeInHierarchy_) return;
    }
    auto children = g->transform_->children_;
    for (Transform* ch : children) {
        if (!self.get() || !g->activeInHierarchy_) return;
        Activate(ch->gameObject(), true);
    }
}

void World::Deactivate(GameObject* g) {
    if (!g->activeInHierarchy_) return;
    // Cleared before the callbacks, so OnDisable sees the object as inactive, and a nested call
    // for the same object returns at once.
    g->activeInHierarchy_ = false;
    g->transform_->live_ = false;
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
        Component* c = g->components_[i].get();
        if (c == g->transform_) continue;
        // Called for disabled components too, as disabling alone does not stop coroutines.
        Scheduler::StopAllOf(c);
        DisableComponent(c);
    }
    auto children = g->transform_->children_;
    for (Transform* ch : children) {
        GameObject* cg = ch->gameObject();
        if (cg->activeSelf_) Deactivate(cg);
        else cg->activeInHierarchy_ = false;
    }
}

void World::SetComponentEnabled(Component* c, bool enabled) {
    if (c->enabled_ == enabled) return;
    c->enabled_ = enabled;
    // Just the wish is stored for now; EndConstruction or Activate acts on it later.
    if (c->pendingBuild_ || !c->gameObject_->activeInHierarchy_) return;
    if (enabled) {
        AwakeComponent(c);
        EnableComponent(c);
    } else {
        DisableComponent(c);
    }
}

// --- Hierarchy -----------------------------------------------------------------------------

// Tearing a whole scene down, each root taken out of the list one at a time would shift the rest
// every time: quadratic in the number of roots. The list is emptied at once instead, so while the
// scene goes, it lists only roots its teardown itself makes.
void World::DestroyRoots(SceneData& s) {
    for (GameObject* g : s.roots.TakeAll()) DestroyNow(g);
}

void World::RemoveRoot(GameObject* g) {
    if (g->scene_) g->scene_->roots.Remove(g);
}

void RootList::Add(GameObject* g) {
    // Remembers the position so that Remove and IndexOf need no search in the usual case.
    g->rootSlot_ = items_.size();
    items_.push_back(g);
}

void RootList::Remove(GameObject* g) {
    std::size_t slot = g->rootSlot_;
    // The slot alone proves nothing, as it can be left over from another list or an earlier order;
    // the entry has to hold this very object.
    if (slot >= items_.size() || items_[slot] != g) {
        // Not where it says it is (or not a root here): look it up once.
        auto it = std::find(items_.begin(), items_.end(), g);
        if (it == items_.end()) return;
        slot = static_cast<std::size_t>(it - items_.begin());
    }
    // A hole keeps the other roots' slots valid and avoids shifting them. Starting from 200 roots
    // without holes, the 101st removal closes the list up, as 101 * 2 is the first count above
    // 200.
    items_[slot] = nullptr;
    ++holes_;
    // Bounded even if nobody reads the list: closing up when half is empty keeps Remove
    // constant time on average.
    if (holes_ > 64 && holes_ * 2 > items_.size()) CloseUp();
}

void RootList::CloseUp() {
    if (holes_ == 0) return;
    // Erasing keeps the order of the remaining roots, which sibling indices depend on; their slots
    // then have to be numbered afresh.
    std::erase(items_, nullptr);
    holes_ = 0;
    Renumber(0);
}

void RootList::Renumber(std::size_t from) {
    for (std::size_t i = from; i < items_.size(); ++i) items_[i]->rootSlot_ = i;
}

const std::vector<GameObject*>& RootList::Live() {
    CloseUp();
    return items_;
}

// The objects keep their old rootSlot_. When DestroyNow later calls Remove for one of them, the
// slot check and the search find nothing and the call has no effect.
std::vector<GameObject*> RootList::TakeAll() {
    CloseUp();
    std::vector<GameObject*> out;
    out.swap(items_);
    return out;
}

int RootList::IndexOf(GameObject* g) {
    // Holes must go first, or the slot would count them and not be the sibling index.
    CloseUp();
    if (g->rootSlot_ < items_.size() && items_[g->rootSlot_] == g) return static_cast<int>(g->rootSlot_);
    return -1;
}

void RootList::Move(GameObject* g, int index) {
    const int from = IndexOf(g);
    if (from < 0) return;
    items_.erase(items_.begin() + from);
    const int to = std::clamp(index, 0, static_cast<int>(items_.size()));
    items_.insert(items_.begin() + to, g);
    // Entries before the smaller position have not moved. Moving d to 1 in [a, b, c, d] gives [a,
    // d, b, c], so numbering starts at 1 and a keeps slot 0.
    Renumber(static_cast<std::size_t>(std::min(from, to)));
}

// Each object stores its scene itself, so a change has to be carried through the whole subtree.
void World::SetSceneRecursive(GameObject* g, SceneData* s) {
    g->scene_ = s;
    for (Transform* ch : g->transform_->children_) SetSceneRecursive(ch->gameObject(), s);
}

void World::Reparent(Transform* t, Transform* parent, bool worldPositionStays) {
    if (t->parent_ == parent) return;
    // IsChildOf is true for the transform itself, so this refuses becoming one's own parent as
    // well as a longer loop. A loop would make the walks up and down the hierarchy endless.
    if (parent && parent->IsChildOf(t)) {
        Log::Error("SetParent: '" + t->name() + "' cannot become a child of its own descendant '" + parent->name() + "'");
        return;
    }
    GameObject* g = t->gameObject();
    Vector3 wp{};
    Quaternion wr{};
    Vector3 ws{};
    // Read before unlinking, because world values are worked out through the old parent.
    if (worldPositionStays) {
        wp = t->position();
        wr = t->rotation();
        ws = t->lossyScale();
    }
    if (t->parent_) {
        auto& c = t->parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), t), c.end());
    } else {
        RemoveRoot(g);
    }
    t->parent_ = parent;
    if (parent) {
        parent->children_.push_back(t);
        SetSceneRecursive(g, parent->gameObject()->scene_);
    } else {
        // An object leaving its parent stays in the scene it was in, if the World still owns that
        // scene; otherwise it joins the one where new objects go.
        SceneData* s = g->scene_ && OwnsScene(g->scene_) ? g->scene_ : creationScene();
        SetSceneRecursive(g, s);
        s->roots.Add(g);
    }
    // Needed even when the local values stay as they are, because the cached matrix was built on
    // the old parent.
    t->MarkDirty();
    if (worldPositionStays) {
        Quaternion parentRot = parent ? parent->rotation() : Quaternion{};
        // Solves world = parent * local for the local part; for a new root the parent's rotation
        // is the identity.
        t->localRotation_ = parentRot.inverse() * wr;
        Vector3 ps = parent ? parent->lossyScale() : Vector3{1, 1, 1};
        // World scale 2 under a parent scale of 4 gives 0.5. With a parent scale of 0 no local
        // value can restore it, so the world value is kept and the division avoided.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        t->localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        t->localPosition_ = parent ? parent->InverseTransformPoint(wp) : wp;
        t->MarkDirty();
    }
    // Activity follows the new parent.
    bool parentActive = parent ? parent->gameObject()->activeInHierarchy_ : true;
    // An object switched off itself stays inactive under an active parent; an active one goes
    // inactive when moved under an inactive parent, with its OnDisable calls.
    bool shouldBeActive = parentActive && g->activeSelf_;
    if (shouldBeActive && !g->activeInHierarchy_) Activate(g, true);
    else if (!shouldBeActive && g->activeInHierarchy_) Deactivate(g);
}

void World::MoveToPersistent(GameObject* g) {
    // The whole tree moves, not just the given object, since a child shares its root's scene.
    Transform* t = g->transform_;
    while (t->parent_) t = t->parent_;
    GameObject* root = t->gameObject();
    if (root->scene_ == persistent_.get()) return;
    RemoveRoot(root);
    SetSceneRecursive(root, persistent_.get());
    persistent_->roots.Add(root);
}

// Lists each parent before its children, scene by scene in their order, with the persistent scene
// last. The result is a snapshot of plain pointers, and later changes to the hierarchy do not show
// in it.
std::vector<GameObject*> World::AllObjects(bool includeInactive) const {
    std::vector<GameObject*> out;
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        if (includeInactive || g->activeInHierarchy_) out.push_back(g);
        for (Transform* ch : g->transform_->children_) walk(ch->gameObject());
    };
    for (auto& s : scenes_)
        for (GameObject* g : s->roots.Live()) walk(g);
    for (GameObject* g : persistent_->roots.Live()) walk(g);
    return out;
}

// --- Destruction ---------------------------------------------------------------------------

void World::MarkForDestroy(GameObject* g) {
    if (!g || g->markedForDestroy_) return;
    // Keeps an object from being queued twice before the flush.
    g->markedForDestroy_ = true;
    destroyObjects_.emplace_back(g);
}

void World::MarkForDestroy(Component* c) {
    if (!c) return;
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("Destroy: a Transform cannot be destroyed on its own; destroy its GameObject instead");
        return;
    }
    // The same component may be queued twice; by its second turn the reference is empty and
    // FlushDestroyed passes over it.
    destroyComponents_.emplace_back(c);
}

void World::FlushDestroyed() {
    // Objects destroyed from OnDestroy handlers join the same flush.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        // Taken out of the member first, so that a Destroy called from a handler adds to a fresh
        // list and is picked up by the next round.
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) DestroyNow(c);
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& r : objs)
            if (GameObject* g = r.get()) DestroyNow(g);
    }
}

// Shuts a component down in order: coroutines, OnDisable if live, lists, OnDestroy, then
// subscriptions. With objectGoing the component stays in its object's vector, and is freed
// together with the object.
void World::DestroyComponentNow(Component* c, bool objectGoing) {
    if (c->destroying_) return;
    // Set before any callback, so a handler that destroys the same component again returns at the
    // check above.
    c->destroying_ = true;
    Scheduler::StopAllOf(c);
    if (c->live_) DisableComponent(c);
    RemoveFromLists(c);
    if (c->pendingBuild_) {
        // Emptied in place; EndConstruction skips entries without a component.
        std::replace(pendingBuild_.begin(), pendingBuild_.end(), c, static_cast<Component*>(nullptr));
        c->pendingBuild_ = false;
    }
    // A component that was not woken, for example on an object that was never active, gets no
    // OnDestroy either.
    if (c->awoken_ && c != c->gameObject_->transform_) c->OnDestroy();
    c->subscriptions.Clear();  // anything added outside OnEnable goes with the component
    if (!objectGoing) {
        auto& v = c->gameObject_->components_;
        auto it = std::find_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; });
        if (it != v.end()) {
            // Holds the component until it is out of the vector, so its destructor runs with the
            // object's list already in order.
            std::unique_ptr<Component> keep = std::move(*it);
            v.erase(it);
        }
    }
}

void World::DestroyNow(Component* c) {
    if (!c || c->destroying_) return;
    if (c == c->gameObject_->transform_) {
        Log::Error("DestroyImmediate: a Transform cannot be destroyed on its own; destroy its GameObject instead");
        return;
    }
    DestroyComponentNow(c, false);
}

void World::DestroyObjectTree(GameObject* g) {
    // Marks each object as its turn comes, so a DestroyNow for it from one of the handlers returns
    // early.
    g->destroying_ = true;
    auto children = g->transform_->children_;
    // Children go first, so a parent's OnDestroy runs after those of its descendants.
    for (Transform* ch : children) DestroyObjectTree(ch->gameObject());
    for (std::size_t i = 0; i < g->components_.size(); ++i) DestroyComponentNow(g->components_[i].get(), true);
}

void World::DestroyNow(GameObject* g) {
    if (!g || g->destroying_) return;
    // OnDisable for the live part of the tree first, then OnDestroy everywhere.
    if (g->activeInHierarchy_) {
        // Set while Deactivate runs, so an OnDisable that destroys this same object returns at the
        // check above. DestroyObjectTree sets it again for good.
        g->destroying_ = true;
        Deactivate(g);
        g->destroying_ = false;
    }
    DestroyObjectTree(g);
    Transform* t = g->transform_;
    // Unlinked after the callbacks, so OnDestroy can still reach the parent and the object's full
    // path.
    if (t->parent_) {
        auto& c = t->parent_->children_;
        c.erase(std::remove(c.begin(), c.end(), t), c.end());
        t->parent_ = nullptr;
    } else {
        RemoveRoot(g);
    }
    // Free the tree bottom-up; each object is owned by objects_.
    std::vector<GameObject*> tree;
    std::function<void(GameObject*)> collect = [&](GameObject* x) {
        tree.push_back(x);
        for (Transform* ch : x->transform_->children_) collect(ch->gameObject());
    };
    // Lists parents before children; the loop below runs backwards, so descendants are freed
    // before the object above them.
    collect(g);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* x = *it;
        std::size_t idx = x->ownerIndex_;
        if (idx < objects_.size() && objects_[idx].get() == x) {
            std::unique_ptr<GameObject> dead = std::move(objects_[idx]);
            // The last object fills the gap: freeing b in [a, b, c, d] gives [a, d, c], and d's
            // ownerIndex_ becomes 1. This avoids shifting the array, but objects_ is not in
            // creation order.
            if (idx != objects_.size() - 1) {
                objects_[idx] = std::move(objects_.back());
                objects_[idx]->ownerIndex_ = idx;
            }
            objects_.pop_back();
            // The children were freed earlier in this loop, so these pointers lead nowhere. The
            // object itself is freed at the end of this block, when objects_ is consistent again.
            dead->transform_->children_.clear();
        }
    }
}

// --- Application notices ---------------------------------------------------------------------

void World::BroadcastPause(bool paused) {
    for (GameObject* g : AllObjects(false))
        for (std::size_t i = 0; i < g->components_.size(); ++i)
            if (g->components_[i]->live_) g->components_[i]->OnApplicationPause(paused);
}

void World::BroadcastFocus(bool focused) {
    for (GameObject* g : AllObjects(false))
        for (std::size_t i = 0; i < g->components_.size(); ++i)
            if (g->components_[i]->live_) g->components_[i]->OnApplicationFocus(focused);
}

// --- Scene operations --------------------------------------------------------------------------

std::shared_ptr<AsyncOperation> World::QueueLoad(const SceneDefinition* def, LoadSceneMode mode) {
    auto p = std::make_unique<PendingOp>();
    p->op = std::make_shared<AsyncOperation>();
    p->def = def;
    p->mode = mode;
    // Shared with the worker, which sets it as its last step; the queue polls it without blocking.
    p->workerDone = std::make_shared<std::atomic<bool>>(false);
    auto early = std::find_if(early_.begin(), early_.end(), [def](const EarlyPrepare& e) { return e.def == def; });
    if (early != early_.end()) {   // already under way (or done): the load waits on that worker
        p->worker = std::move(early->worker);
        p->workerDone = early->done;
        early_.erase(early);
    } else if (def->prepare) {
        // Runs on the calling thread, before the worker starts.
        if (def->beforePrepare) def->beforePrepare();
        // The worker gets its own copies of the flag, the operation and the prepare function, so
        // it does not touch the PendingOp.
        auto done = p->workerDone;
        auto op = p->op;
        auto prep = def->prepare;
        p->worker = std::thread([prep, done, op] {
            prep();
            // 0.9 means prepared and waiting for activation; ActivateLoad sets 1.
            op->progress_.store(0.9f);
            done->store(true);
        });
    } else {
        p->op->progress_.store(0.9f);
        p->workerDone->store(true);
    }
    auto op = p->op;
    pending_.push_back(std::move(p));
    return op;
}

void World::StartPrepare(const SceneDefinition* def) {
    // Does nothing if there is nothing to prepare, or if this scene is already being prepared, so
    // prepare does not run twice at once for the same definition.
    if (!def->prepare) return;
    if (std::any_of(early_.begin(), early_.end(), [def](const EarlyPrepare& e) { return e.def == def; })) return;
    for (auto& p : pending_)
        if (p->def == def && !p->unload) return;   // its load is already preparing it
    if (def->beforePrepare) def->beforePrepare();
    EarlyPrepare e;
    e.def = def;
    e.done = std::make_shared<std::atomic<bool>>(false);
    // No AsyncOperation exists yet, so just the flag is set; ProcessSceneOperations raises the
    // progress once a load has taken this worker over.
    e.worker = std::thread([prep = def->prepare, done = e.done] {
        prep();
        done->store(true);
    });
    early_.push_back(std::move(e));
}

void World::ForgetEarlyPrepares() {
    // Blocks until running workers have finished, as a thread cannot be cancelled. A later load of
    // such a scene prepares it again.
    for (auto& e : early_)
        if (e.worker.joinable()) e.worker.join();
    early_.clear();
}

std::shared_ptr<AsyncOperation> World::QueueUnload(SceneData* s) {
    auto p = std::make_unique<PendingOp>();
    p->op = std::make_shared<AsyncOperation>();
    p->unload = true;
    p->target = s;
    // True from the start, as an unload has no worker to wait for.
    p->workerDone = std::make_shared<std::atomic<bool>>(true);
    auto op = p->op;
    pending_.push_back(std::move(p));
    return op;
}

void World::ProcessSceneOperations() {
    // Operations finish in the order they were started; an activation held back blocks the
    // loads queued behind it, as in the engines this mirrors.
    while (!pending_.empty()) {
        PendingOp& p = *pending_.front();
        if (p.unload) {
            FinishUnload(p);
            // Operations queued by a handler during the unload are added at the back, so the front
            // is still the finished one.
            pending_.erase(pending_.begin());
            continue;
        }
        if (!p.workerDone->load()) {
            // A normal run tries again on a later call; a deterministic one waits here, so the
            // load activates in this call whatever the worker's speed.
            if (!deterministic) return;
            if (p.worker.joinable()) p.worker.join();
        }
        // A worker that has set its flag must still be joined before its thread object is
        // destroyed.
        if (p.worker.joinable()) p.worker.join();
        // Deterministic runs never wait here: the frame a scene starts on must not depend on
        // how far a worker got, and a first draw uploads whatever is still missing.
        if (!deterministic && activationGate && !activationGate()) return;
        if (p.op->progress_.load() < 0.9f) p.op->progress_.store(0.9f);   // prepared ahead of the load
        // The load stays at the front with its progress at 0.9 or more until allowSceneActivation_
        // is set, and later loads wait behind it.
        if (!p.op->allowSceneActivation_) {
            // Unloads queued behind a held-back load still run.
            for (std::size_t i = 1; i < pending_.size();) {
                if (pending_[i]->unload) {
                    FinishUnload(*pending_[i]);
                    pending_.erase(pending_.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            }
            return;
        }
        // Taken off the queue before activation, so the callbacks it triggers do not find it among
        // the pending operations.
        auto op = std::move(pending_.front());
        pending_.erase(pending_.begin());
        ActivateLoad(*op);
    }
}

void World::UnloadSceneNow(SceneData* s) {
    DestroyRoots(*s);
    s->isLoaded = false;
    Scene gone(s);
    // Raised while the World still owns the data, so handlers can read the scene's name and index,
    // though its roots are gone and isLoaded is false.
    if (SceneManager::sceneUnloaded.HasHandlers()) SceneManager::sceneUnloaded.Raise(gone);
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](auto& p) { return p.get() == s; });
    // Keeps the data alive to the end of the function, because SetActiveSceneData below hands the
    // old scene to its handlers.
    std::unique_ptr<SceneData> keep;
    if (it != scenes_.end()) {
        keep = std::move(*it);
        scenes_.erase(it);
    }
    // The first remaining scene takes over, or none if this was the last.
    if (active_ == s) SetActiveSceneData(scenes_.empty() ? nullptr : scenes_.front().get());
}

void World::FinishUnload(PendingOp& p) {
    // The scene may have gone since the unload was queued, for example through a single load ahead
    // of it. The operation is completed all the same, so whoever waits on it goes on.
    if (p.target && OwnsScene(p.target) && !p.target->persistent) UnloadSceneNow(p.target);
    p.op->progress_.store(1.0f);
    p.op->isDone_ = true;
    if (p.op->completed.HasHandlers()) p.op->completed.Raise(p.op.get());
}

void World::ActivateLoad(PendingOp& p) {
    if (p.mode == LoadSceneMode::Single) {
        // A separate list, since UnloadSceneNow erases from scenes_ during the loop.
        std::vector<SceneData*> old;
        for (auto& s : scenes_) old.push_back(s.get());
        for (SceneData* s : old) UnloadSceneNow(s);
    }
    auto sd = std::make_unique<SceneData>();
    sd->name = p.def->name;
    sd->buildIndex = p.def->buildIndex;
    SceneData* s = sd.get();
    scenes_.push_back(std::move(sd));
    // Made active before the build function runs. With A active and B also open, a single load
    // changes the active scene from A to B, from B to none, and then to the new one.
    if (p.mode == LoadSceneMode::Single || !active_) SetActiveSceneData(s);
    SceneData* prevBuilding = building_;
    building_ = s;
    BeginConstruction();
    if (p.def->build) p.def->build(Scene(s));
    // Restored before EndConstruction, so objects created by an Awake go to the active scene,
    // which after an additive load may be a different one.
    building_ = prevBuilding;
    // Set before the Awake calls, which can therefore already pass this scene to SetActiveScene.
    s->isLoaded = true;
    EndConstruction();
    p.op->progress_.store(1.0f);
    p.op->isDone_ = true;
    // Callbacks have run since the scene was made, so its ownership is checked again before it is
    // handed out.
    if (OwnsScene(s) && SceneManager::sceneLoaded.HasHandlers()) SceneManager::sceneLoaded.Raise(Scene(s), p.mode);
    if (p.op->completed.HasHandlers()) p.op->completed.Raise(p.op.get());
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject() = default;
GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    return World::Get().NewObject(name, parent);
}

GameObject* GameObject::Instantiate(const Template& t, Transform* parent) {
    World& w = World::Get();
    w.BeginConstruction();
    GameObject* g = w.NewObject(t.name, parent);
    // An Awake or OnEnable run by EndConstruction may destroy the new object; the reference then
    // makes this return null, so callers have to check.
    Ref<GameObject> r(g);
    if (t.build) t.build(*g);
    w.EndConstruction();
    return r.get();
}

GameObject* GameObject::Instantiate(const Template& t, Vector3 position, Transform* parent) {
    World& w = World::Get();
    w.BeginConstruction();
    GameObject* g = w.NewObject(t.name, parent);
    Ref<GameObject> r(g);
    if (t.build) t.build(*g);
    // Placed before EndConstruction, so Awake and OnEnable already see the final position. It is a
    // world position, whatever the parent.
    g->transform()->SetPosition(position);
    w.EndConstruction();
    return r.get();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set first, because OnComponentAttached reads it and may call Awake at once.
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    World::Get().OnComponentAttached(raw);
}

void GameObject::SetActive(bool active) { World::Get().SetActive(this, active); }

std::string GameObject::Path() const {
    std::string p = name_;
    // Built from the object upwards: "c", then "b/c", then "a/b/c".
    for (Transform* t = transform_->parent(); t; t = t->parent()) p = t->gameObject()->name_ + "/" + p;
    return p;
}

GameObject* GameObject::Find(const std::string& nameOrPath) {
    bool isPath = nameOrPath.find('/') != std::string::npos;
    for (GameObject* g : World::Get().AllObjects(false)) {
        // A name with a slash must match the full path from the root. Inactive objects are not
        // searched, and the first match in AllObjects order wins.
        if (isPath ? g->Path() == nameOrPath : g->name_ == nameOrPath) return g;
    }
    return nullptr;
}

std::vector<GameObject*> GameObject::AllObjects(bool includeInactive) { return World::Get().AllObjects(includeInactive); }

// The Destroy functions queue for the next FlushDestroyed, so the object stays usable until then;
// DestroyImmediate tears it down within the call.
void Destroy(GameObject* obj) { World::Get().MarkForDestroy(obj); }
void Destroy(Component* component) { World::Get().MarkForDestroy(component); }
void DestroyImmediate(GameObject* obj) { World::Get().DestroyNow(obj); }
void DestroyImmediate(Component* component) { World::Get().DestroyNow(component); }
void DontDestroyOnLoad(GameObject* obj) {
    if (obj) World::Get().MoveToPersistent(obj);
}

// ---------------------------------------------------------------------------------------------
// Component

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }
void Component::SetEnabled(bool e) { World::Get().SetComponentEnabled(this, e); }

Coroutine Component::StartCoroutine(Routine routine) {
    if (!gameObject_->activeInHierarchy()) {
        Log::Warning("Coroutine couldn't be started because the game object '" + gameObject_->name() + "' is inactive");
        // An empty handle, so callers still get a value back but no routine runs.
        return {};
    }
    return Scheduler::Start(this, std::move(routine));
}
void Component::StopCoroutine(Coroutine c) { Scheduler::Stop(c); }
void Component::StopAllCoroutines() { Scheduler::StopAllOf(this); }

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string n = (status == 0 && d) ? d : mangled;
    // The demangler allocates with malloc, so this needs free; a null result from a failed call is
    // fine here.
    std::free(d);
    auto pos = n.rfind("::");
    // Drops the namespace: "engine::Transform" becomes "Transform".
    return pos == std::string::npos ? n : n.substr(pos + 2);
}

// ---------------------------------------------------------------------------------------------
// Scene, BuildSettings, SceneManager

bool Scene::IsValid() const { return data_ && World::Get().OwnsScene(data_); }
const std::string& Scene::name() const {
    // Returned by reference for an invalid scene, so it has to outlive the call.
    static const std::string empty;
    return IsValid() ? data_->name : empty;
}
int Scene::buildIndex() const { return IsValid() ? data_->buildIndex : -1; }
bool Scene::isLoaded() const { return IsValid() && data_->isLoaded; }
std::vector<GameObject*> Scene::GetRootGameObjects() const { return IsValid() ? data_->roots.Live() : std::vector<GameObject*>{}; }
int Scene::rootCount() const { return IsValid() ? static_cast<int>(data_->roots.size()) : 0; }

namespace {
struct BuildSettingsState {
    std::vector<SceneDefinition> definitions;
};
std::vector<SceneDefinition>& Definitions() { return Context::Current().Get<BuildSettingsState>().definitions; }
}  // namespace

void BuildSettings::Register(SceneDefinition def) {
    auto& d = Definitions();
    for (auto& e : d)
        if (e.buildIndex == def.buildIndex) {
            e = std::move(def);
            return;
        }
    d.push_back(std::move(def));
}
const SceneDefinition* BuildSettings::Find(int buildIndex) {
    for (auto& e : Definitions())
        if (e.buildIndex == buildIndex) return &e;
    return nullptr;
}
// Names need not be unique; the definition registered first wins.
const SceneDefinition* BuildSettings::Find(const std::string& name) {
    for (auto& e : Definitions())
        if (e.name == name) return &e;
    return nullptr;
}
int BuildSettings::sceneCountInBuildSettings() { return static_cast<int>(Definitions().size()); }
void BuildSettings::Clear() { Definitions().clear(); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    const SceneDefinition* def = BuildSettings::Find(buildIndex);
    if (!def) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded because it has not been added to the build settings");
        return nullptr;
    }
    // Queues the load and returns; the scene appears when ProcessSceneOperations activates it.
    return World::Get().QueueLoad(def, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    const SceneDefinition* def = BuildSettings::Find(name);
    if (!def) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings");
        return nullptr;
    }
    return World::Get().QueueLoad(def, mode);
}

void SceneManager::PrepareSceneAsync(int buildIndex) {
    if (const SceneDefinition* def = BuildSettings::Find(buildIndex)) World::Get().StartPrepare(def);
}

void SceneManager::ForgetEarlyPrepares() { World::Get().ForgetEarlyPrepares(); }

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(int buildIndex) {
    Scene s = GetSceneByBuildIndex(buildIndex);
    if (!s.IsValid()) {
        Log::Error("Unload: no loaded scene has build index " + std::to_string(buildIndex));
        return nullptr;
    }
    return World::Get().QueueUnload(s.data());
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene scene) {
    if (!scene.IsValid() || scene.data()->persistent) {
        Log::Error("Unload: the scene is not loaded");
        return nullptr;
    }
    return World::Get().QueueUnload(scene.data());
}

Scene SceneManager::GetActiveScene() { return Scene(World::Get().activeScene()); }
bool SceneManager::SetActiveScene(Scene scene) {
    // A scene still being built is refused as well, since its isLoaded is set after its build
    // function returns.
    if (!scene.IsValid() || scene.data()->persistent || !scene.isLoaded()) return false;
    World::Get().SetActiveSceneData(scene.data());
    return true;
}
int SceneManager::sceneCount() { return static_cast<int>(World::Get().scenes().size()); }
Scene SceneManager::GetSceneAt(int index) {
    auto& s = World::Get().scenes();
    if (index < 0 || index >= static_cast<int>(s.size())) return Scene();
    return Scene(s[static_cast<std::size_t>(index)].get());
}
Scene SceneManager::GetSceneByBuildIndex(int buildIndex) {
    for (auto& s : World::Get().scenes())
        if (s->buildIndex == buildIndex) return Scene(s.get());
    return Scene();
}
Scene SceneManager::persistentScene() { return Scene(World::Get().persistent()); }
// When on, ProcessSceneOperations waits for workers and leaves the activation gate out.
void SceneManager::SetDeterministicLoads(bool on) { World::Get().deterministic = on; }
bool SceneManager::deterministicLoads() { return World::Get().deterministic; }
// While the gate returns false, prepared loads stay queued; an empty function removes it.
void SceneManager::SetActivationGate(std::function<bool()> gate) { World::Get().activationGate = std::move(gate); }
bool SceneManager::isLoading() { return World::Get().hasPendingOps(); }

}  // namespace engine

namespace engine {
Scene GameObject::scene() const { return Scene(scene_); }
}  // namespace engine
