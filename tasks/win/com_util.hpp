// Small COM helpers for the Task Scheduler adapters.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <string>

#include "platform/win/wstr.hpp"
#include "tasks/scheduler_ports.hpp"
#include "tasks/task_errors.hpp"

namespace vr::tasks::win {

// Routes failed HRESULTs to RaiseOle and ties COM references, BSTRs, VARIANTs and the thread's COM
// initialization to object lifetimes. The Out methods let go of what is held before handing out
// the address, so a COM call can write its result there without leaking the old value. Bstr and
// Variant own their strings and cannot be copied.
inline void Check(HRESULT hr) {
  if (FAILED(hr)) RaiseOle(static_cast<int32_t>(hr));
}

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr& operator=(const ComPtr& o) {
    if (o.p_) o.p_->AddRef();
    Reset();
    p_ = o.p_;
    return *this;
  }
  ~ComPtr() { Reset(); }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  // Suits calls that return an already counted reference: it is stored without a further AddRef
  // and released by Reset or the destructor.
  T** Out() {
    Reset();
    return &p_;
  }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

class Bstr {
 public:
  Bstr() = default;
  // The explicit length keeps embedded null characters, which Str also preserves by reading the
  // stored length.
  explicit Bstr(const std::u16string& s)
      : b_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()))) {}
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b_); }
  BSTR Get() const { return b_; }
  BSTR* Out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  std::u16string Str() const { return b_ ? std::u16string(reinterpret_cast<const char16_t*>(b_), SysStringLen(b_)) : u""; }
  // Overwrites the text before it is freed (a password).
  void Wipe() {
    // The size is in bytes: four characters clear 8 bytes.
    if (b_) SecureZeroMemory(b_, SysStringByteLen(b_));
  }

 private:
  BSTR b_ = nullptr;
};

class Variant {
 public:
  Variant() { VariantInit(&v_); }
  explicit Variant(const std::u16string& s) : Variant() {
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
  }
  explicit Variant(long index) : Variant() {
    v_.vt = VT_I4;
    v_.lVal = index;
  }
  void Set(const std::u16string& s) {
    // Must come before VariantClear, which frees the old string with its text still in it.
    Wipe();
    VariantClear(&v_);
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
  }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&v_); }
  const VARIANT& Get() const { return v_; }
  void Wipe() {
    if (v_.vt == VT_BSTR && v_.bstrVal) SecureZeroMemory(v_.bstrVal, SysStringByteLen(v_.bstrVal));
  }

 private:
  VARIANT v_;
};

// COM for this thread, once per adapter.
class ComScope {
 public:
  // A thread that already has COM in this mode yields S_FALSE, which counts as success and still
  // needs its CoUninitialize. A refused mode change fails and must not be balanced.
  ComScope() { ok_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
  ~ComScope() {
    if (ok_) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool ok_ = false;
};

// Interface identifiers between the portable library and COM.
inline IID ToIid(const TInterfaceId& id) {
  static_assert(sizeof(IID) == sizeof(TInterfaceId), "same layout");
  IID r;
  std::memcpy(&r, &id, sizeof r);
  return r;
}
inline TInterfaceId InterfaceIdOf(REFIID iid) {
  TInterfaceId r;
  std::memcpy(&r, &iid, sizeof r);
  return r;
}

// Takes ownership of p: the text is copied, then the memory is freed. Null gives an empty string.
inline std::u16string TaskMemText(LPWSTR p) {
  std::u16string r = p ? vr::win::U(p) : u"";
  if (p) CoTaskMemFree(p);
  return r;
}

}  // namespace vr::tasks::win
