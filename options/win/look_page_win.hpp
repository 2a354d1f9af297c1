// The three menu look pages of the options window (look_pages.rc): Custom Items, Custom
// Separator and Custom Bar, one class over three templates. Each page shows and reads its own
// controls of the look editors' shared state; Save and Reset go to the window, which runs
// them over the three pages.
#pragma once

#include <functional>
#include <string_view>

#include "options/look_editors.hpp"
#include "options/win/options_page_win.hpp"

namespace vr::options::win {

// What the look pages' Save and Reset buttons ask of the window.
class ILookActions {
 public:
  virtual ~ILookActions() = default;
  virtual void SaveLook(bool bar) = 0;
  virtual void ResetLook(bool bar) = 0;
};

class LookPage : public OptionsPage {
 public:
  LookPage(LookTab tab, LookEditors& look, LookControls& controls, FontStyleVariables& styles, ILookActions& actions,
           std::optional<uint32_t> colour);
  LookTab Tab() const { return tab_; }
  // The shared state of this page's controls into them; the colour and font panels repainted.
  void ShowControls();
  // The same for the controls of the values named (by value name) only; the others keep what
  // they show.
  void ShowValues(const std::function<bool(std::u16string_view)>& shown);
  // This page's controls into the shared state. With checkSpins, a typed spin edit text that
  // the spin edit does not take is refused: its edit's id is returned (0: all taken).
  int ReadControls(bool checkSpins);
  // Says why the typed text is refused and puts the focus on it, the text selected.
  void RefuseSpinEdit(int editId);
  void RepaintPanels();

 protected:
  bool OnInit() override;
  bool OnCommand(int id, int code, HWND control) override;
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

 private:
  void PickColour(const ColourPanel& panel, int id);
  void PickFont(FontSlot slot, int id);
  void PickPicture(bool left);
  void ShowFontPanels();

  LookTab tab_;
  LookEditors& look_;
  LookControls& controls_;
  FontStyleVariables& styles_;
  ILookActions& actions_;
};

}  // namespace vr::options::win
