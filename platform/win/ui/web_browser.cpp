/*
 * Hosts the system's browser control in ATL's window class, with ATL loaded at run time. Creating
 * a host and fetching its control both go through Atl(), which loads the library at the first
 * call; the answers about host and engine are then kept for the process.
 */
#include "platform/win/ui/web_browser.hpp"

#include <objbase.h>

#include "platform/win/wstr.hpp"

namespace vr::ui {

namespace {
HMODULE Atl() {
  static HMODULE atl = [] {
    for (const wchar_t* dll : {L"atl.dll", L"atl100.dll", L"atl110.dll"}) {
      HMODULE m = LoadLibraryW(dll);
      if (!m) continue;
      using Init = BOOL(WINAPI*)();
      auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(m, "AtlAxWinInit")));
      // A library that initialises stays loaded, because the code of the window class lives in it.
      if (init && init()) return m;
      FreeLibrary(m);
    }
    return HMODULE{nullptr};
  }();
  return atl;
}

// CLSID_HTMLDocument of mshtml: the engine that draws the pages.
constexpr CLSID kHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
}  // namespace

bool WebBrowserHostAvailable() { return Atl() != nullptr; }

bool WebBrowserEngineAvailable() {
  static const bool available = [] {
    if (!WebBrowserHostAvailable()) return false;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IUnknown* doc = nullptr;
    const HRESULT hr = CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        reinterpret_cast<void**>(&doc));
    if (doc) doc->Release();
    // Balances a successful CoInitializeEx, S_FALSE included; on a thread already in another COM
    // mode the call failed and nothing may be undone.
    if (SUCCEEDED(init)) CoUninitialize();
    return SUCCEEDED(hr);
  }();
  return available;
}

HWND CreateWebBrowserHost(HWND parent, std::u16string_view url, int id) {
  if (!WebBrowserHostAvailable()) return nullptr;
  // AtlAxWin reads the window text as what to host. The window starts with no size, so the caller
  // has to size it.
  return CreateWindowExW(0, L"AtlAxWin", vr::win::W(url).c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0,
                         0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                         nullptr);
}

IUnknown* WebBrowserControl(HWND host) {
  using GetControl = HRESULT(WINAPI*)(HWND, IUnknown**);
  HMODULE atl = Atl();
  auto fn = atl ? reinterpret_cast<GetControl>(reinterpret_cast<void*>(GetProcAddress(atl, "AtlAxGetControl")))
                : nullptr;
  IUnknown* unknown = nullptr;
  if (!fn || FAILED(fn(host, &unknown))) return nullptr;
  return unknown;
}

}  // namespace vr::ui
