// Scoped event subscriptions: a value that holds the removal of every handler added through it
// and runs them all on Clear() or when it goes away. Components have one (`subscriptions`) that
// the engine clears when they are disabled or destroyed, so signing up in OnEnable needs no
// token fields and no matching removals.
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {

class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    Subscriptions(Subscriptions&& o) noexcept : removals_(std::exchange(o.removals_, {})) {}
    Subscriptions& operator=(Subscriptions&& o) noexcept {
        if (this != &o) {
            Clear();
            removals_ = std::exchange(o.removals_, {});
        }
        return *this;
    }
    ~Subscriptions() { Clear(); }

    // --- Adding ---
    // Any undo action, run once by Clear().
    void Add(std::function<void()> removal) {
        if (removal) removals_.push_back(std::move(removal));
    }
    // A handler on an event that lives for the whole run (a static event of the engine).
    template <typename... Args, typename F>
    void Add(Event<Args...>& event, F&& handler) {
        const EventToken token = event.Add(std::forward<F>(handler));
        Event<Args...>* e = &event;
        removals_.push_back([e, token] { e->Remove(token); });
    }
    // A handler on an event the current engine context owns (the scene manager's, the host's).
    template <typename Tag, typename... Args, typename F>
    void Add(const ContextEvent<Tag, Args...>& event, F&& handler) {
        Add(event.Get(), std::forward<F>(handler));
    }
    // A handler on an event of an engine object; the removal is skipped when the object is gone.
    template <typename T, typename... Args, typename F>
    void Add(T* owner, Event<Args...> T::*event, F&& handler) {
        if (!owner) return;
        const EventToken token = (owner->*event).Add(std::forward<F>(handler));
        Ref<T> ref(owner);
        removals_.push_back([ref, event, token] {
            if (T* o = ref.get()) (o->*event).Remove(token);
        });
    }

    // --- Dropping ---
    // Runs every removal once, newest first, and forgets them.
    void Clear() {
        auto removals = std::exchange(removals_, {});
        for (auto it = removals.rbegin(); it != removals.rend(); ++it) (*it)();
    }
    bool empty() const { return removals_.empty(); }
    int size() const { return static_cast<int>(removals_.size()); }

private:
    std::vector<std::function<void()>> removals_;
};

}  // namespace engine
