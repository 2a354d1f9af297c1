// Thin wrappers over the handles of common controls: one method a message, no state of
// their own beyond the handle. A window keeps them as members and attaches them to its
// controls in OnInit (`list_.Attach(Item(IDC_LIST))`).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vr::ui {

// Loads the common controls (comctl32 6 through the program's manifest) once.
void LoadCommonControls();

class Control {
 public:
  Control() = default;
  explicit Control(HWND handle) : h_(handle) {}
  void Attach(HWND handle) { h_ = handle; }
  HWND Handle() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessageW(h_, msg, wp, lp); }
  void SetText(std::u16string_view text) const;
  std::u16string Text() const;
  void Enable(bool enabled) const { EnableWindow(h_, enabled); }
  void Show(bool visible) const { ShowWindow(h_, visible ? SW_SHOW : SW_HIDE); }
  bool Visible() const { return IsWindowVisible(h_) != FALSE; }
  void Move(int x, int y, int width, int height) const { MoveWindow(h_, x, y, width, height, TRUE); }
  void Focus() const { SetFocus(h_); }
  int Id() const { return GetDlgCtrlID(h_); }

 protected:
  HWND h_ = nullptr;
};

class Button : public Control {
 public:
  using Control::Control;
  bool Checked() const { return Send(BM_GETCHECK) == BST_CHECKED; }
  void SetChecked(bool on) const { Send(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }
};

class Edit : public Control {
 public:
  using Control::Control;
  void SetLimit(int characters) const { Send(EM_LIMITTEXT, static_cast<WPARAM>(characters)); }
  int Limit() const { return static_cast<int>(Send(EM_GETLIMITTEXT)); }
  void Select(int start, int end) const { Send(EM_SETSEL, static_cast<WPARAM>(start), end); }
  void CaretToEnd() const;
  void SetReadOnly(bool on) const { Send(EM_SETREADONLY, on); }
};

// A group of radio buttons with consecutive ids, the first one at index 0.
class RadioGroup {
 public:
  RadioGroup() = default;
  RadioGroup(HWND parent, int firstId, int lastId) : parent_(parent), first_(firstId), last_(lastId) {}
  int Selected() const;  // -1 when none is checked
  void Select(int index) const { CheckRadioButton(parent_, first_, last_, first_ + index); }
  // The index of a button's id, -1 when it is not one of the group.
  int IndexOf(int id) const { return id >= first_ && id <= last_ ? id - first_ : -1; }

 private:
  HWND parent_ = nullptr;
  int first_ = 0, last_ = -1;
};

class ComboBox : public Control {
 public:
  using Control::Control;
  int Add(std::u16string_view text) const;
  void Clear() const { Send(CB_RESETCONTENT); }
  int Count() const { return static_cast<int>(Send(CB_GETCOUNT)); }
  int Selected() const { return static_cast<int>(Send(CB_GETCURSEL)); }
  void Select(int index) const { Send(CB_SETCURSEL, static_cast<WPARAM>(index)); }
  std::u16string ItemText(int index) const;
};

class ListBox : public Control {
 public:
  using Control::Control;
  int Add(std::u16string_view text) const;
  void Clear() const { Send(LB_RESETCONTENT); }
  int Count() const { return static_cast<int>(Send(LB_GETCOUNT)); }
  int Selected() const { return static_cast<int>(Send(LB_GETCURSEL)); }
  void Select(int index) const { Send(LB_SETCURSEL, static_cast<WPARAM>(index)); }
  std::u16string ItemText(int index) const;
};

// A report list view: columns, rows of text, check boxes, images, sorting by a column.
class ListView : public Control {
 public:
  using Control::Control;
  void SetExtendedStyle(DWORD style) const { Send(LVM_SETEXTENDEDLISTVIEWSTYLE, style, style); }
  int InsertColumn(int index, std::u16string_view caption, int width, int format = LVCFMT_LEFT) const;
  int ColumnCount() const;
  int InsertItem(int index, std::u16string_view text, int image = I_IMAGENONE, LPARAM data = 0) const;
  void SetItemText(int item, int column, std::u16string_view text) const;
  std::u16string ItemText(int item, int column) const;
  int Count() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }
  void Clear() const { Send(LVM_DELETEALLITEMS); }
  void Delete(int item) const { Send(LVM_DELETEITEM, static_cast<WPARAM>(item)); }
  int Selected() const { return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); }
  void Select(int item) const;
  bool Checked(int item) const;
  void SetChecked(int item, bool on) const;
  int Image(int item) const;
  LPARAM Data(int item) const;
  void SetImageList(HIMAGELIST images, int kind = LVSIL_SMALL) const {
    Send(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(images));
  }
  void SetColors(COLORREF text, COLORREF back) const;
  void SetRedraw(bool on) const { Send(WM_SETREDRAW, on); }
  // Sorts the rows by the text of `column` (numbers by value where both cells start
  // with one) and shows the arrow in the column's header.
  void SortByColumn(int column, bool ascending) const;
};

// Compares two cells of a sorted column: numbers by value where both start with one,
// otherwise as text ignoring case. Negative, 0 or positive.
int CompareCells(std::u16string_view a, std::u16string_view b);

// An editable grid of strings over a report list view: a double-click (or BeginEdit)
// puts an edit box over a cell; Enter or leaving it writes the text back and notifies
// the parent with LVN_ENDLABELEDITW (item and column in the LVITEM), Escape cancels.
class StringGrid : public ListView {
 public:
  using ListView::ListView;
  void BeginEdit(int item, int column) const;
  // The parent's WM_NOTIFY: starts editing on a double-click; True when it was ours.
  bool HandleNotify(const NMHDR& header) const;
};

class TreeView : public Control {
 public:
  using Control::Control;
  HTREEITEM Add(HTREEITEM parent, std::u16string_view text, LPARAM data = 0, int image = -1) const;
  void Clear() const { Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); }
  HTREEITEM Selected() const { return next(TVGN_CARET, nullptr); }
  void Select(HTREEITEM item) const { Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }
  void Expand(HTREEITEM item) const { Send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)); }
  HTREEITEM Root() const { return next(TVGN_ROOT, nullptr); }
  HTREEITEM FirstChild(HTREEITEM item) const { return next(TVGN_CHILD, item); }
  HTREEITEM NextSibling(HTREEITEM item) const { return next(TVGN_NEXT, item); }
  HTREEITEM Parent(HTREEITEM item) const { return next(TVGN_PARENT, item); }
  LPARAM Data(HTREEITEM item) const;
  std::u16string ItemText(HTREEITEM item) const;
  int Count() const { return static_cast<int>(Send(TVM_GETCOUNT)); }

 private:
  HTREEITEM next(UINT how, HTREEITEM item) const {
    return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  }
};

// A tab control whose pages are sheets (child dialogs or windows) placed in its page
// area; ShowSheet shows the chosen one and hides the others.
class Tab : public Control {
 public:
  using Control::Control;
  int Add(std::u16string_view caption, int image = -1) const;
  int Count() const { return static_cast<int>(Send(TCM_GETITEMCOUNT)); }
  int Selected() const { return static_cast<int>(Send(TCM_GETCURSEL)); }
  void Select(int index) const { Send(TCM_SETCURSEL, static_cast<WPARAM>(index)); }
  // The page area in the coordinates of the tab control's parent.
  RECT PageRect() const;
  // Places every sheet in the page area and shows the one of the selected tab.
  void ShowSheet(const std::vector<HWND>& sheets) const;
};

class UpDown : public Control {
 public:
  using Control::Control;
  void SetBuddy(HWND edit) const { Send(UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit)); }
  void SetRange(int low, int high) const { Send(UDM_SETRANGE32, static_cast<WPARAM>(low), high); }
  void SetPos(int pos) const { Send(UDM_SETPOS32, 0, pos); }
  int Pos() const { return static_cast<int>(Send(UDM_GETPOS32)); }
};

// Date and time pickers (DTS_SHORTDATEFORMAT, DTS_TIMEFORMAT, DTS_SHOWNONE).
class DateTimePicker : public Control {
 public:
  using Control::Control;
  // False when the picker shows "none" (DTS_SHOWNONE unchecked).
  bool Get(SYSTEMTIME& time) const { return Send(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) == GDT_VALID; }
  void Set(const SYSTEMTIME& time) const { Send(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)); }
  void SetNone() const { Send(DTM_SETSYSTEMTIME, GDT_NONE, 0); }
  void SetFormat(std::u16string_view format) const;
  // As the platform's date-time: days since 30 December 1899, the time of day as the
  // fraction.
  bool GetDateTime(double& value) const;
  void SetDateTime(double value) const;
};

// A rich edit: rich text in, link detection, and links opened through the one link
// policy (links.hpp).
class RichEdit : public Control {
 public:
  using Control::Control;
  // The window class to create (msftedit's where present, else riched20's).
  static const wchar_t* ClassName();
  // Link detection on and EN_LINK notifications to the parent.
  void EnableLinks(bool detectUrls) const;
  // Loads rich text (RTF bytes); False when the control refused it.
  bool LoadRtf(const std::string& rtf) const;
  void SetWordWrap(bool on) const { Send(EM_SETTARGETDEVICE, 0, on ? 0 : 1); }
  void SetBackColor(COLORREF color) const { Send(EM_SETBKGNDCOLOR, 0, color); }
  // The font of the whole text.
  void SetTextFormat(std::u16string_view face, int points, COLORREF color) const;
  std::u16string TextRange(LONG start, LONG end) const;
  void CaretToStart() const;
  // The parent's WM_NOTIFY: a click on a link of this control opens it through the link
  // policy (a detected "www." address as http); True when the notification was this
  // control's link.
  bool HandleLinkNotify(const NMHDR& header) const;
};

// A toolbar of text (and image) buttons, some with a drop-down arrow.
class Toolbar : public Control {
 public:
  using Control::Control;
  void AddButton(int id, std::u16string_view text, int image = I_IMAGENONE, bool dropDown = false) const;
  void AddSeparator() const;
  void EnableButton(int id, bool on) const { Send(TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(on, 0)); }
  bool ButtonEnabled(int id) const { return Send(TB_ISBUTTONENABLED, static_cast<WPARAM>(id)) != 0; }
  void SetImageList(HIMAGELIST images) const { Send(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)); }
  void AutoSize() const { Send(TB_AUTOSIZE); }
  int ButtonCount() const { return static_cast<int>(Send(TB_BUTTONCOUNT)); }
  // The parent's WM_NOTIFY for a drop-down arrow: the button's id and its rectangle in
  // screen coordinates (where the menu goes); True when it was one.
  bool IsDropDown(const NMHDR& header, int& id, RECT& screenRect) const;
};

// The colour and font picker panels of the system (ChooseColor, ChooseFont), owned by
// `owner`. True when the user chose; the value is changed only then.
bool PickColor(HWND owner, COLORREF& color);
bool PickFont(HWND owner, LOGFONTW& font, COLORREF& color);
// Draws a colour swatch (an owner-drawn button of a colour setting): the colour inside
// a frame, greyed when the button is disabled.
void DrawColorSwatch(const DRAWITEMSTRUCT& item, COLORREF color);

}  // namespace vr::ui
