/*
 * Drives the scheduled-task tab: it keeps the rows, folder tree and selected folder, and turns
 * commands into calls on the scheduler. A command enters through Execute, which asks State whether
 * it is enabled, then calls Run and shows a vr::Exception in the view. TaskSchedulerRefresh
 * rebuilds rows_ and FolderRefresh the tree; both hand the result to the view, so rows_ and the
 * view's rows share their indexes. Rows keep a task's stored name instead of a pointer, and
 * TaskOfRow finds the task again by it.
 */
#include "options/scheduler_tab.hpp"

#include <algorithm>

#include "platform/strings.hpp"

namespace vr::options {

using tasks::CompareNoCase;
using tasks::CompareWithCase;
using tasks::Fmt;
using tasks::TTaskItem;
using tasks::TaskStatusCaption;
using tasks::TTaskStatus;
using C = SchedulerCommand;

namespace {

// CommandText indexes this table with the command's numeric value, so the entries must stay in the
// order of the SchedulerCommand enum.
const SchedulerCommandText kTexts[kSchedulerCommandCount] = {
    {u"Refresh", u"Refresh|Refreshes the task list"},
    {u"Properties", u"Properties|Displays Properties Dialog"},
    {u"Properties", u"Properties (New)|Displays properties dialog (new style)"},
    {u"New Task", u"New|Creates a new task"},
    {u"Run", u"Run|Runs the task immediately"},
    {u"Delete", u"Delete|Deletes the seleceted task(s)"},
    {u"Large Icons", u""},
    {u"Small Icons", u""},
    {u"List", u""},
    {u"Details", u""},
    {u"Show only own tasks", u"Show only own tasks"},
    {u"Target", u"Target Computer|Sets target computer"},
    {u"Local", u""},
    {u"Show Hidden", u""},
    {u"New Folder", u""},
    {u"New sub-folder", u""},
    {u"Delete", u""},
    {u"Import Xml", u"Import / Export XML"},
    {u"View Xml", u""},
    {u"TreeView", u""},
    {u"Tree View", u""},
    {u"Advanced Task", u"Displays the Windows Task Scheduler for Advanced Settings Management"},
};

// One direction per column for the whole process: True means the next sort on that
// column is descending.
std::array<bool, kTaskColumns> g_sortDescending{};

std::u16string ParentPath(const std::u16string& path) { return tasks::ExtractParentFolderPath(path); }
// The root path already ends in a backslash: "\" and "A" give "\A", while "\A" and "B" give
// "\A\B".
std::u16string ChildPath(const std::u16string& parent, const std::u16string& name) {
  return parent == u"\\" ? parent + name : parent + u"\\" + name;
}

}  // namespace

const SchedulerCommandText& CommandText(SchedulerCommand c) { return kTexts[static_cast<int>(c)]; }

MenuEntries MenuOf(SchedulerMenu menu) {
  switch (menu) {
    case SchedulerMenu::TreePopup: return {C::acNewNode, C::acNewSubNode, std::nullopt, C::acDeleteNode};
    case SchedulerMenu::TargetPC: return {C::acTarget, std::nullopt, C::acSetTargetToLocal};
    case SchedulerMenu::Xml: return {C::acImportXml, std::nullopt, C::acViewXml};
    case SchedulerMenu::Selected:
      return {C::acRun, std::nullopt, C::acDelete, C::acPropertiesNew, C::acViewXml};
    case SchedulerMenu::View:
      return {C::acNew,     C::acImportXml, std::nullopt, C::acLargeIcons, C::acSmallIcons, C::acList,
              C::acDetails, std::nullopt,   C::acRefresh, std::nullopt,    C::acShowHidden};
  }
  return {};
}

void ResetSortDirections() { g_sortDescending.fill(false); }

SchedulerTab::SchedulerTab(tasks::TTaskScheduler& scheduler, SchedulerTabView& view, SchedulerTabPlatform& platform,
                           TaskDialogsPort& dialogs)
    : scheduler_(scheduler), view_(view), platform_(platform), dialogs_(dialogs) {
  // The handler leaves canAdd as it came unless showOwn_ is set; then a task passes if its program
  // is this executable, compared with CompareNoCase. It reads showOwn_ at call time, so acShowOwn
  // needs just a toggle and a refresh.
  scheduler_.OnBeforeTaskAdded = [this](tasks::TTaskScheduler&, TTaskItem& task, bool& canAdd) {
    if (!showOwn_) return;
    task.Activate();
    // Activate must be paired with Deactivate on both ways out, so the catch closes the task
    // before the exception travels on. FillTaskRow and RunSelected do the same.
    try {
      canAdd = CompareNoCase(task.ApplicationName(), platform_.ExecutablePath()) == 0;
    } catch (...) {
      task.Deactivate(false);
      throw;
    }
    task.Deactivate(false);
  };
}

// The scheduler outlives the tab: it must not call back into a tab that is gone.
SchedulerTab::~SchedulerTab() { scheduler_.OnBeforeTaskAdded = nullptr; }

void SchedulerTab::InitSchedulerTab() {
  view_.ShowListStyle(style_);
  view_.ShowSortArrow(0, true);
  try {
    TaskSchedulerRefresh();
    treeVisible_ = Vista();
    view_.ShowTree(treeVisible_);
    if (!Vista()) return;
    folder_ = u"\\";
    scheduler_.SetVistaSelectedFolder({u"\\", u"\\"});
    FolderRefresh();
  } catch (const vr::Exception& e) {
    view_.ShowException(e);
  }
}

std::u16string SchedulerTab::FormatRunTime(TDateTime v) const {
  // A value of 1 or less counts as no run time, so 0 shows the kNever text, not a date.
  if (!(v > 1)) return Utf8ToUtf16(scheduler_text::kNever);
  const tasks::TaskLocale& l = tasks::CurrentLocale();
  return l.formatShortDate(v) + u" " + l.formatLongTime(v);
}

TaskRow SchedulerTab::FillTaskRow(TTaskItem& task) {
  TaskRow row;
  row.key = task.StoredName();
  row.texts[0] = task.Name();
  task.Activate();
  try {
    std::u16string program = platform_.ExpandEnvironment(task.ApplicationName());
    // The cut touches just the icon lookup, since program is not among the row's texts. If no icon
    // is found, the row still appears with kNoIconImage.
    if (program.size() > 260) program.resize(260);
    row.image = platform_.FileIconIndex(program).value_or(kNoIconImage);
    row.texts[1] = task.TriggerString();
    row.texts[2] = FormatRunTime(task.NextRunTime());
    row.texts[3] = FormatRunTime(task.MostRecentRunTime());
    row.texts[4] = TaskStatusCaption(task.Status());
    row.texts[5] = task.Creator();
  } catch (...) {
    task.Deactivate(false);
    throw;
  }
  task.Deactivate(false);
  return row;
}

void SchedulerTab::TaskSchedulerRefresh() {
  // The view is emptied before the scheduler is asked, so if Refresh throws, no old rows stay on
  // screen.
  rows_.clear();
  view_.ShowRows(rows_);
  scheduler_.Refresh();
  for (int i = 0; i < scheduler_.Count(); ++i) rows_.push_back(FillTaskRow(scheduler_.Items(i)));
  // The list is sorted by caption.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const TaskRow& a, const TaskRow& b) { return CompareNoCase(a.texts[0], b.texts[0]) < 0; });
  view_.ShowRows(rows_);
  view_.ShowTarget(Fmt(scheduler_text::kTarget, {scheduler_.TargetComputer()}));
}

// The folder tree from the root, read again.
void SchedulerTab::FolderRefresh() {
  // A std::function lets the lambda call itself. The recursion fills the child's own list, not
  // this node's, so the reference to the last child stays valid until the next sibling is pushed.
  std::function<void(FolderNode&)> fill = [&](FolderNode& node) {
    node.children.clear();
    auto subs = scheduler_.GetSubFolders(node.path);
    if (!subs) return;
    std::sort(subs->begin(), subs->end(),
              [](const tasks::TaskFolderInfo& a, const tasks::TaskFolderInfo& b) {
                return CompareNoCase(a.name, b.name) < 0;
              });
    for (const auto& f : *subs) {
      node.children.push_back({f.name, f.path, {}});
      fill(node.children.back());
    }
  };
  folders_ = {u"\\", u"\\", {}};
  fill(folders_);
  ShowFolders();
}

void SchedulerTab::ShowFolders() { view_.ShowFolders(folders_, folder_); }

// folder_ and the scheduler's selected folder must name the same folder, and both are set before
// the refresh reads the tasks. An empty path means the root. The tree is not redrawn here;
// NewFolder and DeleteFolder follow with FolderRefresh.
void SchedulerTab::ChangeFolder(const std::u16string& path) {
  folder_ = path.empty() ? u"\\" : path;
  scheduler_.SetVistaSelectedFolder({tasks::ExtractFolderName(folder_), folder_});
  TaskSchedulerRefresh();
}

void SchedulerTab::SelectFolder(const std::u16string& path) {
  if (path == folder_) return;
  try {
    ChangeFolder(path);
  } catch (const vr::Exception& e) {
    view_.ShowException(e);
  }
}

std::vector<int> SchedulerTab::Selected() {
  std::vector<int> s = view_.SelectedRows();
  // Indexes outside rows_ are dropped, so callers may index rows_ without a check. Delete and the
  // uses of Selected()[0] build on the ascending order.
  s.erase(std::remove_if(s.begin(), s.end(), [&](int i) { return i < 0 || i >= static_cast<int>(rows_.size()); }),
          s.end());
  std::sort(s.begin(), s.end());
  return s;
}

// The pointer goes into the scheduler's list, so fetch it anew after a refresh. Null means that no
// task with this stored name is there now.
TTaskItem* SchedulerTab::TaskOfRow(int row) {
  const std::u16string& key = rows_[static_cast<size_t>(row)].key;
  for (int i = 0; i < scheduler_.Count(); ++i)
    if (scheduler_.Items(i).StoredName() == key) return &scheduler_.Items(i);
  return nullptr;
}

// Run relies on these conditions: taking Selected()[0] needs at least one selected row, which the
// two properties commands and acViewXml demand here. Commands without a case keep CommandState's
// defaults.
SchedulerTab::CommandState SchedulerTab::State(SchedulerCommand c) {
  CommandState s;
  size_t selected = Selected().size();
  switch (c) {
    case C::acProperties: s.enabled = selected == 1; break;
    case C::acPropertiesNew: s.enabled = Vista() && selected == 1; break;
    case C::acRun:
    case C::acDelete: s.enabled = selected > 0; break;
    case C::acViewXml: s.enabled = Vista() && selected > 0; break;
    case C::acImportXml: s.enabled = Vista(); break;
    case C::acNewNode:
    case C::acDeleteNode: s.enabled = Vista() && !RootSelected(); break;
    case C::acNewSubNode: s.enabled = Vista(); break;
    case C::acTreeView: s.enabled = Vista(); break;
    case C::acUseTaskScheduler2:
      s.enabled = false;
      s.checked = Vista();
      break;
    case C::acLargeIcons: s.checked = style_ == TaskListStyle::lsLargeIcons; break;
    case C::acSmallIcons: s.checked = style_ == TaskListStyle::lsSmallIcons; break;
    case C::acList: s.checked = style_ == TaskListStyle::lsList; break;
    case C::acDetails: s.checked = style_ == TaskListStyle::lsDetails; break;
    case C::acShowHidden: s.checked = scheduler_.ShowHidden; break;
    case C::acShowOwn: s.checked = showOwn_; break;
    default: break;
  }
  return s;
}

void SchedulerTab::Execute(SchedulerCommand c) {
  if (!State(c).enabled) return;
  try {
    Run(c);
  } catch (const vr::Exception& e) {
    // Clears a busy state before the message appears. Exceptions of other types pass on to the
    // caller.
    view_.SetBusy(false);
    view_.ShowException(e);
  }
}

// After a dialog: the row of the task again when the dialog saved it, else the
// whole list. The task is looked up by its name: the dialog may have refreshed
// the scheduler's list.
void SchedulerTab::RefreshRowOrList(int row, bool rowOnly) {
  // Refilling one row leaves it in its place, even if its new text would sort elsewhere; the
  // fallback reloads and sorts by caption again.
  if (rowOnly && row < static_cast<int>(rows_.size())) {
    if (TTaskItem* t = TaskOfRow(row)) {
      rows_[static_cast<size_t>(row)] = FillTaskRow(*t);
      view_.ShowRow(row, rows_[static_cast<size_t>(row)]);
      return;
    }
  }
  TaskSchedulerRefresh();
}

void SchedulerTab::Run(SchedulerCommand c) {
  switch (c) {
    case C::acRefresh: TaskSchedulerRefresh(); break;
    case C::acProperties: {
      int row = Selected()[0];
      if (TTaskItem* t = TaskOfRow(row)) RefreshRowOrList(row, dialogs_.EditTaskProperties(*t));
      break;
    }
    case C::acPropertiesNew: {
      int row = Selected()[0];
      if (TTaskItem* t = TaskOfRow(row))
        if (dialogs_.EditTask20(*t)) RefreshRowOrList(row, true);
      break;
    }
    case C::acNew: {
      TTaskItem* created = nullptr;
      if (dialogs_.NewTask(scheduler_, created)) TaskSchedulerRefresh();
      break;
    }
    case C::acRun: RunSelected(); break;
    case C::acDelete: Delete(); break;
    case C::acLargeIcons: style_ = TaskListStyle::lsLargeIcons, view_.ShowListStyle(style_); break;
    case C::acSmallIcons: style_ = TaskListStyle::lsSmallIcons, view_.ShowListStyle(style_); break;
    case C::acList: style_ = TaskListStyle::lsList, view_.ShowListStyle(style_); break;
    case C::acDetails: style_ = TaskListStyle::lsDetails, view_.ShowListStyle(style_); break;
    case C::acShowOwn:
      showOwn_ = !showOwn_;
      TaskSchedulerRefresh();
      break;
    case C::acShowHidden:
      scheduler_.ShowHidden = !scheduler_.ShowHidden;
      TaskSchedulerRefresh();
      break;
    case C::acTarget: ChooseTarget(); break;
    case C::acSetTargetToLocal: SetTarget(u""); break;
    case C::acNewNode: NewFolder(false); break;
    case C::acNewSubNode: NewFolder(true); break;
    case C::acDeleteNode: DeleteFolder(); break;
    case C::acImportXml:
      if (dialogs_.ShowTaskXml(scheduler_, nullptr)) TaskSchedulerRefresh();
      break;
    case C::acViewXml:
      if (TTaskItem* t = TaskOfRow(Selected()[0]))
        if (dialogs_.ShowTaskXml(scheduler_, t)) TaskSchedulerRefresh();
      break;
    case C::acTreeView:
      treeVisible_ = !treeVisible_;
      view_.ShowTree(treeVisible_);
      break;
    case C::acSchedulerWindows:
      if (auto error = platform_.OpenSchedulerConsole()) view_.ShowError(*error);
      break;
    case C::acUseTaskScheduler2: break;
  }
}

void SchedulerTab::RunSelected() {
  // A task that fails ends the loop through the rethrow, so later rows are not started; a task no
  // longer in the scheduler's list is passed over.
  for (int row : Selected()) {
    TTaskItem* t = TaskOfRow(row);
    if (!t) continue;
    t->Activate();
    try {
      t->Run();
    } catch (...) {
      t->Deactivate(false);
      throw;
    }
    t->Deactivate(false);
  }
}

void SchedulerTab::Delete() {
  if (!view_.AskYesNo(Utf8ToUtf16(scheduler_text::kDeleteTasks))) return;
  std::vector<int> selected = Selected();
  // Working from the last row up keeps the remaining indexes valid: with rows 1 and 3 selected,
  // erasing 1 first would move row 3 to 2.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    int row = *it;
    try {
      TTaskItem* t = TaskOfRow(row);
      scheduler_.DeleteTask(t ? t->Name() : rows_[static_cast<size_t>(row)].texts[0]);
      // Reached after the scheduler has deleted the task, so a failure keeps the row and the loop
      // goes on to the next.
      rows_.erase(rows_.begin() + row);
      view_.RemoveRow(row);
    } catch (const vr::Exception& e) {
      view_.ShowError(Utf8ToUtf16(scheduler_text::kDeleteFailed) + e.Message());
    }
  }
}

// A name the scheduler refuses is reported and changes nothing: the folder is
// created first, and only then is the selection moved.
void SchedulerTab::NewFolder(bool sub) {
  auto name = view_.AskText(Utf8ToUtf16(sub ? scheduler_text::kNewSubFolderCaption : scheduler_text::kNewFolderCaption),
                            Utf8ToUtf16(sub ? scheduler_text::kNewSubFolderPrompt : scheduler_text::kNewFolderPrompt),
                            Utf8ToUtf16(scheduler_text::kNewFolderName));
  if (!name) return;
  // With "\A\B" selected, the name "C" gives "\A\B\C" as a subfolder and "\A\C" as a sibling.
  std::u16string parent = sub ? folder_ : ParentPath(folder_);
  scheduler_.CreateFolder(ChildPath(parent, *name));
  // A sibling moves the selection to the parent; a subfolder leaves it. FolderRefresh comes last
  // because the tree is shown with folder_.
  if (!sub) ChangeFolder(parent);
  FolderRefresh();
}

void SchedulerTab::DeleteFolder() {
  if (!view_.AskYesNo(Utf8ToUtf16(scheduler_text::kDeleteFolder))) return;
  try {
    scheduler_.DeleteFolder(folder_, false);
  } catch (const vr::Exception& e) {
    view_.ShowWarning(Fmt(scheduler_text::kDeleteFolderFailed, {e.Message()}),
                      Utf8ToUtf16(scheduler_text::kAgentCaption));
    return;
  }
  ChangeFolder(ParentPath(folder_));
  FolderRefresh();
}

void SchedulerTab::ChooseTarget() {
  auto name = platform_.BrowseComputer(Utf8ToUtf16(scheduler_text::kBrowseTarget));
  if (!name) return;
  // Where Vista() is false the name gets two leading backslashes: "PC1" becomes "\\PC1". The
  // warning below uses the bare name.
  std::u16string target = Vista() ? *name : u"\\\\" + *name;
  view_.SetBusy(true);
  try {
    SetTarget(target);
  } catch (const vr::Exception& e) {
    view_.SetBusy(false);
    view_.ShowWarning(Fmt(scheduler_text::kConnectFailed, {*name, e.Message()}),
                      Utf8ToUtf16(scheduler_text::kAgentCaption));
    return;
  }
  view_.SetBusy(false);
}

// Another computer has other folders: the tree is read again from its root. A
// computer that cannot be reached leaves the tab on the one it had.
void SchedulerTab::SetTarget(const std::u16string& target) {
  try {
    scheduler_.SetTargetComputer(target);
  } catch (...) {
    // target_ still holds the previous computer, because it is assigned after success. A
    // vr::Exception from going back is swallowed so that the rethrow reports the first failure.
    try {
      scheduler_.SetTargetComputer(target_);
    } catch (const vr::Exception&) {
    }
    throw;
  }
  target_ = target;
  folder_ = u"\\";
  scheduler_.SetVistaSelectedFolder({u"\\", u"\\"});
  TaskSchedulerRefresh();
  if (Vista()) FolderRefresh();
}

SchedulerMenu SchedulerTab::ContextMenu() { return Selected().empty() ? SchedulerMenu::View : SchedulerMenu::Selected; }

void SchedulerTab::ColumnClick(int column) {
  if (column < 0 || column >= kTaskColumns) return;
  // sortTag_ keeps the column in its low four bits, so columns must stay below 16, and the arrow
  // flag in 0x10. Coming from another column, a click on column 2 stores 0x12 and shows the arrow;
  // a second click stores 2 and passes -1.
  bool arrow = (sortTag_ & 0x0F) == column ? !(sortTag_ & 0x10) : column != 0;
  sortTag_ = column | (arrow ? 0x10 : 0);
  bool descending = g_sortDescending[static_cast<size_t>(column)];
  view_.ShowSortArrow(arrow ? column : -1, !descending);
  std::stable_sort(rows_.begin(), rows_.end(), [&](const TaskRow& a, const TaskRow& b) {
    const auto& x = a.texts[static_cast<size_t>(column)];
    const auto& y = b.texts[static_cast<size_t>(column)];
    // Swapping the arguments reverses the order while equal texts still compare as not less, so
    // stable_sort keeps them in their present order. Negating the result would break the strict
    // ordering the sort needs.
    return descending ? CompareWithCase(y, x) < 0 : CompareWithCase(x, y) < 0;
  });
  // Each column remembers its own direction while others are clicked: after a reset its first
  // click sorts ascending, the next descending.
  g_sortDescending[static_cast<size_t>(column)] = !descending;
  view_.ShowRows(rows_);
}

}  // namespace vr::options
