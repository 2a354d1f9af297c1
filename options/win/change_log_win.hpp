// The update component's change-log window.
#pragma once

#include <functional>
#include <string>

namespace vr::options::win {

// The change-log window frm_ShowInfoUpdate, modal: "Change log for Vantorel", a browser that
// navigates to the page (the web browser control hosted through ATL's AtlAxWin, bound at run
// time; where it cannot be created the area stays empty), and the bottom panel with OK and
// Cancel centred. True when closed with OK. onShown, when given, runs once the window is up
// (tests use it to look at the window and press a button).
bool ShowChangeLogWindow(void* owner, const std::u16string& url, const std::u16string& okCaption,
                         const std::u16string& cancelCaption, const std::function<void(void* window)>& onShown = {});

inline constexpr int kChangeLogOkId = 1;      // IDOK
inline constexpr int kChangeLogCancelId = 2;  // IDCANCEL

}  // namespace vr::options::win
