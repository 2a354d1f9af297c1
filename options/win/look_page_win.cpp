/*
 * Runs one menu look page, whose tab decides the dialog template and which entries of the shared
 * tables apply to it. Values move between the page and the shared controls state in two
 * directions: ShowValues writes them to the controls and ReadControls takes them back. Control ids
 * are computed from table positions, so the tables and the resource ids must keep the same order.
 * Colour, font and picture picks open modal dialogs during which the window may be closed, so each
 * checks for that before touching the page again.
 */
#include "options/win/look_page_win.hpp"

#include <commctrl.h>
#include <commdlg.h>

#include "options/win/look_pages_ids.h"
#include "platform/win/ui/hints.hpp"
#include "platform/win/ui/window_waits.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

namespace {

// A negative value names a system colour by its low byte: -16777211 is 0xFF000005 and gives
// GetSysColor(5). Other values are already in COLORREF order, and their top byte is dropped.
COLORREF Rgb(int32_t c) {
  if (c < 0) return GetSysColor(c & 0xFF);
  return static_cast<COLORREF>(c & 0x00FFFFFF);
}

// Gives the base constructor its dialog template; a value outside the enumeration gives 0.
int TemplateOf(LookTab tab) {
  switch (tab) {
    case LookTab::CustomItems: return IDD_LOOK_ITEMS_PAGE;
    case LookTab::CustomSeparator: return IDD_LOOK_SEPARATOR_PAGE;
    case LookTab::CustomBar: return IDD_LOOK_BAR_PAGE;
  }
  return 0;
}

// The font panels of a page and their slots.
struct FontPanel {
  int id;
  FontSlot slot;
  LookTab tab;
};
// Showing, double clicks and painting all go through this table, so a new font panel needs a row
// here. Only ShowFontPanels looks at the tab; the other two match by id alone.
constexpr FontPanel kFontPanels[] = {
    {IDC_LOOK_FONT_LEFT_BAR, FontSlot::LeftBar, LookTab::CustomBar},
    {IDC_LOOK_FONT_RIGHT_BAR, FontSlot::RightBar, LookTab::CustomBar},
    {IDC_LOOK_FONT_LEFT_SEPARATOR, FontSlot::LeftSeparator, LookTab::CustomSeparator},
    {IDC_LOOK_FONT_RIGHT_SEPARATOR, FontSlot::RightSeparator, LookTab::CustomSeparator},
};

// Each group has ten ids, so item 3 of group 2 is the first id plus 23. An eleventh item would
// take the first id of the next group. The group number counts over the whole table, not over one
// page.
int RadioId(size_t group, int item) { return IDC_LOOK_RADIO_FIRST + 10 * static_cast<int>(group) + item; }
int SpinEditId(size_t spin) { return IDC_LOOK_SPIN_EDIT_FIRST + static_cast<int>(spin); }
int SpinId(size_t spin) { return IDC_LOOK_SPIN_FIRST + static_cast<int>(spin); }

constexpr std::u16string_view kHeightHint =
    u"Select the height of the separator cells. Warning ! This applies to all graphic modes.";

}  // namespace

// Everything but the tab and the colour is kept by reference, so those objects must outlive the
// page.
LookPage::LookPage(LookTab tab, LookEditors& look, LookControls& controls, FontStyleVariables& styles,
                   ILookActions& actions, std::optional<uint32_t> colour)
    : OptionsPage(TemplateOf(tab), colour),
      tab_(tab),
      look_(look),
      controls_(controls),
      styles_(styles),
      actions_(actions) {}

bool LookPage::OnInit() {
  const auto& spins = LookSpinEdits();
  for (size_t s = 0; s < spins.size(); ++s) {
    if (spins[s].tab != tab_) continue;
    int minimum = spins[s].minimum, maximum = spins[s].maximum;
    // A minimum above the maximum stands for no limits of its own and is replaced by a wide range.
    if (minimum > maximum) minimum = -100000, maximum = 100000;
    // The ranges are set before ShowControls sets positions, because an up-down control moves a
    // position outside its range to the nearest limit.
    SendMessageW(Item(SpinId(s)), UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
    // One acceleration entry starting at 0 seconds makes every click move by the table's step,
    // however long the arrow is held.
    UDACCEL accel{0, static_cast<UINT>(spins[s].step)};
    SendMessageW(Item(SpinId(s)), UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    if (IsSeparatorHeight(spins[s].valueName)) {
      ui::SetHint(Item(SpinId(s)), kHeightHint);
      ui::SetHint(Item(SpinEditId(s)), kHeightHint);
    }
  }
  // A label that is not in this page's template has no window and is passed over.
  for (int label : {IDC_LOOK_HEIGHT_LABEL, IDC_LOOK_HEIGHT_LABEL_LEFT})
    if (HWND h = Item(label)) ui::SetHint(h, kHeightHint);
  ShowControls();
  return false;
}

void LookPage::ShowControls() {
  ShowValues([](std::u16string_view) { return true; });
}

void LookPage::ShowValues(const std::function<bool(std::u16string_view)>& shown) {
  const auto& groups = LookRadioGroups();
  for (size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].tab != tab_ || !shown(groups[g].valueName)) continue;
    // A group without a stored value keeps what it shows. A stored index that matches no item
    // clears the whole group.
    auto it = controls_.radios.find(groups[g].valueName);
    if (it == controls_.radios.end()) continue;
    for (int i = 0; i < static_cast<int>(groups[g].items.size()); ++i)
      CheckDlgButton(hwnd_, RadioId(g, i), i == it->second ? BST_CHECKED : BST_UNCHECKED);
  }
  const auto& spins = LookSpinEdits();
  for (size_t s = 0; s < spins.size(); ++s) {
    if (spins[s].tab != tab_ || !shown(spins[s].valueName)) continue;
    auto it = controls_.spins.find(spins[s].valueName);
    // The value is set through the up-down control, whereas ReadControls takes it from the text of
    // the edit.
    if (it != controls_.spins.end()) SendMessageW(Item(SpinId(s)), UDM_SETPOS32, 0, it->second);
  }
  if (tab_ == LookTab::CustomBar) {
    const auto& edits = LookEditNames();
    for (size_t i = 0; i < edits.size(); ++i) {
      auto it = controls_.edits.find(edits[i]);
      if (it != controls_.edits.end() && shown(edits[i]))
        SetItemText(IDC_LOOK_EDIT_FIRST + static_cast<int>(i), it->second);
    }
    const auto& checks = LookCheckNames();
    for (size_t i = 0; i < checks.size(); ++i) {
      auto it = controls_.checks.find(checks[i]);
      if (it != controls_.checks.end() && shown(checks[i]))
        CheckDlgButton(hwnd_, IDC_LOOK_CHECK_FIRST + static_cast<int>(i), it->second ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  ShowFontPanels();
  RepaintPanels();
}

void LookPage::ShowFontPanels() {
  // A font panel shows the stored font's face (its colour when painted).
  for (const auto& f : kFontPanels) {
    if (f.tab != tab_) continue;
    const std::u16string face = LookEditors::StoredFont(f.slot).name;
    // An empty stored name falls back to Tahoma. The size is 8 points whatever size is stored, so
    // only the face is shown.
    SetControlFont(Item(f.id), ui::PointFont(face.empty() ? std::wstring(L"Tahoma") : W(face), 8));
  }
}

// Values are written as they are read, so a refusal is not all or nothing: radios and earlier
// spins are already stored, while later spins, edits and checks are not. The returned id is meant
// for RefuseSpinEdit.
int LookPage::ReadControls(bool checkSpins) {
  const auto& groups = LookRadioGroups();
  for (size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].tab != tab_) continue;
    // With no button checked, the group's stored value stays as it was.
    for (int i = 0; i < static_cast<int>(groups[g].items.size()); ++i)
      if (IsDlgButtonChecked(hwnd_, RadioId(g, i)) == BST_CHECKED) controls_.radios[groups[g].valueName] = i;
  }
  // A spin edit's value is what its edit shows: a typed text it does not take is refused
  // when its value is to be saved, and otherwise leaves the value as it was.
  const auto& spins = LookSpinEdits();
  for (size_t s = 0; s < spins.size(); ++s) {
    if (spins[s].tab != tab_) continue;
    if (auto v = ParseSpinEdit(spins[s], ItemText(SpinEditId(s)))) controls_.spins[spins[s].valueName] = *v;
    else if (checkSpins) return SpinEditId(s);
  }
  if (tab_ == LookTab::CustomBar) {
    const auto& edits = LookEditNames();
    for (size_t i = 0; i < edits.size(); ++i) controls_.edits[edits[i]] = ItemText(IDC_LOOK_EDIT_FIRST + static_cast<int>(i));
    const auto& checks = LookCheckNames();
    for (size_t i = 0; i < checks.size(); ++i)
      controls_.checks[checks[i]] = IsDlgButtonChecked(hwnd_, IDC_LOOK_CHECK_FIRST + static_cast<int>(i)) == BST_CHECKED;
  }
  return 0;
}

void LookPage::RefuseSpinEdit(int editId) {
  const auto& spins = LookSpinEdits();
  // Turns the edit's id back into its table position, the reverse of SpinEditId. An id outside the
  // table gets no message box, only the focus.
  const int s = editId - IDC_LOOK_SPIN_EDIT_FIRST;
  if (s >= 0 && s < static_cast<int>(spins.size())) {
    ui::WindowWait wait(hwnd_);  // the box lets the window be closed meanwhile
    Box(SpinEditRefused(spins[static_cast<size_t>(s)]), ui::MessageKind::Error);
    // The box runs its own message loop, so the window can be gone when it returns; the focus
    // calls below must then not run.
    if (ui::WindowClosed(hwnd_)) return;
  }
  SetFocus(Item(editId));
  SendMessageW(Item(editId), EM_SETSEL, 0, -1);
}

void LookPage::RepaintPanels() {
  // Without a window the call must not be made, since InvalidateRect with a null handle repaints
  // every window on the screen.
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

bool LookPage::OnCommand(int id, int code, HWND) {
  // Panels are sorted out before the button test because a single click on a static control has
  // the same code, 0, as BN_CLICKED. Their other notifications count as handled too, but only a
  // double click opens a dialog.
  const auto& panels = ColourPanels();
  const int panel = id - IDC_LOOK_PANEL_FIRST;
  if (panel >= 0 && panel < static_cast<int>(panels.size())) {
    if (code == STN_DBLCLK) PickColour(panels[static_cast<size_t>(panel)], id);
    return true;
  }
  for (const auto& f : kFontPanels)
    if (f.id == id) {
      if (code == STN_DBLCLK) PickFont(f.slot, id);
      return true;
    }
  if (code != BN_CLICKED) return false;
  // The items and separator pages both pass false, so the window is told only whether the bar page
  // asked.
  const bool bar = tab_ == LookTab::CustomBar;
  switch (id) {
    case IDC_LOOK_SAVE: actions_.SaveLook(bar); return true;
    case IDC_LOOK_RESET: actions_.ResetLook(bar); return true;
    case IDC_LOOK_PICTURE_LEFT: PickPicture(true); return true;
    case IDC_LOOK_PICTURE_RIGHT: PickPicture(false); return true;
  }
  return false;
}

HBRUSH LookPage::OnCtlColor(UINT msg, HDC dc, HWND control) {
  const int id = GetDlgCtrlID(control);
  const auto& panels = ColourPanels();
  const int panel = id - IDC_LOOK_PANEL_FIRST;
  if (msg == WM_CTLCOLORSTATIC && panel >= 0 && panel < static_cast<int>(panels.size())) {
    // A colour panel in the colour it stands for, its caption readable on it.
    const COLORREF c = Rgb(*panels[static_cast<size_t>(panel)].intVar);
    SetBkColor(dc, c);
    // Weighted brightness from 0 to 255, green counting most. Navy (0, 0, 128) gives 12 and white
    // text; yellow (255, 255, 0) gives 229 and black text.
    const int lum = (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10;
    SetTextColor(dc, lum < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    return ui::SolidBrush(c);
  }
  // The base is called first because the font's colour must be the last text colour set on the
  // device context.
  HBRUSH brush = OptionsPage::OnCtlColor(msg, dc, control);
  for (const auto& f : kFontPanels)
    if (f.id == id) SetTextColor(dc, Rgb(LookEditors::StoredFont(f.slot).colour));
  return brush;
}

void LookPage::PickColour(const ColourPanel& panel, int id) {
  // The dialog's custom colours are shared by all look pages and last as long as the program runs.
  static COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = Window();
  cc.rgbResult = Rgb(*panel.intVar);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  {
    ui::WindowWait wait(hwnd_);  // the colour dialog lets the window be closed meanwhile
    // Cancelling changes nothing. After OK the window is checked as well, before any member is
    // used.
    if (!ChooseColorW(&cc) || ui::WindowClosed(hwnd_)) return;
  }
  // The dialog returns a plain colour, never a negative value. A system colour confirmed unchanged
  // is therefore passed on as the RGB it had at that moment.
  look_.PickColour(panel, static_cast<int32_t>(cc.rgbResult));
  InvalidateRect(Item(id), nullptr, TRUE);
}

void LookPage::PickFont(FontSlot slot, int id) {
  PendingFont start = look_.FontDialogStart(slot, styles_);
  LOGFONTW lf{};
  HDC dc = GetDC(hwnd_);
  // Points to pixels, negative for character height: 10 points at 96 dpi give -13.
  lf.lfHeight = -MulDiv(start.size, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(hwnd_, dc);
  lf.lfWeight = (start.style & 1) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (start.style & 2) ? TRUE : FALSE;
  std::wstring face = W(start.name);
  // Cuts a long face name to 31 characters and always ends it with a null.
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = Window();
  cf.lpLogFont = &lf;
  cf.rgbColors = Rgb(start.colour);
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  bool chosen;
  {
    // Only a closed window returns from this block. After a cancel the panel is still refreshed
    // below.
    ui::WindowWait wait(hwnd_);  // as in PickColour
    chosen = ChooseFontW(&cf) != FALSE;
    if (ui::WindowClosed(hwnd_)) return;
  }
  if (chosen) {
    PendingFont f;
    f.name = U(lf.lfFaceName);
    f.colour = static_cast<int32_t>(cf.rgbColors);
    // The style is a set of bits, so bold italic is 1 + 2 = 3. Only weights from 700 up count as
    // bold; a semibold 600 does not.
    f.style = (lf.lfWeight >= FW_BOLD ? 1 : 0) | (lf.lfItalic ? 2 : 0) | (lf.lfUnderline ? 4 : 0) |
              (lf.lfStrikeOut ? 8 : 0);
    // The dialog counts in tenths of a point: 120 becomes 12, and 105 becomes 10 because the
    // division drops the half.
    f.size = cf.iPointSize / 10;
    controls_.fonts[slot] = f;
  }
  // The panel keeps the stored font's look (the pick is saved by Save); it is painted again
  // from it, the separator fonts having been read again from the store.
  ShowFontPanels();
  InvalidateRect(Item(id), nullptr, TRUE);
}

void LookPage::PickPicture(bool left) {
  const int edit = left ? IDC_LOOK_SELECT_LEFT_PICTURE_BAR_TEXT : IDC_LOOK_SELECT_RIGHT_PICTURE_BAR_TEXT;
  // Asks again until the name passes IsBitmapFileName, since a user can type a name the filter
  // would not list. Cancelling or closing the window ends the loop with the edit unchanged.
  for (;;) {
    // The buffer is both the starting text and the result, so it is set afresh in each round and a
    // refused name is not offered again.
    wchar_t file[MAX_PATH] = L"*.bmp";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = Window();
    // The filter list must end with two nulls; the literal's own terminator is the second.
    ofn.lpstrFilter = L"Bitmaps (*.bmp)\0*.bmp\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"bmp";
    ofn.lpstrTitle = left ? L"Select Left Bar Picture" : L"Select Right Bar Picture";
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST;
    {
      ui::WindowWait wait(hwnd_);  // as in PickColour
      if (!GetOpenFileNameW(&ofn) || ui::WindowClosed(hwnd_)) return;
    }
    if (IsBitmapFileName(U(file))) {
      SetWindowTextW(Item(edit), file);
      return;
    }
  }
}

}  // namespace vr::options::win
