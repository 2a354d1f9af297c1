// The HTML window's page view where the system has a web browser engine: the browser
// control hosted through AtlAxWin, its navigations (the page's and each frame's), title
// changes and finished documents reported through IHtmlBrowser.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>

#include "script/win/html_page_window_win.hpp"

struct IWebBrowser2;
struct IConnectionPoint;

namespace vr::script::win {

// The frame an event's browser object (its pDisp argument) stands for: the page itself
// when it is `top` (compared as COM identities) or names none, otherwise the frame's
// object identity.
THtmlFrameId FrameOfEvent(const VARIANT& browser, IUnknown* top);

// The browser's before-navigation event (DISPID_BEFORENAVIGATE2: seven arguments, last
// first, as IDispatch passes them): asks check with the target address and the frame
// that navigates, and cancels the navigation when it says so. It runs inside the
// browser's COM call, which nothing may unwind: a check that throws cancels the
// navigation (its owner reports its errors).
void HandleBeforeNavigate(const DISPPARAMS& params, IUnknown* top,
                          const std::function<bool(const AnsiString& url, THtmlFrameId frame)>& check);
// The browser's navigation-complete event (DISPID_NAVIGATECOMPLETE2: pDisp and the
// address, last first): tells done the address and the frame that shows it.
void HandleNavigateComplete(const DISPPARAMS& params, IUnknown* top,
                            const std::function<void(const AnsiString& url, THtmlFrameId frame)>& done);

class TWebBrowserView : public IHtmlPageWindow, private IDispatch {
 public:
  // Throws EOSError when the control cannot be created.
  TWebBrowserView(HWND parent, int id, bool scrollbars);
  ~TWebBrowserView() override;
  void Navigate(const std::u16string& address) override;
  HWND Handle() const override { return host_; }

 private:
  // IUnknown and IDispatch of the event sink (owned by the view: no reference counting).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override;
  void HideScrollbars();

  HWND host_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* events_ = nullptr;
  DWORD cookie_ = 0;
  bool scrollbars_ = true;
};

}  // namespace vr::script::win
