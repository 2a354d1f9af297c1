/*
 * Hosts the browser control in a child window and turns its COM events into calls to the view's
 * callbacks. The constructor creates the host, takes the control's IWebBrowser2 and registers the
 * view itself as event sink; from then on the browser calls Invoke, which sends each event to a
 * handler by its DISPID. The navigation handlers unpack the arguments, identify the frame through
 * FrameOfEvent and ask or inform the callback. The sink is not reference counted, so the
 * destructor must disconnect it before the view's memory goes.
 */
#include "script/win/web_browser_view_win.hpp"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtml.h>
#include <ocidl.h>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "platform/win/ui/web_browser.hpp"
#include "platform/win/wstr.hpp"

namespace vr::script::win {

namespace {
// The length comes from the BSTR itself, so embedded zeros survive; a null BSTR is an empty
// string.
std::u16string FromBstr(BSTR s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s), SysStringLen(s)) : u""; }
// The value of a VARIANT argument, also when it is passed by reference.
const VARIANT& Deref(const VARIANT& v) {
  return (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) ? *v.pvarVal : v;
}

// Cancel is the event's last argument and so comes first in rgvarg. The caller must have checked
// that the array is there.
void Cancel(const DISPPARAMS& p) {
  if (p.rgvarg[0].vt == (VT_BYREF | VT_BOOL) && p.rgvarg[0].pboolVal) *p.rgvarg[0].pboolVal = VARIANT_TRUE;
}
}  // namespace

THtmlFrameId FrameOfEvent(const VARIANT& browser, IUnknown* top) {
  const VARIANT& v = Deref(browser);
  IUnknown* object = v.vt == VT_DISPATCH ? v.pdispVal : v.vt == VT_UNKNOWN ? v.punkVal : nullptr;
  if (!object) return HtmlTopFrame;
  IUnknown* identity = nullptr;
  // COM guarantees one IUnknown pointer per object, while other interface pointers of the same
  // object may differ, so only these are compared.
  if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
    return HtmlTopFrame;
  IUnknown* topIdentity = nullptr;
  // Without a top object topIdentity stays null and matches nothing, so the event counts as a
  // frame's.
  if (top) top->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&topIdentity));
  const bool isTop = identity == topIdentity;
  if (topIdentity) topIdentity->Release();
  identity->Release();  // the frame's object lives on in the browser; its address is its id while it does
  return isTop ? HtmlTopFrame : reinterpret_cast<THtmlFrameId>(identity);
}

void HandleBeforeNavigate(const DISPPARAMS& p, IUnknown* top,
                          const std::function<bool(const AnsiString& url, THtmlFrameId frame)>& check) {
  // Seven arguments in reverse order put pDisp at index 6, the address at 5 and Cancel at 0.
  if (p.cArgs != 7 || !p.rgvarg || !check) return;
  try {
    const VARIANT& url = Deref(p.rgvarg[5]);
    const std::u16string target = url.vt == VT_BSTR ? FromBstr(url.bstrVal) : std::u16string();
    // An address that is not a string is still put to check, as an empty one.
    if (check(Utf16ToAnsi(target), FrameOfEvent(p.rgvarg[6], top))) Cancel(p);
  } catch (...) {
    Cancel(p);
  }
}

void HandleNavigateComplete(const DISPPARAMS& p, IUnknown* top,
                            const std::function<void(const AnsiString& url, THtmlFrameId frame)>& done) {
  // Has no try block of its own: an exception from done is caught in Invoke.
  if (p.cArgs != 2 || !p.rgvarg || !done) return;
  const VARIANT& url = Deref(p.rgvarg[0]);
  done(Utf16ToAnsi(url.vt == VT_BSTR ? FromBstr(url.bstrVal) : std::u16string()), FrameOfEvent(p.rgvarg[1], top));
}

TWebBrowserView::TWebBrowserView(HWND parent, int id, bool scrollbars) : scrollbars_(scrollbars) {
  host_ = ui::CreateWebBrowserHost(parent, u"about:blank", id);
  IUnknown* control = host_ ? ui::WebBrowserControl(host_) : nullptr;
  if (control) {
    control->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
    control->Release();
  }
  if (!browser_) {
    // The destructor does not run when a constructor throws, so the host window is destroyed here.
    if (host_) DestroyWindow(host_);
    throw vr::EOSError(u"The web browser control could not be created");
  }
  IConnectionPointContainer* container = nullptr;
  // Where the control offers no such connection point, events_ stays null and the view shows pages
  // without reporting events.
  if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_)))
      events_->Advise(static_cast<IDispatch*>(this), &cookie_);
    container->Release();
  }
  browser_->put_Silent(VARIANT_TRUE);
}

TWebBrowserView::~TWebBrowserView() {
  if (events_) {
    // Disconnecting comes first, so that releasing the control and destroying its window cannot
    // call into a view that is going away.
    events_->Unadvise(cookie_);
    events_->Release();
  }
  if (browser_) browser_->Release();
  // The window may already be gone, for example destroyed along with its parent.
  if (host_ && IsWindow(host_)) DestroyWindow(host_);
}

void TWebBrowserView::Navigate(const std::u16string& address) {
  VARIANT url{};
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(vr::win::WP(address));
  // A zeroed VARIANT is VT_EMPTY, which leaves the optional arguments unset.
  VARIANT empty{};
  browser_->Navigate2(&url, &empty, &empty, &empty, &empty);
  // Frees the BSTR, which url still owns after the call.
  VariantClear(&url);
}

HRESULT TWebBrowserView::QueryInterface(REFIID riid, void** out) {
  // The event interface is a pure dispatch interface, so the IDispatch pointer serves for it too.
  // No reference is added, as AddRef counts nothing.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
    *out = static_cast<IDispatch*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT TWebBrowserView::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT TWebBrowserView::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) {
  if (!p) return S_OK;
  // Called by the browser's native code: nothing is thrown back into it.
  try {
    switch (id) {
      case DISPID_BEFORENAVIGATE2:  // pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel (reversed)
        HandleBeforeNavigate(*p, browser_, OnBeforeNavigate);
        break;
      case DISPID_NAVIGATECOMPLETE2:  // pDisp, URL (reversed)
        HandleNavigateComplete(*p, browser_, OnNavigateComplete);
        break;
      case DISPID_TITLECHANGE:
        if (p->cArgs == 1 && p->rgvarg[0].vt == VT_BSTR && OnTitleChange) OnTitleChange(FromBstr(p->rgvarg[0].bstrVal));
        break;
      // Repeated for each finished document, because the style set belongs to one page's body and
      // is lost with it.
      case DISPID_DOCUMENTCOMPLETE:
        if (!scrollbars_) HideScrollbars();
        break;
    }
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

void TWebBrowserView::HideScrollbars() {
  IDispatch* docDispatch = nullptr;
  if (FAILED(browser_->get_Document(&docDispatch)) || !docDispatch) return;
  IHTMLDocument2* doc = nullptr;
  // Fails for a document that is not HTML; the scrollbars then stay as they are. Each interface
  // obtained is released at its own nesting level, so an early failure releases just what was
  // acquired.
  if (SUCCEEDED(docDispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&doc)))) {
    IHTMLElement* body = nullptr;
    if (SUCCEEDED(doc->get_body(&body)) && body) {
      IHTMLStyle* style = nullptr;
      if (SUCCEEDED(body->get_style(&style)) && style) {
        BSTR hidden = SysAllocString(L"hidden");
        style->put_overflow(hidden);  // both directions
        SysFreeString(hidden);
        style->Release();
      }
      body->Release();
    }
    doc->Release();
  }
  docDispatch->Release();
}

}  // namespace vr::script::win
