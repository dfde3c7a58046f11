// A move-only callable with an inline buffer, so storing a tween callback or a value setter
// does not touch the heap. Callables larger than the buffer still work; they are boxed on the heap.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <typename Signature, std::size_t Capacity = 48>
class SmallFunction;

template <typename R, typename... Args, std::size_t Capacity>
class SmallFunction<R(Args...), Capacity> {
public:
    SmallFunction() = default;
    SmallFunction(std::nullptr_t) {}

    template <typename F, typename D = std::decay_t<F>,
              typename = std::enable_if_t<!std::is_same_v<D, SmallFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    SmallFunction(F&& f) {
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>) {
            if (!f) return;
        }
        if constexpr (kInline<D>) {
            ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
            invoke_ = [](void* p, Args... a) -> R { return (*static_cast<D*>(p))(std::forward<Args>(a)...); };
            manage_ = [](void* dst, void* src) {
                if (dst) ::new (dst) D(std::move(*static_cast<D*>(src)));
                static_cast<D*>(src)->~D();
            };
        } else {
            D* boxed = new D(std::forward<F>(f));
            ::new (static_cast<void*>(buffer_)) D*(boxed);
            invoke_ = [](void* p, Args... a) -> R { return (**static_cast<D**>(p))(std::forward<Args>(a)...); };
            manage_ = [](void* dst, void* src) {
                D** from = static_cast<D**>(src);
                if (dst) ::new (dst) D*(*from);
                else delete *from;
            };
        }
    }

    SmallFunction(SmallFunction&& o) noexcept { MoveFrom(o); }
    SmallFunction& operator=(SmallFunction&& o) noexcept {
        if (this != &o) {
            Clear();
            MoveFrom(o);
        }
        return *this;
    }
    SmallFunction& operator=(std::nullptr_t) {
        Clear();
        return *this;
    }
    SmallFunction(const SmallFunction&) = delete;
    SmallFunction& operator=(const SmallFunction&) = delete;
    ~SmallFunction() { Clear(); }

    explicit operator bool() const { return invoke_ != nullptr; }
    R operator()(Args... a) const { return invoke_(const_cast<unsigned char*>(buffer_), std::forward<Args>(a)...); }

    void Clear() {
        if (manage_) manage_(nullptr, buffer_);
        invoke_ = nullptr;
        manage_ = nullptr;
    }

    // True when a callable of type F is stored without a heap allocation.
    template <typename F>
    static constexpr bool kInline = sizeof(F) <= Capacity && alignof(F) <= alignof(std::max_align_t) &&
                                    std::is_nothrow_move_constructible_v<F>;

private:
    void MoveFrom(SmallFunction& o) {
        if (!o.invoke_) return;
        o.manage_(buffer_, o.buffer_);
        invoke_ = o.invoke_;
        manage_ = o.manage_;
        o.invoke_ = nullptr;
        o.manage_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char buffer_[Capacity];
    R (*invoke_)(void*, Args...) = nullptr;
    void (*manage_)(void* dst, void* src) = nullptr;  // dst null: destroy src; else move src into dst
};

}  // namespace engine
