// A window made in code: the layer registers its class, keeps `this` with the handle and
// turns messages into virtual handlers. Created modeless (Create, Show) or run modal
// (RunModal). Dialogs laid out in a resource template are in dialog.hpp.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win/ui/window_base.hpp"

namespace vr::ui {

class Window : public WindowBase {
 public:
  struct Spec {
    const wchar_t* className = L"VrWindow";  // registered on first use
    std::u16string title;
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // the owner of a top-level window, the parent of a child
    int id = 0;             // a child's control id
    // The client area in design pixels (96 DPI), scaled to the DPI; 0 x 0 leaves the
    // size to the system.
    int clientWidth = 0, clientHeight = 0;
    bool centre = true;  // centred on the monitor of the parent (or of the cursor)
    // The class's background; a brush that lives as long as the program (SolidBrush,
    // GetSysColorBrush). None: the button face.
    HBRUSH background = nullptr;
    UINT classStyle = 0;
  };

  Window() = default;
  ~Window() override;  // destroys a window that is still there

  bool Create(const Spec& spec);
  void Destroy();
  void Show(int command = SW_SHOW);
  void Hide() { ShowWindow(hwnd_, SW_HIDE); }
  // Client area of design pixels at the window's DPI, centred on the monitor of `owner`.
  void PlaceCentred(int designClientWidth, int designClientHeight, HWND owner = nullptr);

  // A child control of class `className`, made at its place in design pixels (scaled).
  HWND AddControl(const wchar_t* className, std::u16string_view text, DWORD style, DWORD exStyle, int id,
                  const FontSpec& font, int x = 0, int y = 0, int width = 0, int height = 0);

  // Shows the window modal to `owner` (disabled meanwhile) until EndModal; gives its
  // result. A quit asked for meanwhile ends the loop and is passed on.
  int RunModal(HWND owner);
  void EndModal(int result);
  bool InModalLoop() const { return modal_; }
  // True while one of the window's message handlers runs (the window must not be
  // destroyed under it: post the work instead).
  bool InHandler() const { return depth_ > 0; }

 protected:
  // Every message passes here first; the default sends it to the handlers below.
  virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd_, msg, wp, lp); }

  virtual void OnInit() {}  // WM_CREATE, the handle set
  // WM_COMMAND; the default sends BN_CLICKED to OnButtonClicked.
  virtual bool OnCommand(int id, int code, HWND control);
  virtual bool OnButtonClicked(int id) { return false; }
  virtual bool OnNotify(const NMHDR& header, LRESULT& result) { return false; }
  virtual void OnSize(int width, int height) {}
  // After the new DPI is kept, the controls' fonts re-made and the window moved to the
  // place the system suggests (OnSize follows).
  virtual void OnDpiChanged(UINT dpi) {}
  virtual void OnPaint(HDC dc, const RECT& dirty) {}
  // WM_CTLCOLOR*: a brush that lives on (SolidBrush), or none for the default.
  virtual HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) { return nullptr; }
  virtual void OnTimer(UINT_PTR id) {}
  // WM_CLOSE: True when handled (hidden, refused); False destroys the window (or ends a
  // modal run with IDCANCEL).
  virtual bool OnClose() { return false; }
  virtual void OnDestroy() {}
  // After WM_NCDESTROY, once no handler of this window is running any more: a window
  // that owns itself may delete itself here.
  virtual void OnFinalMessage() {}

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp);
  int depth_ = 0;          // handlers of this window running
  bool destroyed_ = false;  // WM_NCDESTROY seen
  bool modal_ = false;
  int modalResult_ = 0;
};

// Switches off window ghosting for the process where user32 offers it
// (DisableProcessWindowsGhosting, looked up at run time).
void DisableGhosting();

}  // namespace vr::ui
