// The one owner of an interface reference inside libwinc (atl.h is for the
// modules above it).
#pragma once

#include <utility>

namespace winc {

template <class T>
class com_ref {
public:
    com_ref() = default;
    explicit com_ref(T* adopted) : p_(adopted) {}
    ~com_ref()
    {
        if (p_) p_->Release();
    }
    com_ref(com_ref&& other) noexcept : p_(other.release()) {}
    com_ref& operator=(com_ref&& other) noexcept
    {
        if (this != &other) {
            reset();
            p_ = other.release();
        }
        return *this;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // The out-parameter of a call that hands over a reference.
    void** put()
    {
        reset();
        return reinterpret_cast<void**>(&p_);
    }
    T* release() { return std::exchange(p_, nullptr); }
    void reset()
    {
        if (T* old = std::exchange(p_, nullptr)) old->Release();
    }

private:
    T* p_ = nullptr;
};

} // namespace winc
