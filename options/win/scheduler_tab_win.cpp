#include "options/win/scheduler_tab_win.hpp"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "options/win/scheduler_tab_ids.h"
#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"
#include "tasks/win/new_task_wizard_win.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;
using C = SchedulerCommand;

bool WinTaskDialogs::NewTask(tasks::TTaskScheduler& scheduler, tasks::TTaskItem*& task) {
  return tasks::win::NewTask(owner_, scheduler, task);
}

namespace {

const wchar_t kSelfProp[] = L"VantorelSchedulerTab";

struct ToolButton {
  int id;
  const wchar_t* text;
  BYTE style;
};
int CommandId(C c) { return IDM_SCH_COMMAND_FIRST + static_cast<int>(c); }

std::u16string Text(HWND w) {
  int n = GetWindowTextLengthW(w);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(w, s.data(), n + 1);
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return U(s);
}

// The input box of the folder commands.
struct InputBox {
  std::u16string caption, prompt, value;
  bool ok = false;
  static INT_PTR CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<InputBox*>(GetWindowLongPtrW(wnd, DWLP_USER));
    if (msg == WM_INITDIALOG) {
      self = reinterpret_cast<InputBox*>(lp);
      SetWindowLongPtrW(wnd, DWLP_USER, lp);
      SetWindowTextW(wnd, W(self->caption).c_str());
      SetDlgItemTextW(wnd, IDC_SCH_INPUT_PROMPT, W(self->prompt).c_str());
      SetDlgItemTextW(wnd, IDC_SCH_INPUT_TEXT, W(self->value).c_str());
      SendDlgItemMessageW(wnd, IDC_SCH_INPUT_TEXT, EM_SETSEL, 0, -1);
      return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
      if (LOWORD(wp) == IDOK) {
        self->value = Text(GetDlgItem(wnd, IDC_SCH_INPUT_TEXT));
        self->ok = true;
      }
      EndDialog(wnd, LOWORD(wp));
      return TRUE;
    }
    return FALSE;
  }
};

class SchedulerTabWindow : public SchedulerTabView, public SchedulerTabPlatform {
 public:
  SchedulerTabWindow(tasks::TTaskScheduler& scheduler, TaskDialogsPort& dialogs)
      : tab_(scheduler, *this, *this, dialogs) {}

  static INT_PTR CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<SchedulerTabWindow*>(GetPropW(wnd, kSelfProp));
    if (msg == WM_INITDIALOG) {
      self = reinterpret_cast<SchedulerTabWindow*>(lp);
      SetPropW(wnd, kSelfProp, self);
      self->wnd_ = wnd;
      self->OnInit();
      return FALSE;
    }
    if (!self) return FALSE;
    switch (msg) {
      case WM_SIZE: self->Layout(); return TRUE;
      case WM_COMMAND:
        if (lp == 0 || reinterpret_cast<HWND>(lp) == self->toolbar_) {
          self->OnCommand(LOWORD(wp));
          return TRUE;
        }
        return FALSE;
      case WM_NOTIFY: {
        LRESULT r = self->OnNotify(reinterpret_cast<NMHDR*>(lp));
        SetWindowLongPtrW(wnd, DWLP_MSGRESULT, r);
        return TRUE;
      }
      case WM_SETCURSOR:
        if (self->busy_) {
          SetCursor(LoadCursorW(nullptr, IDC_WAIT));
          SetWindowLongPtrW(wnd, DWLP_MSGRESULT, TRUE);
          return TRUE;
        }
        return FALSE;
      case WM_NCDESTROY:
        // The last message: the state goes with the window, never before it.
        RemovePropW(wnd, kSelfProp);
        if (self->destroyed_) *self->destroyed_ = true;
        delete self;
        return FALSE;
    }
    return FALSE;
  }

  SchedulerTab& Tab() { return tab_; }

  // ---- SchedulerTabView ----
  void ShowRows(const std::vector<TaskRow>& rows) override {
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list_);
    for (size_t i = 0; i < rows.size(); ++i) InsertRow(static_cast<int>(i), rows[i]);
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
    UpdateToolbar();
  }
  void ShowRow(int index, const TaskRow& row) override {
    SetRowTexts(index, row);
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    item.iImage = row.image;
    ListView_SetItem(list_, &item);
  }
  void RemoveRow(int index) override {
    ListView_DeleteItem(list_, index);
    UpdateToolbar();
  }
  std::vector<int> SelectedRows() override {
    std::vector<int> r;
    for (int i = ListView_GetNextItem(list_, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(list_, i, LVNI_SELECTED))
      r.push_back(i);
    return r;
  }
  void ShowSortArrow(int column, bool ascending) override {
    HWND header = ListView_GetHeader(list_);
    for (int c = 0; c < kTaskColumns; ++c) {
      HDITEMW h{};
      h.mask = HDI_FORMAT;
      Header_GetItem(header, c, &h);
      h.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
      if (c == column) h.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
      Header_SetItem(header, c, &h);
    }
  }
  void ShowTarget(const std::u16string& text) override { SetWindowTextW(target_, W(text).c_str()); }
  void ShowFolders(const FolderNode& root, const std::u16string& selectedPath) override {
    filling_ = true;
    TreeView_DeleteAllItems(tree_);
    paths_.clear();
    HTREEITEM selected = nullptr;
    InsertFolder(root, TVI_ROOT, selectedPath, selected);
    if (selected) {
      TreeView_SelectItem(tree_, selected);
      TreeView_EnsureVisible(tree_, selected);
    }
    filling_ = false;
    UpdateToolbar();
  }
  void ShowTree(bool visible) override {
    ShowWindow(tree_, visible ? SW_SHOW : SW_HIDE);
    Layout();
  }
  void ShowListStyle(TaskListStyle style) override {
    static const DWORD views[] = {LV_VIEW_ICON, LV_VIEW_SMALLICON, LV_VIEW_LIST, LV_VIEW_DETAILS};
    ListView_SetView(list_, views[static_cast<int>(style)]);
    SetSystemImageLists();
  }
  void SetBusy(bool busy) override {
    busy_ = busy;
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
  }
  bool AskYesNo(const std::u16string& text) override {
    return MessageBoxW(wnd_, W(text).c_str(), L"Warning", MB_YESNO | MB_ICONWARNING) == IDYES;
  }
  std::optional<std::u16string> AskText(const std::u16string& caption, const std::u16string& prompt,
                                        const std::u16string& value) override {
    InputBox box{caption, prompt, value};
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCHEDULER_INPUT), wnd_, &InputBox::Proc,
                    reinterpret_cast<LPARAM>(&box));
    if (!box.ok) return std::nullopt;
    return box.value;
  }
  void ShowError(const std::u16string& text) override {
    MessageBoxW(wnd_, W(text).c_str(), L"Error", MB_OK | MB_ICONERROR);
  }
  void ShowWarning(const std::u16string& text, const std::u16string& caption) override {
    MessageBoxW(wnd_, W(text).c_str(), W(caption).c_str(), MB_OK | MB_ICONWARNING);
  }
  void ShowException(const vr::Exception& e) override {
    MessageBoxW(wnd_, W(e.Message()).c_str(), L"Vantorel", MB_OK | MB_ICONERROR);
  }

  // ---- SchedulerTabPlatform ----
  std::u16string ExpandEnvironment(const std::u16string& text) override {
    wchar_t buf[261];
    DWORD n = ExpandEnvironmentStringsW(W(text).c_str(), buf, 261);
    if (n == 0 || n > 261) return text.substr(0, 260);
    return U(std::wstring_view(buf, n - 1));
  }
  std::optional<int> FileIconIndex(const std::u16string& path) override {
    DWORD attributes = GetFileAttributesW(W(path).c_str());
    if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return std::nullopt;
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(W(path).c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                        SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES))
      return std::nullopt;
    return info.iIcon;
  }
  std::optional<std::u16string> BrowseComputer(const std::u16string& text) override {
    PIDLIST_ABSOLUTE network = nullptr;
    SHGetSpecialFolderLocation(wnd_, CSIDL_NETWORK, &network);
    wchar_t name[260] = L"";
    std::wstring title = W(text);
    BROWSEINFOW bi{};
    bi.hwndOwner = wnd_;
    bi.pidlRoot = network;
    bi.pszDisplayName = name;
    bi.lpszTitle = title.c_str();
    bi.ulFlags = BIF_BROWSEFORCOMPUTER;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
    if (network) CoTaskMemFree(network);
    if (!chosen) return std::nullopt;
    CoTaskMemFree(chosen);
    return U(name);
  }
  std::optional<std::u16string> OpenSchedulerConsole() override {
    auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(wnd_, L"open", L"taskschd.msc", nullptr, nullptr, SW_SHOWNORMAL));
    if (r > 32) return std::nullopt;
    return vr::win::SystemErrorMessage(GetLastError());
  }
  std::u16string ExecutablePath() override {
    std::wstring buf(32768, L'\0');
    buf.resize(GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size())));
    return U(buf);
  }

 private:
  void OnInit() {
    target_ = GetDlgItem(wnd_, IDC_SCH_TARGET);
    toolbar_ = GetDlgItem(wnd_, IDC_SCH_TOOLBAR);
    tree_ = GetDlgItem(wnd_, IDC_SCH_TREE);
    list_ = GetDlgItem(wnd_, IDC_SCH_LIST);
    status_ = GetDlgItem(wnd_, IDC_SCH_STATUS);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
    for (int c = 0; c < kTaskColumns; ++c) {
      RECT r{0, 0, kTaskColumnWidths[static_cast<size_t>(c)], 0};
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      col.pszText = const_cast<wchar_t*>(reinterpret_cast<const wchar_t*>(kTaskColumnCaptions[static_cast<size_t>(c)]));
      col.cx = Scale(r.right);
      col.iSubItem = c;
      ListView_InsertColumn(list_, c, &col);
    }
    SetSystemImageLists();
    BuildToolbar();
    SetWindowTextW(status_, W(Utf8ToUtf16(scheduler_text::kListHint)).c_str());
    FitToParent();
    tab_.Init();
  }

  int Scale(int pixels96) const { return MulDiv(pixels96, static_cast<int>(GetDpiForWindow(wnd_)), 96); }

  void FitToParent() {
    RECT r;
    GetClientRect(GetParent(wnd_), &r);
    SetWindowPos(wnd_, nullptr, 0, 0, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
  }

  // The system image list (as for "C:\") behind the task icons.
  void SetSystemImageLists() {
    SHFILEINFOW info{};
    auto small = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    auto large = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_LARGEICON));
    if (small) ListView_SetImageList(list_, small, LVSIL_SMALL);
    if (large) ListView_SetImageList(list_, large, LVSIL_NORMAL);
  }

  void BuildToolbar() {
    SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    SendMessageW(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    const ToolButton buttons[] = {
        {CommandId(C::acTreeView), L"Tree View", BTNS_BUTTON},
        {CommandId(C::acNew), L"New Task", BTNS_BUTTON},
        {CommandId(C::acRun), L"Run", BTNS_BUTTON},
        {CommandId(C::acDelete), L"Delete", BTNS_BUTTON},
        {CommandId(C::acPropertiesNew), L"Properties", BTNS_BUTTON},
        {CommandId(C::acRefresh), L"Refresh", BTNS_BUTTON},
        {CommandId(C::acTarget), L"Target", BTNS_DROPDOWN},
        {IDM_SCH_XML, L"XML", BTNS_WHOLEDROPDOWN},
        {CommandId(C::acSchedulerWindows), L"Advanced Task", BTNS_BUTTON},
    };
    std::vector<TBBUTTON> tb;
    for (const auto& b : buttons) {
      TBBUTTON t{};
      t.iBitmap = I_IMAGENONE;
      t.idCommand = b.id;
      t.fsState = TBSTATE_ENABLED;
      t.fsStyle = static_cast<BYTE>(b.style | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
      t.iString = reinterpret_cast<INT_PTR>(b.text);
      tb.push_back(t);
    }
    SendMessageW(toolbar_, TB_ADDBUTTONSW, tb.size(), reinterpret_cast<LPARAM>(tb.data()));
    SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
  }

  void Layout() {
    RECT c;
    GetClientRect(wnd_, &c);
    RECT units{0, 0, 4, 14};
    MapDialogRect(wnd_, &units);
    const int targetH = units.bottom, gap = units.right / 2;
    SIZE tbSize{};
    SendMessageW(toolbar_, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&tbSize));
    const int toolH = tbSize.cy > 0 ? tbSize.cy : targetH;
    RECT sr{0, 0, 0, 12};
    MapDialogRect(wnd_, &sr);
    const int statusH = sr.bottom;
    int y = 0;
    MoveWindow(target_, 0, y, c.right, targetH, TRUE);
    y += targetH + gap;
    MoveWindow(toolbar_, 0, y, c.right, toolH, TRUE);
    y += toolH + gap;
    const int bodyH = c.bottom - y - statusH - gap;
    int x = 0;
    if (IsWindowVisible(tree_)) {
      const int treeW = Scale(180);
      MoveWindow(tree_, 0, y, treeW, bodyH, TRUE);
      x = treeW + gap;
    }
    MoveWindow(list_, x, y, c.right - x, bodyH, TRUE);
    MoveWindow(status_, 0, c.bottom - statusH, c.right, statusH, TRUE);
  }

  void SetRowTexts(int index, const TaskRow& row) {
    for (int c = 0; c < kTaskColumns; ++c) {
      std::wstring t = W(row.texts[static_cast<size_t>(c)]);
      ListView_SetItemText(list_, index, c, t.data());
    }
  }
  void InsertRow(int index, const TaskRow& row) {
    std::wstring caption = W(row.texts[0]);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = caption.data();
    item.iImage = row.image;
    ListView_InsertItem(list_, &item);
    SetRowTexts(index, row);
  }

  void InsertFolder(const FolderNode& node, HTREEITEM parent, const std::u16string& selectedPath,
                    HTREEITEM& selected) {
    std::wstring text = W(node.name);
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = text.data();
    ins.item.lParam = static_cast<LPARAM>(paths_.size());
    paths_.push_back(node.path);
    HTREEITEM item = TreeView_InsertItem(tree_, &ins);
    if (node.path == selectedPath) selected = item;
    for (const auto& child : node.children) InsertFolder(child, item, selectedPath, selected);
    TreeView_Expand(tree_, item, TVE_EXPAND);
  }

  std::u16string PathOf(HTREEITEM item) {
    TVITEMW t{};
    t.mask = TVIF_PARAM;
    t.hItem = item;
    if (!item || !TreeView_GetItem(tree_, &t)) return {};
    size_t i = static_cast<size_t>(t.lParam);
    return i < paths_.size() ? paths_[i] : std::u16string();
  }

  void UpdateToolbar() {
    for (int i = 0; i < kSchedulerCommandCount; ++i) {
      auto c = static_cast<C>(i);
      auto s = tab_.State(c);
      SendMessageW(toolbar_, TB_ENABLEBUTTON, CommandId(c), MAKELPARAM(s.enabled, 0));
    }
    SendMessageW(toolbar_, TB_ENABLEBUTTON, IDM_SCH_XML, MAKELPARAM(tab_.State(C::acImportXml).enabled ||
                                                                        tab_.State(C::acViewXml).enabled, 0));
  }

  void Popup(SchedulerMenu which, POINT at) {
    HMENU menu = CreatePopupMenu();
    for (const auto& entry : MenuOf(which)) {
      if (!entry) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      auto s = tab_.State(*entry);
      UINT flags = MF_STRING | (s.enabled ? 0 : MF_GRAYED) | (s.checked ? MF_CHECKED : 0);
      AppendMenuW(menu, flags, CommandId(*entry), reinterpret_cast<const wchar_t*>(CommandText(*entry).caption));
    }
    int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, wnd_, nullptr);
    DestroyMenu(menu);
    if (chosen) OnCommand(chosen);
  }

  void OnCommand(int id) {
    if (id == IDM_SCH_XML) {
      DropDown(IDM_SCH_XML);
      return;
    }
    int c = id - IDM_SCH_COMMAND_FIRST;
    if (c < 0 || c >= kSchedulerCommandCount) return;
    tab_.Execute(static_cast<C>(c));
    UpdateToolbar();
  }

  void DropDown(int buttonId) {
    RECT r;
    SendMessageW(toolbar_, TB_GETRECT, buttonId, reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(toolbar_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    Popup(buttonId == IDM_SCH_XML ? SchedulerMenu::Xml : SchedulerMenu::TargetPC, POINT{r.left, r.bottom});
  }

  LRESULT OnNotify(NMHDR* n) {
    if (n->hwndFrom == toolbar_ && n->code == TBN_DROPDOWN) {
      DropDown(reinterpret_cast<NMTOOLBARW*>(n)->iItem);
      return TBDDRET_DEFAULT;
    }
    if (n->hwndFrom == list_) {
      switch (n->code) {
        case LVN_COLUMNCLICK: tab_.ColumnClick(reinterpret_cast<NMLISTVIEW*>(n)->iSubItem); break;
        case LVN_ITEMCHANGED: UpdateToolbar(); break;
        case NM_DBLCLK:
          if (ListView_GetSelectedCount(list_) > 0) tab_.DoubleClick();
          UpdateToolbar();
          break;
        case NM_RCLICK: {
          UpdateToolbar();
          POINT p;
          GetCursorPos(&p);
          Popup(tab_.ContextMenu(), p);
          break;
        }
      }
      return 0;
    }
    if (n->hwndFrom == tree_) {
      switch (n->code) {
        case TVN_SELCHANGEDW:
          if (!filling_) {
            tab_.SelectFolder(PathOf(reinterpret_cast<NMTREEVIEWW*>(n)->itemNew.hItem));
            UpdateToolbar();
          }
          break;
        case NM_RCLICK: {
          // The node under the mouse is selected first.
          POINT p;
          GetCursorPos(&p);
          TVHITTESTINFO hit{};
          hit.pt = p;
          ScreenToClient(tree_, &hit.pt);
          if (HTREEITEM item = TreeView_HitTest(tree_, &hit)) TreeView_SelectItem(tree_, item);
          Popup(SchedulerMenu::TreePopup, p);
          return 1;
        }
      }
    }
    return 0;
  }

  SchedulerTab tab_;
  HWND wnd_ = nullptr, target_ = nullptr, toolbar_ = nullptr, tree_ = nullptr, list_ = nullptr, status_ = nullptr;
  std::vector<std::u16string> paths_;  // tree item data: index into this
  bool filling_ = false;
  bool busy_ = false;

 public:
  bool* destroyed_ = nullptr;  // set when the window (and this object) is gone
};

}  // namespace

HWND CreateSchedulerTab(HWND parentSheet, tasks::TTaskScheduler& scheduler, TaskDialogsPort& dialogs) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  auto* window = new SchedulerTabWindow(scheduler, dialogs);
  bool destroyed = false;
  window->destroyed_ = &destroyed;
  HWND wnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SCHEDULER_TAB), parentSheet,
                                &SchedulerTabWindow::Proc, reinterpret_cast<LPARAM>(window));
  if (!wnd) {
    if (!destroyed) delete window;
    return nullptr;
  }
  window->destroyed_ = nullptr;
  ShowWindow(wnd, SW_SHOW);
  return wnd;
}

SchedulerTab* SchedulerTabOf(HWND tab) {
  auto* self = static_cast<SchedulerTabWindow*>(GetPropW(tab, kSelfProp));
  return self ? &self->Tab() : nullptr;
}

}  // namespace vr::options::win
