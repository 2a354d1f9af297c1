// A dialog from a template: a DIALOGEX resource of the program's resource script (laid
// out in dialog units, so it scales with its font and the DPI), or a template built in
// memory. The layer keeps `this` with the handle and turns messages into virtual
// handlers. Run modal (DoModal) or created modeless, as a top-level window or as a child
// sheet inside another window (a tab's page).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/window_base.hpp"

namespace vr::ui {

class Dialog : public WindowBase {
 public:
  // The template of resource id `templateId` in the program's resources.
  explicit Dialog(int templateId) : templateId_(templateId) {}
  // A template built at run time (MemoryTemplate).
  explicit Dialog(std::vector<WORD> memoryTemplate) : memoryTemplate_(std::move(memoryTemplate)) {}
  ~Dialog() override;  // destroys a modeless dialog that is still there

  // Runs the dialog modal to `owner`; the result given to End, or -1 when the dialog
  // could not be created (GetLastError tells why).
  INT_PTR DoModal(HWND owner);
  // Creates the dialog modeless: a top-level window owned by `parent`, or, for a
  // template with WS_CHILD (DS_CONTROL), a child sheet inside it. False on failure.
  bool CreateModeless(HWND parent);
  // Ends a modal run with `result`; destroys a modeless dialog.
  virtual void End(INT_PTR result);
  bool IsModal() const { return modal_; }

  // The face colour of the dialog (a coloured sheet): static texts, check boxes and
  // radio buttons on it are drawn on the same colour. clDefault: the system's.
  void SetBackground(int32_t color);
  int32_t Background() const { return background_; }

  // An empty template (the controls are made in OnInit) with the given style, size in
  // dialog units, title and font.
  static std::vector<WORD> MemoryTemplate(DWORD style, DWORD exStyle, short width, short height,
                                          std::u16string_view title, std::u16string_view fontFace = u"MS Shell Dlg",
                                          WORD pointSize = 8);

 protected:
  // WM_INITDIALOG; True lets the system put the focus on the first control.
  virtual bool OnInit() { return true; }
  // WM_COMMAND; the default sends BN_CLICKED to OnButtonClicked.
  virtual bool OnCommand(int id, int code, HWND control);
  // The default: IDOK runs OnOK, IDCANCEL (also Escape and the close box) OnCancel.
  virtual bool OnButtonClicked(int id);
  virtual void OnOK() { End(IDOK); }
  virtual void OnCancel() { End(IDCANCEL); }
  virtual bool OnNotify(const NMHDR& header, LRESULT& result) { return false; }
  virtual void OnSize(int width, int height) {}
  // After the new DPI is kept and the controls' fonts re-made; the system then moves and
  // re-scales the dialog itself.
  virtual void OnDpiChanged(UINT dpi) {}
  // WM_CTLCOLOR*: the default paints on the background colour when one is set.
  virtual HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control);
  virtual void OnTimer(UINT_PTR id) {}
  virtual void OnDestroy() {}
  // Any other message: set `handled` and give the dialog procedure's result.
  virtual INT_PTR HandleMessage(UINT msg, WPARAM wp, LPARAM lp, bool& handled) { return FALSE; }

 private:
  static INT_PTR CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR Dispatch(UINT msg, WPARAM wp, LPARAM lp);
  int templateId_ = 0;
  std::vector<WORD> memoryTemplate_;
  bool modal_ = false;
  int32_t background_ = clDefault;
};

}  // namespace vr::ui
