// ComPtr<T>: an owning, counted reference to an interface.
//
// Copying adds a reference, destruction releases it. A ComPtr is as
// thread-safe as the object's AddRef/Release (atomic for our objects); one
// ComPtr instance must not be written from two threads at once. Header-only.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/com/unknown.h"

namespace pellam {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference on `p`.
  ComPtr(T* p) : p_(p) { AddRefIf(); }
  ComPtr(const ComPtr& other) : p_(other.p_) { AddRefIf(); }
  template <typename U>
  requires std::convertible_to<U*, T*> ComPtr(const ComPtr<U>& other) : p_(other.Get()) {
    AddRefIf();
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~ComPtr() { ReleaseIf(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) {
    ComPtr(p).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For out parameters: the pointer must be empty (checked by callers'
  // discipline); use ReleaseAndGetAddressOf to drop a held reference first.
  T** GetAddressOf() { return &p_; }
  T** ReleaseAndGetAddressOf() {
    reset();
    return &p_;
  }

  // Adopts a reference the caller owns (no AddRef).
  void Attach(T* p) {
    ReleaseIf();
    p_ = p;
  }
  // Gives up the reference without releasing it.
  [[nodiscard]] T* Detach() { return std::exchange(p_, nullptr); }

  void reset() {
    ReleaseIf();
    p_ = nullptr;
  }
  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  // QueryInterface for U; on failure `*out` is empty.
  template <ComInterface U>
  HRESULT As(ComPtr<U>* out) const {
    if (!out) return E_POINTER;
    if (!p_) {
      out->reset();
      return E_POINTER;
    }
    return p_->QueryInterface(U::kIid, reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
  }
  HRESULT AsIid(REFIID iid, void** out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p_) return E_POINTER;
    return p_->QueryInterface(iid, out);
  }

  // Hands a new reference to an out parameter.
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p_;
    AddRefIf();
    return S_OK;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  void AddRefIf() const {
    if (p_) p_->AddRef();
  }
  void ReleaseIf() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

  T* p_ = nullptr;
};

}  // namespace pellam
