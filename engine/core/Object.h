// Base of every engine object (game objects and components) and the weak handle Ref<T>.
// Each object takes a slot in a global table; a Ref remembers the slot and its generation,
// so it reads as empty once the object is destroyed, without owning anything.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }
    std::uint64_t instanceId() const { return (std::uint64_t(generation_) << 32) | slot_; }

    // True while the object exists and has not been marked for destruction by Destroy().
    bool alive() const { return !destroyed_; }

    // Looks up a live object by slot and generation; null when gone.
    static Object* Resolve(std::uint32_t slot, std::uint32_t generation);
    static std::size_t LiveCount();

protected:
    bool destroyed_ = false;  // set when destruction has begun (Destroy or DestroyImmediate)

private:
    std::uint32_t slot_;
    std::uint32_t generation_;
};

// Weak reference to an engine object; empty once the object is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Reset(p); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) { Reset(o.get()); }

    void Reset(T* p = nullptr) {
        ptr_ = p;
        if (p) {
            const Object* o = static_cast<const Object*>(p);
            slot_ = o->slot();
            gen_ = o->generation();
        } else {
            slot_ = 0;
            gen_ = 0;
        }
    }
    T* get() const {
        if (!ptr_) return nullptr;
        return Object::Resolve(slot_, gen_) ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;
};

}  // namespace engine
