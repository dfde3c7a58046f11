// Multicast events: Add returns a token, Remove takes it, Raise calls handlers synchronously in order.
// A handler removed while an event is being raised is not called; one added during a raise waits
// for the next raise. Raising with no handlers does nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

using EventToken = std::uint64_t;

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // --- Handlers ---
    EventToken Add(Handler h) {
        EventToken t = ++nextToken_;
        handlers_.push_back({t, std::move(h)});
        return t;
    }
    void Remove(EventToken t) {
        for (auto& e : handlers_)
            if (e.token == t) {
                e.token = 0;
                dirty_ = true;
            }
        if (raising_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : handlers_) e.token = 0;
        dirty_ = true;
        if (raising_ == 0) Compact();
    }
    bool HasHandlers() const {
        for (auto& e : handlers_)
            if (e.token) return true;
        return false;
    }
    int HandlerCount() const {
        int n = 0;
        for (auto& e : handlers_) n += e.token ? 1 : 0;
        return n;
    }

    // --- Raising (now, on this thread) ---
    void Raise(Args... args) {
        const std::size_t n = handlers_.size();
        ++raising_;
        for (std::size_t i = 0; i < n && i < handlers_.size(); ++i) {
            if (handlers_[i].token == 0) continue;
            Handler h = handlers_[i].fn;  // copy: the handler may remove itself
            h(args...);
        }
        --raising_;
        if (raising_ == 0 && dirty_) Compact();
    }

private:
    struct Entry {
        EventToken token;
        Handler fn;
    };
    void Compact() {
        std::erase_if(handlers_, [](const Entry& e) { return e.token == 0; });
        dirty_ = false;
    }
    std::vector<Entry> handlers_;
    EventToken nextToken_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace engine

// An event that belongs to the current engine context, for the engine's static notices
// (SceneManager::sceneLoaded, Screen::resized, ...): handlers added in one context are gone
// with it. Reads like an Event; `Tag` keeps two notices of the same signature apart.
#include "engine/core/Context.h"

namespace engine {

template <typename Tag, typename... Args>
class ContextEvent {
public:
    using Handler = typename Event<Args...>::Handler;
    EventToken Add(Handler h) const { return Get().Add(std::move(h)); }
    void Remove(EventToken t) const { Get().Remove(t); }
    void Clear() const { Get().Clear(); }
    bool HasHandlers() const { return Get().HasHandlers(); }
    int HandlerCount() const { return Get().HandlerCount(); }
    void Raise(Args... args) const { Get().Raise(args...); }
    static Event<Args...>& Get() { return Context::Current().Get<Holder>().event; }
private:
    struct Holder {
        Event<Args...> event;
    };
};

}  // namespace engine
