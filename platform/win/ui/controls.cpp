/*
 * Wraps the Windows common controls: the methods turn their arguments into window messages and the
 * answers into plain values, converting text with W and U on the way. The contents stay in the
 * controls themselves. Cell editing in the grid takes several steps: HandleNotify turns a double
 * click into BeginEdit, which lays a subclassed edit box over the cell, and FinishCellEdit writes
 * the text back and notifies the grid's parent. The end of the file holds the colour and font
 * dialogs and the drawing of a colour swatch.
 */
#include "platform/win/ui/controls.hpp"

#include <cmath>
#include <cwctype>

#include <commdlg.h>

#include "platform/win/ui/links.hpp"
#include "platform/win/wstr.hpp"

namespace vr::ui {

using vr::win::U;
using vr::win::W;

void LoadCommonControls() {
  // The static initialiser registers the window classes on the first call only; later calls cost
  // nothing.
  static const bool done = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES |
                                             ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)done;
}

// ---- Control, Edit, RadioGroup ------------------------------------------------------------

void Control::SetText(std::u16string_view text) const { SetWindowTextW(h_, W(text).c_str()); }

std::u16string Control::Text() const {
  // The reported length can be larger than the real one, so the string is cut to the count
  // GetWindowTextW returns. The extra unit is for its terminating zero.
  const int n = GetWindowTextLengthW(h_);
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  t.resize(static_cast<size_t>(GetWindowTextW(h_, t.data(), n + 1)));
  return U(t);
}

void Edit::CaretToEnd() const {
  const LRESULT n = Send(WM_GETTEXTLENGTH);
  // Equal start and end place the caret without selecting anything.
  Send(EM_SETSEL, static_cast<WPARAM>(n), n);
}

// The result is an offset into the group, so the buttons need consecutive ids in display order:
// with ids 101 to 103 and 102 checked it is 1. No checked button gives -1.
int RadioGroup::Selected() const {
  for (int id = first_; id <= last_; ++id)
    if (IsDlgButtonChecked(parent_, id) == BST_CHECKED) return id - first_;
  return -1;
}

// ---- Combo and list boxes --------------------------------------------------------------------

int ComboBox::Add(std::u16string_view text) const {
  const std::wstring t = W(text);
  return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str())));
}

std::u16string ComboBox::ItemText(int index) const {
  const LRESULT n = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  // CB_ERR is negative: a bad index gives an empty text instead of a huge allocation.
  if (n < 0) return {};
  // CB_GETLBTEXT also writes a terminating zero, which the resize below removes.
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(n));
  return U(t);
}

int ListBox::Add(std::u16string_view text) const {
  const std::wstring t = W(text);
  return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str())));
}

std::u16string ListBox::ItemText(int index) const {
  const LRESULT n = Send(LB_GETTEXTLEN, static_cast<WPARAM>(index));
  // LB_ERR, for an index outside the list, is negative too.
  if (n < 0) return {};
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(n));
  return U(t);
}

// ---- List view ---------------------------------------------------------------------------------

int ListView::InsertColumn(int index, std::u16string_view caption, int width, int format) const {
  std::wstring t = W(caption);
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  c.fmt = format;
  c.pszText = t.data();
  c.cx = width;
  return static_cast<int>(Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c)));
}

int ListView::ColumnCount() const {
  HWND header = reinterpret_cast<HWND>(Send(LVM_GETHEADER));
  // A list view without a header control has no columns to count.
  return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

int ListView::InsertItem(int index, std::u16string_view text, int image, LPARAM data) const {
  std::wstring t = W(text);
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  it.iItem = index;
  it.pszText = t.data();
  it.iImage = image;
  it.lParam = data;
  return static_cast<int>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}

void ListView::SetItemText(int item, int column, std::u16string_view text) const {
  std::wstring t = W(text);
  LVITEMW it{};
  it.iSubItem = column;
  it.pszText = t.data();
  Send(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

std::u16string ListView::ItemText(int item, int column) const {
  // The buffer bounds the result: at most 1023 characters come back, and longer text is cut.
  // SortByColumn compares these same cut texts.
  std::wstring buf(1024, L'\0');
  LVITEMW it{};
  it.iSubItem = column;
  it.pszText = buf.data();
  it.cchTextMax = static_cast<int>(buf.size());
  const LRESULT n = Send(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
  buf.resize(static_cast<size_t>(n));
  return U(buf);
}

void ListView::Select(int item) const {
  LVITEMW it{};
  // Only the bits in stateMask change, and only for this item, so in a multiple selection list the
  // other selected items stay selected.
  it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  it.state = LVIS_SELECTED | LVIS_FOCUSED;
  Send(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
  Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE);
}

bool ListView::Checked(int item) const {
  // The check box is a state image whose index sits from bit 12 up: 1 is unchecked, 2 is checked.
  // A checked item gives 0x2000 >> 12 = 2, less 1 is 1; an item with no box gives -1 and counts as
  // unchecked.
  return ((Send(LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK) >> 12) - 1) == 1;
}

void ListView::SetChecked(int item, bool on) const {
  LVITEMW it{};
  it.stateMask = LVIS_STATEIMAGEMASK;
  // The same state image numbers that Checked reads.
  it.state = INDEXTOSTATEIMAGEMASK(on ? 2 : 1);
  Send(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

int ListView::Image(int item) const {
  LVITEMW it{};
  it.mask = LVIF_IMAGE;
  it.iItem = item;
  // If the item does not exist, the zeroed structure is left as it is and the result is 0.
  Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return it.iImage;
}

LPARAM ListView::Data(int item) const {
  LVITEMW it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return it.lParam;
}

void ListView::SetColors(COLORREF text, COLORREF back) const {
  Send(LVM_SETTEXTCOLOR, 0, text);
  Send(LVM_SETBKCOLOR, 0, back);
  // The list view paints the cells behind their text with a colour of its own, so it has to follow
  // the background.
  Send(LVM_SETTEXTBKCOLOR, 0, back);
}

int CompareCells(std::u16string_view a, std::u16string_view b) {
  auto number = [](std::u16string_view s, double& v) {
    std::wstring w = W(s);
    wchar_t* end = nullptr;
    v = wcstod(w.c_str(), &end);
    return end != w.c_str();
  };
  double x = 0, y = 0;
  // Numbers order by value, so "9" comes before "10", which plain text order would reverse. wcstod
  // reads a leading number, so "12 km" counts as 12. An empty cell has no number, and equal
  // numbers are settled by the text comparison below.
  if (number(a, x) && number(b, y) && x != y) return x < y ? -1 : 1;
  const std::wstring wa = W(a), wb = W(b);
  // CompareStringW answers 1, 2 or 3; taking away CSTR_EQUAL (2) gives the -1, 0 or 1 a sort
  // callback returns.
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                        static_cast<int>(wb.size())) -
         CSTR_EQUAL;
}

void ListView::SortByColumn(int column, bool ascending) const {
  struct Context {
    const ListView* view;
    int column;
    bool ascending;
  } ctx{this, column, ascending};
  // LVM_SORTITEMSEX hands the callback item indexes, where LVM_SORTITEMS would hand it the items'
  // data; ItemText depends on this. The sort ends before the message returns, so the context can
  // live on the stack.
  Send(LVM_SORTITEMSEX, reinterpret_cast<WPARAM>(&ctx),
       reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM p) -> int {
         const auto* c = reinterpret_cast<const Context*>(p);
         const int r = CompareCells(c->view->ItemText(static_cast<int>(a), c->column),
                                    c->view->ItemText(static_cast<int>(b), c->column));
         return c->ascending ? r : -r;
       }));
  HWND header = reinterpret_cast<HWND>(Send(LVM_GETHEADER));
  const int columns = ColumnCount();
  for (int i = 0; i < columns; ++i) {
    HDITEMW hd{};
    hd.mask = HDI_FORMAT;
    // The format is read first so that the column's other bits, such as its alignment, survive
    // when the arrow changes.
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
    // Clearing both arrows on each column removes the one left by an earlier sort.
    hd.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column) hd.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
  }
}

// ---- String grid -------------------------------------------------------------------------------

namespace {

constexpr wchar_t kCellProp[] = L"VrGridCell";
constexpr wchar_t kOldProcProp[] = L"VrGridEditProc";

// The cell edit box: the grid's item and column are kept in the box's own property
// (item in the high word, column in the low word), so the wrapper stays stateless.
void FinishCellEdit(HWND edit, bool commit) {
  // The property also marks an edit as unfinished. Once it is gone, a second call, such as the one
  // from WM_KILLFOCUS after Return, does nothing.
  if (!GetPropW(edit, kCellProp)) return;
  const auto cell = reinterpret_cast<uintptr_t>(GetPropW(edit, kCellProp)) - 1;
  // Removed before the parent is notified, because a handler that moves the focus would bring
  // control back here.
  RemovePropW(edit, kCellProp);
  HWND grid = GetParent(edit);
  if (commit) {
    const int item = static_cast<int>(cell >> 16), column = static_cast<int>(cell & 0xFFFF);
    const int n = GetWindowTextLengthW(edit);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), n + 1)));
    // The cell is changed before the notification goes out, so the parent finds the new text in
    // the grid. Its answer is not used and cannot reject the edit.
    ListView(grid).SetItemText(item, column, U(text));
    NMLVDISPINFOW info{};
    info.hdr.hwndFrom = grid;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(grid));
    info.hdr.code = LVN_ENDLABELEDITW;
    info.item.iItem = item;
    info.item.iSubItem = column;
    info.item.pszText = text.data();
    SendMessageW(GetParent(grid), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  }
  // Posted rather than sent: this runs inside the box's own message handling, and the box must
  // outlive the current message.
  PostMessageW(edit, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK CellEditProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
  // Read before the switch, since WM_NCDESTROY removes the property and the old procedure is still
  // called at the end.
  auto old = reinterpret_cast<WNDPROC>(GetPropW(edit, kOldProcProp));
  switch (msg) {
    case WM_GETDLGCODE:
      // Without this a dialog would take Return and Escape for its default and cancel buttons.
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_ESCAPE) {
        FinishCellEdit(edit, wp == VK_RETURN);
        return 0;
      }
      break;
    case WM_KILLFOCUS:
      // Leaving the box keeps the text; only Escape drops it.
      FinishCellEdit(edit, true);
      break;
    case WM_CLOSE:
      DestroyWindow(edit);
      return 0;
    case WM_NCDESTROY:
      // This is the box's last message, so the original procedure is put back and the property
      // released here.
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      RemovePropW(edit, kOldProcProp);
      break;
  }
  return CallWindowProcW(old, edit, msg, wp, lp);
}

}  // namespace

void StringGrid::BeginEdit(int item, int column) const {
  if (item < 0 || column < 0 || item >= Count() || column >= ColumnCount()) return;
  RECT r{};
  // LVM_GETSUBITEMRECT takes its input through the rectangle: the column in top and the wanted
  // part in left. Both are overwritten by the answer.
  r.top = column;
  r.left = LVIR_LABEL;
  if (!Send(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r))) return;
  if (column == 0) {  // the first column's rectangle spans the row: only its own width
    r.right = r.left + static_cast<LONG>(Send(LVM_GETCOLUMNWIDTH, 0));
  }
  HWND edit = CreateWindowExW(0, L"EDIT", W(ItemText(item, column)).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, h_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!edit) return;
  SendMessageW(edit, WM_SETFONT, Send(WM_GETFONT), FALSE);
  // Item 3, column 2 is stored as (3 << 16 | 2) + 1 = 196611. The added 1 keeps cell (0, 0) from
  // being stored as null, which FinishCellEdit reads as no edit. The column must fit in 16 bits.
  SetPropW(edit, kCellProp, reinterpret_cast<HANDLE>((static_cast<uintptr_t>(item) << 16 | column) + 1));
  SetPropW(edit, kOldProcProp,
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CellEditProc))));
  // Selects the whole text, so typing replaces it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
}

bool StringGrid::HandleNotify(const NMHDR& header) const {
  if (header.hwndFrom != h_ || header.code != NM_DBLCLK) return false;
  const auto& act = reinterpret_cast<const NMITEMACTIVATE&>(header);
  LVHITTESTINFO hit{};
  hit.pt = act.ptAction;
  Send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // A double click outside the items gives -1 and starts no edit, but the notification still
  // counts as handled.
  if (hit.iItem >= 0) BeginEdit(hit.iItem, hit.iSubItem);
  return true;
}

// ---- Tree view ---------------------------------------------------------------------------------

HTREEITEM TreeView::Add(HTREEITEM parent, std::u16string_view text, LPARAM data, int image) const {
  std::wstring t = W(text);
  TVINSERTSTRUCTW ins{};
  // A null parent adds a top level item.
  ins.hParent = parent ? parent : TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  // A negative image leaves both image fields out of the mask, so their values are ignored.
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | (image >= 0 ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
  ins.item.pszText = t.data();
  ins.item.lParam = data;
  // The same picture for both states, so the icon does not change on selection.
  ins.item.iImage = ins.item.iSelectedImage = image;
  return reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

LPARAM TreeView::Data(HTREEITEM item) const {
  TVITEMW it{};
  it.mask = TVIF_PARAM;
  it.hItem = item;
  Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return it.lParam;
}

std::u16string TreeView::ItemText(HTREEITEM item) const {
  std::wstring buf(1024, L'\0');
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf.data();
  it.cchTextMax = static_cast<int>(buf.size());
  Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  // TVM_GETITEMW reports only success, not a length, so the text ends at its first zero. A failed
  // call leaves the buffer zeroed and gives an empty text.
  buf.resize(wcslen(buf.c_str()));
  return U(buf);
}

// ---- Tab ---------------------------------------------------------------------------------------

int Tab::Add(std::u16string_view caption, int image) const {
  std::wstring t = W(caption);
  TCITEMW it{};
  it.mask = TCIF_TEXT | (image >= 0 ? TCIF_IMAGE : 0);
  it.pszText = t.data();
  it.iImage = image;
  // Inserting at the current count puts the new tab last.
  return static_cast<int>(Send(TCM_INSERTITEMW, static_cast<WPARAM>(Count()), reinterpret_cast<LPARAM>(&it)));
}

RECT Tab::PageRect() const {
  RECT r{};
  GetWindowRect(h_, &r);
  // A RECT is mapped as two points. The result is in the coordinates of the tab's parent, so the
  // sheets placed with it must be children of that same parent.
  MapWindowPoints(nullptr, GetParent(h_), reinterpret_cast<POINT*>(&r), 2);
  // FALSE turns the control's window rectangle into the area left below or beside the tabs.
  Send(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  return r;
}

void Tab::ShowSheet(const std::vector<HWND>& sheets) const {
  const RECT r = PageRect();
  const int selected = Selected();
  for (size_t i = 0; i < sheets.size(); ++i) {
    // A null entry keeps the positions in step with the tabs: sheet i belongs to tab i.
    if (!sheets[i]) continue;
    const bool show = static_cast<int>(i) == selected;
    // The hidden sheets are moved as well, so they already have the right size when their tab is
    // chosen. With no tab selected, all are hidden.
    SetWindowPos(sheets[i], show ? HWND_TOP : nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW | SWP_NOZORDER) | SWP_NOACTIVATE);
  }
}

// ---- Date and time picker ----------------------------------------------------------------------

void DateTimePicker::SetFormat(std::u16string_view format) const {
  const std::wstring f = W(format);
  Send(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(f.c_str()));
}

namespace {
// FILETIME counts 100 ns from 1 January 1601, 109205 days before 30 December 1899.
constexpr double kDaysBefore1899 = 109205.0;
// 86400 seconds of 10,000,000 ticks.
constexpr double kTicksPerDay = 864000000000.0;
}  // namespace

bool DateTimePicker::GetDateTime(double& value) const {
  SYSTEMTIME st{};
  if (!Get(st)) return false;
  FILETIME ft{};
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  const ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
  // The value counts days from 30 December 1899 with the time as the fraction: noon on 1 January
  // 1900 is 2.5.
  value = static_cast<double>(u.QuadPart) / kTicksPerDay - kDaysBefore1899;
  return true;
}

void DateTimePicker::SetDateTime(double value) const {
  ULARGE_INTEGER u{};
  // Rounded to whole milliseconds (10000 ticks). A double seldom holds a time of day exactly, and
  // FileTimeToSystemTime cuts off the remainder, so noon could otherwise show as 11:59:59.999.
  u.QuadPart = static_cast<ULONGLONG>(std::llround((value + kDaysBefore1899) * kTicksPerDay / 10000.0)) * 10000ULL;
  FILETIME ft{u.LowPart, u.HighPart};
  SYSTEMTIME st{};
  if (FileTimeToSystemTime(&ft, &st)) Set(st);
}

// ---- Rich edit ---------------------------------------------------------------------------------

const wchar_t* RichEdit::ClassName() {
  static const wchar_t* cls = [] {
    // Loading the library registers the window class, so this must run before a rich edit is
    // created. The library is never released, as its windows need its code.
    if (LoadLibraryW(L"msftedit.dll")) return L"RICHEDIT50W";
    LoadLibraryW(L"riched20.dll");
    return L"RichEdit20W";
  }();
  return cls;
}

void RichEdit::EnableLinks(bool detectUrls) const {
  Send(EM_AUTOURLDETECT, detectUrls, 0);
  // Added to the events already asked for. Without ENM_LINK the control sends no EN_LINK and
  // HandleLinkNotify has nothing to act on.
  Send(EM_SETEVENTMASK, 0, Send(EM_GETEVENTMASK) | ENM_LINK);
}

bool RichEdit::LoadRtf(const std::string& rtf) const {
  struct Reader {
    const std::string* data;
    size_t pos = 0;
  } reader{&rtf};
  EDITSTREAM es{};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&reader);
  es.pfnCallback = [](DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) -> DWORD {
    auto* r = reinterpret_cast<Reader*>(cookie);
    // The control calls until it is given 0 bytes. With a 4096 byte buffer, 10000 bytes go out as
    // 4096, 4096, 1808 and then 0.
    const size_t n = std::min(static_cast<size_t>(size), r->data->size() - r->pos);
    memcpy(buffer, r->data->data() + r->pos, n);
    r->pos += n;
    *read = static_cast<LONG>(n);
    return 0;
  };
  // The whole text is read before this returns, so the reader on the stack lives long enough.
  Send(EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
  return es.dwError == 0;
}

void RichEdit::SetTextFormat(std::u16string_view face, int points, COLORREF color) const {
  CHARFORMAT2W cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_COLOR | CFM_SIZE | CFM_FACE;
  cf.crTextColor = color;
  // Heights are in twips, 20 to a point: 10 points are 200.
  cf.yHeight = points * 20;
  // The name is cut to 31 characters and a zero, the size of the field.
  lstrcpynW(cf.szFaceName, W(face).c_str(), LF_FACESIZE);
  Send(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
}

std::u16string RichEdit::TextRange(LONG start, LONG end) const {
  // A reversed range would turn into a huge size in the cast below.
  if (end < start) return {};
  std::wstring text(static_cast<size_t>(end - start) + 1, L'\0');
  TEXTRANGEW tr{{start, end}, text.data()};
  const LRESULT n = Send(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
  text.resize(static_cast<size_t>(n));
  return U(text);
}

void RichEdit::CaretToStart() const {
  Send(EM_SETSEL, 0, 0);
  Send(EM_SCROLLCARET);
}

bool RichEdit::HandleLinkNotify(const NMHDR& header) const {
  if (header.hwndFrom != h_ || header.code != EN_LINK) return false;
  const auto& link = reinterpret_cast<const ENLINK&>(header);
  // EN_LINK also comes for other mouse messages over a link. They are claimed as handled, but the
  // link opens only when the left button is released.
  if (link.msg != WM_LBUTTONUP) return true;
  std::u16string target = TextRange(link.chrg.cpMin, link.chrg.cpMax);
  // The control also detects web addresses without their scheme ("www.example.org").
  if (target.size() > 4 && (target[0] == u'w' || target[0] == u'W') && (target[1] == u'w' || target[1] == u'W') &&
      (target[2] == u'w' || target[2] == u'W') && target[3] == u'.')
    target = u"http://" + target;
  OpenLink(GetParent(h_), target);
  return true;
}

// ---- Toolbar -----------------------------------------------------------------------------------

void Toolbar::AddButton(int id, std::u16string_view text, int image, bool dropDown) const {
  // Tells the toolbar which TBBUTTON layout the program uses; it must come before the first button
  // is added.
  Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  // The other extended styles are kept. This one draws a separate arrow beside a drop-down button.
  if (dropDown) Send(TB_SETEXTENDEDSTYLE, 0, Send(TB_GETEXTENDEDSTYLE) | TBSTYLE_EX_DRAWDDARROWS);
  std::wstring t = W(text);
  t.push_back(L'\0');  // the string list ends with two zeros
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = id;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = static_cast<BYTE>(BTNS_AUTOSIZE | BTNS_SHOWTEXT | (dropDown ? BTNS_DROPDOWN : BTNS_BUTTON));
  // The toolbar keeps the text in its own list and returns its index, which stands in for a string
  // pointer here.
  b.iString = Send(TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(t.c_str()));
  Send(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
}

void Toolbar::AddSeparator() const {
  Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  TBBUTTON b{};
  b.fsStyle = BTNS_SEP;
  Send(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
}

bool Toolbar::IsDropDown(const NMHDR& header, int& id, RECT& screenRect) const {
  if (header.hwndFrom != h_ || header.code != TBN_DROPDOWN) return false;
  const auto& tb = reinterpret_cast<const NMTOOLBARW&>(header);
  id = tb.iItem;
  Send(TB_GETRECT, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&screenRect));
  // From toolbar to screen coordinates, the ones a popup menu is placed with.
  MapWindowPoints(h_, nullptr, reinterpret_cast<POINT*>(&screenRect), 2);
  return true;
}

// ---- Colour and font pickers -------------------------------------------------------------------

bool PickColor(HWND owner, COLORREF& color) {
  // Static, so the custom colours the user mixes are still there the next time the dialog opens.
  static COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  cc.rgbResult = color;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  // Cancelling leaves the caller's colour untouched.
  if (!ChooseColorW(&cc)) return false;
  color = cc.rgbResult;
  return true;
}

bool PickFont(HWND owner, LOGFONTW& font, COLORREF& color) {
  // The dialog writes into a copy, so the caller's font changes only on OK.
  LOGFONTW lf = font;
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = &lf;
  cf.rgbColors = color;
  cf.Flags = CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_SCREENFONTS;
  if (!ChooseFontW(&cf)) return false;
  font = lf;
  color = cf.rgbColors;
  return true;
}

void DrawColorSwatch(const DRAWITEMSTRUCT& item, COLORREF color) {
  RECT r = item.rcItem;
  DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | ((item.itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));
  // Leaves 4 pixels of the button face visible around the colour.
  InflateRect(&r, -4, -4);
  const bool disabled = item.itemState & ODS_DISABLED;
  HBRUSH b = CreateSolidBrush(disabled ? GetSysColor(COLOR_BTNFACE) : color);
  FillRect(item.hDC, &r, b);
  DeleteObject(b);
  FrameRect(item.hDC, &r, GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  if (item.itemState & ODS_FOCUS) {
    // The focus rectangle lies halfway between the swatch and the button's edge.
    InflateRect(&r, 2, 2);
    DrawFocusRect(item.hDC, &r);
  }
}

}  // namespace vr::ui
