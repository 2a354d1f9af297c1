// The system's web browser control, hosted through ATL's AtlAxWin window class (bound
// at run time). Where the system has no browser engine (Wine without its Gecko
// package), windows show their pages in a view of their own instead.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <string_view>

namespace vr::ui {

// True when ATL's host window class is registered (AtlAxWinInit of atl.dll).
bool WebBrowserHostAvailable();
// True when the system can show web pages: the host is there and the browser's HTML
// engine (its HTML document object) can be created.
bool WebBrowserEngineAvailable();
// A child window hosting the browser control, navigated to `url`; none when the host is
// not available.
HWND CreateWebBrowserHost(HWND parent, std::u16string_view url, int id);
// The hosted control's IUnknown (AddRef'ed), none for another window.
IUnknown* WebBrowserControl(HWND host);

}  // namespace vr::ui
