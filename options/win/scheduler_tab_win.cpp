/*
 * Shows the task scheduler as a child dialog: target line, toolbar, folder tree, task list and
 * status line. The sheet turns clicks, menus and notifications into calls on tab_, which holds the
 * command logic and works back through the sheet's view and platform methods. Commands from
 * buttons and menus meet in Run, which refreshes the enabled buttons afterwards. running_ counts
 * the calls in progress, and filling_ and initializing_ change how notifications and errors are
 * handled while the sheet fills itself. A sheet made by CreateSchedulerSheet belongs to its window
 * and is freed with it.
 */
#include "options/win/scheduler_tab_win.hpp"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>

#include "options/win/scheduler_tab_ids.h"
#include "platform/win/ui/hints.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"
#include "tasks/win/new_task_wizard_win.hpp"
#include "tasks/win/props_dlg.hpp"
#include "tasks/win/task20_properties.hpp"
#include "tasks/win/xml_dlg.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;
using C = SchedulerCommand;

// A function set in editTaskProperties takes the place of the built-in dialog; EditTask20 and
// ShowTaskXml choose in the same way.
bool WinTaskDialogs::EditTaskProperties(tasks::TTaskItem& task) {
  return editTaskProperties ? editTaskProperties(task) : tasks::win::EditTaskProperties(task);
}

bool WinTaskDialogs::EditTask20(tasks::TTaskItem& task) {
  return editTask20 ? editTask20(task) : tasks::win::EditTask20(task);
}

// Has no replaceable function; the wizard gets owner_ as its parent window, so SetOwner has to
// come first.
bool WinTaskDialogs::NewTask(tasks::TTaskScheduler& scheduler, tasks::TTaskItem*& task) {
  return tasks::win::NewTask(owner_, scheduler, task);
}

bool WinTaskDialogs::ShowTaskXml(tasks::TTaskScheduler& scheduler, tasks::TTaskItem* task) {
  return showTaskXml ? showTaskXml(scheduler, task) : tasks::win::ShowTaskXml(scheduler, task);
}

namespace {

// Run does the reverse: command number 2 has id 3402, and 3402 - 3400 gives 2 again. The numbers
// must stay below 50, or a command would share the id of the XML button, 3450.
int CommandId(C c) { return IDM_SCH_COMMAND_FIRST + static_cast<int>(c); }

// The input box of the folder commands.
class InputBox : public vr::ui::Dialog {
 public:
  InputBox(std::u16string caption, std::u16string prompt, std::u16string text)
      : Dialog(IDD_SCHEDULER_INPUT), value(std::move(text)), caption_(std::move(caption)), prompt_(std::move(prompt)) {}
  std::u16string value;

 protected:
  bool OnInit() override {
    SetTitle(caption_);
    SetItemText(IDC_SCH_INPUT_PROMPT, prompt_);
    vr::ui::Edit edit(Item(IDC_SCH_INPUT_TEXT));
    edit.SetText(value);
    // Selects the whole text, so that typing replaces the suggested value.
    edit.Select(0, -1);
    return true;
  }
  void OnOK() override {
    // Read here, while the edit control still exists; the caller looks at value after the dialog
    // has ended. Without OK it keeps the text passed in.
    value = ItemText(IDC_SCH_INPUT_TEXT);
    End(IDOK);
  }

 private:
  std::u16string caption_, prompt_;
};

// Counts a running command for CanClose.
struct Running {
  int& n;
  // The destructor takes the count back on every way out, an exception included. Nested commands
  // simply count higher.
  explicit Running(int& count) : n(count) { ++n; }
  ~Running() { --n; }
};

}  // namespace

// The tab receives this sheet twice, as its view and as its platform. The controls do not exist
// yet at this point; OnInit attaches them.
SchedulerSheet::SchedulerSheet(tasks::TTaskScheduler& scheduler, TaskDialogsPort& dialogs)
    : Dialog(IDD_SCHEDULER_TAB), tab_(scheduler, *this, *this, dialogs) {}

SchedulerSheet::~SchedulerSheet() {
  // Covers a sheet that is freed while its window still stands, as when CreateSchedulerSheet fails
  // after Create.
  if (Handle()) DestroyWindow(Handle());
}

bool SchedulerSheet::Create(HWND parentSheet) {
  vr::ui::LoadCommonControls();
  if (!CreateModeless(parentSheet)) return false;
  RECT r;
  GetClientRect(parentSheet, &r);
  // Fills the parent's client area from the start; later size changes arrive through OnSize.
  SetWindowPos(Handle(), nullptr, 0, 0, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(Handle(), SW_SHOW);
  Layout();
  return true;
}

// The controls are attached and the columns, image lists and buttons made before InitSchedulerTab,
// because the tab shows its results through them.
bool SchedulerSheet::OnInit() {
  target_ = Item(IDC_SCH_TARGET);
  status_ = Item(IDC_SCH_STATUS);
  toolbar_.Attach(Item(IDC_SCH_TOOLBAR));
  tree_.Attach(Item(IDC_SCH_TREE));
  list_.Attach(Item(IDC_SCH_LIST));
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
  for (int c = 0; c < kTaskColumns; ++c)
    list_.InsertColumn(c, kTaskColumnCaptions[static_cast<size_t>(c)], Scale(kTaskColumnWidths[static_cast<size_t>(c)]));
  SetSystemImageLists();
  BuildToolbar();
  // The folder tree's and the task list's hints show in the program's balloon while the
  // mouse rests on them, as every hint does; the list's column header is part of the list.
  vr::ui::SetHint(tree_.Handle(), Utf8ToUtf16(scheduler_text::kTreeHint));
  vr::ui::SetHint(list_.Handle(), Utf8ToUtf16(scheduler_text::kListHint));
  if (HWND header = ListView_GetHeader(list_.Handle())) vr::ui::SetHint(header, Utf8ToUtf16(scheduler_text::kListHint));
  Layout();
  // The first fill counts as a running command too.
  Running running(running_);
  // The first fill runs while the options window is being built: a failure then (a
  // scheduler that cannot list its tasks) goes to the status line, not into a box that
  // would hold the window's creation.
  initializing_ = true;
  tab_.InitSchedulerTab();
  initializing_ = false;
  return false;
}

// The system image list (as for "C:\") behind the task icons; no icon handle is kept.
void SchedulerSheet::SetSystemImageLists() {
  // With SHGFI_SYSICONINDEX the return value is the system image list itself. The task rows' image
  // numbers are positions in that list, as FileIconIndex returns them, so the list control must
  // use the same one.
  SHFILEINFOW info{};
  auto small = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  auto large = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_LARGEICON));
  if (small) list_.SetImageList(small, LVSIL_SMALL);
  if (large) list_.SetImageList(large, LVSIL_NORMAL);
}

void SchedulerSheet::BuildToolbar() {
  toolbar_.Send(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
  // No image size, so the text buttons keep no empty space for a picture.
  toolbar_.Send(TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  toolbar_.AddButton(CommandId(C::acTreeView), u"Tree View");
  toolbar_.AddButton(CommandId(C::acNew), u"New Task");
  toolbar_.AddButton(CommandId(C::acRun), u"Run");
  toolbar_.AddButton(CommandId(C::acDelete), u"Delete");
  toolbar_.AddButton(CommandId(C::acPropertiesNew), u"Properties");
  toolbar_.AddButton(CommandId(C::acRefresh), u"Refresh");
  // The last argument gives the button a drop-down arrow: a click on the text runs the command,
  // the arrow opens the menu.
  toolbar_.AddButton(CommandId(C::acTarget), u"Target", I_IMAGENONE, true);
  toolbar_.AddButton(IDM_SCH_XML, u"XML", I_IMAGENONE, true);
  toolbar_.AddButton(CommandId(C::acSchedulerWindows), u"Advanced Task");
  // "XML" is a menu only: the whole button drops it down.
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STYLE;
  // The present style is read first, so that only the drop-down kind changes and the other style
  // bits survive.
  toolbar_.Send(TB_GETBUTTONINFOW, IDM_SCH_XML, reinterpret_cast<LPARAM>(&info));
  info.fsStyle = static_cast<BYTE>((info.fsStyle & ~BTNS_DROPDOWN) | BTNS_WHOLEDROPDOWN);
  toolbar_.Send(TB_SETBUTTONINFOW, IDM_SCH_XML, reinterpret_cast<LPARAM>(&info));
  toolbar_.AutoSize();
  // The buttons' hints show in the program's balloon, as every hint does: the long part of
  // the command's hint.
  vr::ui::SetHintSource(toolbar_.Handle(), [this](POINT at) -> std::u16string {
    const int index = static_cast<int>(toolbar_.Send(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
    // A negative index means the mouse is over no button, which gives an empty hint.
    TBBUTTON button{};
    if (index < 0 || !toolbar_.Send(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)))
      return u"";
    const int c = button.idCommand - IDM_SCH_COMMAND_FIRST;
    // The XML button is no command itself and borrows the hint of acImportXml. An id outside the
    // command range has no hint.
    const std::u16string hint = button.idCommand == IDM_SCH_XML ? CommandText(C::acImportXml).hint
                                : c >= 0 && c < kSchedulerCommandCount ? CommandText(static_cast<C>(c)).hint
                                                                       : u"";
    const size_t bar = hint.find(u'|');
    // "Run|Starts the task" would give "Starts the task"; a hint without a bar is shown whole.
    return bar == std::u16string::npos ? hint : hint.substr(bar + 1);
  });
}

void SchedulerSheet::OnSize(int, int) { Layout(); }

void SchedulerSheet::Layout() {
  // A size message can arrive before OnInit has attached the controls.
  if (!list_) return;
  RECT c;
  GetClientRect(Handle(), &c);
  RECT units{0, 0, 4, 14};
  MapDialogRect(Handle(), &units);
  const int targetH = units.bottom, gap = units.right / 2;
  SIZE tb{};
  toolbar_.Send(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&tb));
  // A toolbar that reports no height gets that of the target line.
  const int toolH = tb.cy > 0 ? tb.cy : targetH;
  RECT sr{0, 0, 0, 12};
  MapDialogRect(Handle(), &sr);
  const int statusH = sr.bottom;
  int y = 0;
  MoveWindow(target_, 0, y, c.right, targetH, TRUE);
  y += targetH + gap;
  toolbar_.Move(0, y, c.right, toolH);
  y += toolH + gap;
  const int bodyH = c.bottom - y - statusH - gap;
  int x = 0;
  // With the tree hidden x stays 0 and the list takes the full width.
  if (tab_.TreeVisible()) {
    const int treeW = Scale(180);
    tree_.Move(0, y, treeW, bodyH);
    x = treeW + gap;
  }
  list_.Move(x, y, c.right - x, bodyH);
  MoveWindow(status_, 0, c.bottom - statusH, c.right, statusH, TRUE);
}

// ---- the view ----

void SchedulerSheet::ShowRows(const std::vector<TaskRow>& rows) {
  // Drawing is off while the rows are replaced, so the list is painted once at the end instead of
  // after each row.
  list_.SetRedraw(false);
  list_.Clear();
  for (size_t i = 0; i < rows.size(); ++i) {
    list_.InsertItem(static_cast<int>(i), rows[i].texts[0], rows[i].image);
    SetRowTexts(static_cast<int>(i), rows[i]);
  }
  list_.SetRedraw(true);
  InvalidateRect(list_.Handle(), nullptr, TRUE);
  // Clearing the list has also dropped the selection, on which the commands' state can depend.
  UpdateToolbar();
}

void SchedulerSheet::SetRowTexts(int index, const TaskRow& row) {
  for (int c = 0; c < kTaskColumns; ++c) list_.SetItemText(index, c, row.texts[static_cast<size_t>(c)]);
}

// Changes the row in place, so the other rows and the selection stay. The image needs a message of
// its own, since SetRowTexts sets only texts.
void SchedulerSheet::ShowRow(int index, const TaskRow& row) {
  SetRowTexts(index, row);
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  item.iImage = row.image;
  list_.Send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void SchedulerSheet::RemoveRow(int index) {
  list_.Delete(index);
  UpdateToolbar();
}

// Row indexes in rising order: the search starts before the first row with -1 and goes on from
// each hit. They hold only until rows are removed or replaced; a caller deleting several should
// start with the highest.
std::vector<int> SchedulerSheet::SelectedRows() {
  std::vector<int> r;
  for (int i = ListView_GetNextItem(list_.Handle(), -1, LVNI_SELECTED); i >= 0;
       i = ListView_GetNextItem(list_.Handle(), i, LVNI_SELECTED))
    r.push_back(i);
  return r;
}

void SchedulerSheet::ShowSortArrow(int column, bool ascending) {
  HWND header = ListView_GetHeader(list_.Handle());
  for (int c = 0; c < kTaskColumns; ++c) {
    HDITEMW h{};
    h.mask = HDI_FORMAT;
    // The format is read first to keep the column's alignment; only the two arrow bits change.
    // Every other column loses its arrow, so at most one shows.
    Header_GetItem(header, c, &h);
    h.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (c == column) h.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    Header_SetItem(header, c, &h);
  }
}

void SchedulerSheet::ShowTarget(const std::u16string& text) { SetWindowTextW(target_, W(text).c_str()); }

void SchedulerSheet::ShowFolders(const FolderNode& root, const std::u16string& selectedPath) {
  // Clearing and selecting send TVN_SELCHANGEDW as a user's click does. While filling_ is set
  // OnNotify ignores it; otherwise filling the tree would call SelectFolder again.
  filling_ = true;
  tree_.Clear();
  // The tree items hold indexes into paths_, so both have to be emptied together.
  paths_.clear();
  HTREEITEM selected = nullptr;
  InsertFolder(root, nullptr, selectedPath, selected);
  if (selected) {
    tree_.Select(selected);
    TreeView_EnsureVisible(tree_.Handle(), selected);
  }
  filling_ = false;
  UpdateToolbar();
}

// Adds a folder and then its children, depth first. Each item's data is the index its path gets in
// paths_: the root 0, its first child 1, that child's first child 2. The number must be taken
// before push_back.
void SchedulerSheet::InsertFolder(const FolderNode& node, HTREEITEM parent, const std::u16string& selectedPath,
                                  HTREEITEM& selected) {
  HTREEITEM item = tree_.Add(parent, node.name, static_cast<LPARAM>(paths_.size()));
  paths_.push_back(node.path);
  if (node.path == selectedPath) selected = item;
  for (const auto& child : node.children) InsertFolder(child, item, selectedPath, selected);
  // Only after the children are in, because an item without children cannot be expanded.
  tree_.Expand(item);
}

// No item, or an index outside paths_, gives an empty path.
std::u16string SchedulerSheet::PathOf(HTREEITEM item) const {
  if (!item) return {};
  size_t i = static_cast<size_t>(tree_.Data(item));
  return i < paths_.size() ? paths_[i] : std::u16string();
}

void SchedulerSheet::ShowTree(bool visible) {
  tree_.Show(visible);
  // Layout asks the tab's TreeVisible, not the control, so the tab must have changed its own state
  // before calling this.
  Layout();
}

void SchedulerSheet::ShowListStyle(TaskListStyle style) {
  // Indexed by the number of the style, so the order here must match that of TaskListStyle.
  static const DWORD views[] = {LV_VIEW_ICON, LV_VIEW_SMALLICON, LV_VIEW_LIST, LV_VIEW_DETAILS};
  ListView_SetView(list_.Handle(), views[static_cast<int>(style)]);
  SetSystemImageLists();
}

void SchedulerSheet::SetBusy(bool busy) {
  busy_ = busy;
  // Changes the cursor at once; HandleMessage keeps the wait cursor when the mouse moves.
  SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

bool SchedulerSheet::AskYesNo(const std::u16string& text) {
  return vr::ui::ShowMessage(Handle(), text, vr::ui::MessageKind::Warning, MB_YESNO, u"Warning") == IDYES;
}

// nullopt means the box was cancelled; an empty string means OK was pressed on an empty field.
std::optional<std::u16string> SchedulerSheet::AskText(const std::u16string& caption, const std::u16string& prompt,
                                                      const std::u16string& value) {
  InputBox box(caption, prompt, value);
  if (box.DoModal(Handle()) != IDOK) return std::nullopt;
  return box.value;
}

void SchedulerSheet::ShowError(const std::u16string& text) {
  vr::ui::ShowMessage(Handle(), text, vr::ui::MessageKind::Error, MB_OK, u"Error");
}

void SchedulerSheet::ShowWarning(const std::u16string& text, const std::u16string& caption) {
  vr::ui::ShowMessage(Handle(), text, vr::ui::MessageKind::Warning, MB_OK, caption);
}

void SchedulerSheet::ShowException(const vr::Exception& e) {
  if (initializing_) {
    SetWindowTextW(status_, W(u"[" + Utf8ToUtf16(e.ClassName()) + u"] " + e.Message()).c_str());
    return;
  }
  OnError(Utf8ToUtf16(e.ClassName()), e.Message());
}

// ---- the platform ----

std::u16string SchedulerSheet::ExpandEnvironment(const std::u16string& text) {
  wchar_t buf[261];
  DWORD n = ExpandEnvironmentStringsW(W(text).c_str(), buf, 261);
  // The result is limited to 260 characters and a terminator. If the expansion fails or is longer,
  // the text comes back unexpanded, cut to 260.
  if (n == 0 || n > 261) return text.substr(0, 260);
  // n counts the terminator: a result of 12 characters gives n = 13.
  return U(std::wstring_view(buf, n - 1));
}

std::optional<int> SchedulerSheet::FileIconIndex(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(W(path).c_str());
  // An icon is looked up only for an existing file; an empty path, a missing file or a folder
  // gives nullopt.
  if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  SHFILEINFOW info{};
  // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and the given attributes and does not
  // open the file.
  if (!SHGetFileInfoW(W(path).c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                      SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES))
    return std::nullopt;
  return info.iIcon;
}

std::optional<std::u16string> SchedulerSheet::BrowseComputer(const std::u16string& text) {
  PIDLIST_ABSOLUTE network = nullptr;
  // Roots the dialog at the network; should this fail, network stays null and the dialog starts
  // from the desktop.
  SHGetSpecialFolderLocation(Handle(), CSIDL_NETWORK, &network);
  wchar_t name[260] = L"";
  std::wstring title = W(text);
  BROWSEINFOW bi{};
  bi.hwndOwner = Handle();
  bi.pidlRoot = network;
  bi.pszDisplayName = name;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_BROWSEFORCOMPUTER;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
  if (network) CoTaskMemFree(network);
  if (!chosen) return std::nullopt;
  // Only the display name is used, which the dialog has already written to name; both item lists
  // are ours to free.
  CoTaskMemFree(chosen);
  return U(name);
}

// The system's own console, not a link: started through the shell by name.
std::optional<std::u16string> SchedulerSheet::OpenSchedulerConsole() {
  auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(Handle(), L"open", L"taskschd.msc", nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success by a value above 32. Here nullopt means started, and a text is
  // the error to show.
  if (r > 32) return std::nullopt;
  return vr::win::SystemErrorMessage(GetLastError());
}

std::u16string SchedulerSheet::ExecutablePath() {
  std::wstring buf(32768, L'\0');
  // The buffer is cut to the length the call returns, so no trailing zeros end up in the path.
  buf.resize(GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size())));
  return U(buf);
}

// ---- commands ----

void SchedulerSheet::UpdateToolbar() {
  // Goes through all commands, also those without a button of their own, such as acImportXml.
  for (int i = 0; i < kSchedulerCommandCount; ++i) {
    auto c = static_cast<C>(i);
    toolbar_.EnableButton(CommandId(c), tab_.State(c).enabled);
  }
  // The XML button opens a menu, so it is enabled as soon as one of these two entries can be used.
  toolbar_.EnableButton(IDM_SCH_XML, tab_.State(C::acImportXml).enabled || tab_.State(C::acViewXml).enabled);
}

// Builds the menu anew at each opening, so its grey and checked entries follow the tab's present
// state. An empty entry in MenuOf stands for a separator.
void SchedulerSheet::Popup(SchedulerMenu which, POINT at) {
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
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, so the menu is gone before
  // the command runs. 0 means nothing was chosen.
  int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, Handle(), nullptr);
  DestroyMenu(menu);
  if (chosen) Run(chosen);
}

void SchedulerSheet::Run(int id) {
  int c = id - IDM_SCH_COMMAND_FIRST;
  // The id of the XML button and foreign ids end here without effect.
  if (c < 0 || c >= kSchedulerCommandCount) return;
  {
    // The inner block ends the count before the toolbar is refreshed.
    Running running(running_);
    tab_.Execute(static_cast<C>(c));
  }
  UpdateToolbar();
}

void SchedulerSheet::DropDown(int buttonId, const RECT& r) {
  // r is in screen coordinates; the menu opens at the button's lower left corner.
  Popup(buttonId == IDM_SCH_XML ? SchedulerMenu::Xml : SchedulerMenu::TargetPC, POINT{r.left, r.bottom});
}

bool SchedulerSheet::OnCommand(int id, int code, HWND control) {
  if (id == IDM_SCH_XML) {
    RECT r;
    toolbar_.Send(TB_GETRECT, IDM_SCH_XML, reinterpret_cast<LPARAM>(&r));
    // TB_GETRECT answers in toolbar coordinates, while DropDown wants the screen's. The rectangle
    // is converted as two points.
    MapWindowPoints(toolbar_.Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    DropDown(IDM_SCH_XML, r);
    return true;
  }
  if (id >= IDM_SCH_COMMAND_FIRST && id < IDM_SCH_COMMAND_FIRST + kSchedulerCommandCount) {
    Run(id);
    return true;
  }
  return false;
}

bool SchedulerSheet::OnNotify(const NMHDR& n, LRESULT& result) {
  int id;
  RECT r;
  if (toolbar_.IsDropDown(n, id, r)) {
    DropDown(id, r);
    result = TBDDRET_DEFAULT;
    return true;
  }
  if (n.hwndFrom == list_.Handle()) {
    // Counts for the whole list branch, because a double click or a menu choice can run a command
    // that shows dialogs.
    Running running(running_);
    switch (n.code) {
      case LVN_COLUMNCLICK: tab_.ColumnClick(reinterpret_cast<const NMLISTVIEW&>(n).iSubItem); break;
      case LVN_ITEMCHANGED: UpdateToolbar(); break;
      case NM_DBLCLK:
        // A double click on empty space with nothing selected runs no command.
        if (ListView_GetSelectedCount(list_.Handle()) > 0) tab_.DoubleClick();
        UpdateToolbar();
        break;
      case NM_RCLICK: {
        UpdateToolbar();
        POINT p;
        GetCursorPos(&p);
        Popup(tab_.ContextMenu(), p);
        break;
      }
      default: return false;
    }
    return true;
  }
  if (n.hwndFrom == tree_.Handle()) {
    switch (n.code) {
      case TVN_SELCHANGEDW:
        if (!filling_) {
          Running running(running_);
          tab_.SelectFolder(PathOf(reinterpret_cast<const NMTREEVIEWW&>(n).itemNew.hItem));
          UpdateToolbar();
        }
        return true;
      case NM_RCLICK: {
        // The node under the mouse is selected first.
        POINT p;
        GetCursorPos(&p);
        TVHITTESTINFO hit{};
        hit.pt = p;
        ScreenToClient(tree_.Handle(), &hit.pt);
        // Selecting sends TVN_SELCHANGEDW before this call returns, so the tab has the new folder
        // when the menu reads the command states.
        if (HTREEITEM item = TreeView_HitTest(tree_.Handle(), &hit)) tree_.Select(item);
        Popup(SchedulerMenu::TreePopup, p);
        // A result other than 0 tells the tree to skip its default handling of the right click.
        result = 1;
        return true;
      }
    }
  }
  return false;
}

INT_PTR SchedulerSheet::HandleMessage(UINT msg, WPARAM, LPARAM, bool& handled) {
  if (msg == WM_SETCURSOR && busy_) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // A dialog procedure passes its answer through DWLP_MSGRESULT. TRUE stops the cursor handling
    // here, so the control under the mouse does not set its own cursor over the wait cursor.
    SetWindowLongPtrW(Handle(), DWLP_MSGRESULT, TRUE);
    handled = true;
    return TRUE;
  }
  return FALSE;
}

namespace {

// A sheet with its dialogs, owned by its window.
struct OwnedSheet {
  // Must stand before sheet, which keeps using it: members are built in this order and destroyed
  // in reverse.
  WinTaskDialogs dialogs;
  SchedulerSheet sheet;
  explicit OwnedSheet(tasks::TTaskScheduler& scheduler) : sheet(scheduler, dialogs) {}
};

// Runs after the dialog's own procedure has finished with the last message: only then
// is the sheet freed.
LRESULT CALLBACK OwnedSheetProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) {
  if (msg != WM_NCDESTROY) return DefSubclassProc(wnd, msg, wp, lp);
  // The message goes down the chain first, since the dialog's handling still uses the sheet that
  // is deleted below.
  LRESULT r = DefSubclassProc(wnd, msg, wp, lp);
  RemoveWindowSubclass(wnd, &OwnedSheetProc, id);
  delete reinterpret_cast<OwnedSheet*>(data);
  return r;
}

}  // namespace

// Returns null on failure. Until the subclass is in place the unique_ptr owns the sheet, so an
// early return frees it and its window; release then hands it to OwnedSheetProc. The scheduler is
// held by reference and must outlive the window.
HWND CreateSchedulerSheet(HWND parentSheet, tasks::TTaskScheduler& scheduler) {
  auto owned = std::make_unique<OwnedSheet>(scheduler);
  // The top-level window becomes the dialogs' owner, not the child sheet.
  owned->dialogs.SetOwner(GetAncestor(parentSheet, GA_ROOT));
  if (!owned->sheet.Create(parentSheet)) return nullptr;
  HWND wnd = owned->sheet.Handle();
  if (!SetWindowSubclass(wnd, &OwnedSheetProc, 1, reinterpret_cast<DWORD_PTR>(owned.get()))) return nullptr;
  owned.release();
  return wnd;
}

}  // namespace vr::options::win
