// The options window's Scheduler tab: the folder tree, the task list of the current
// folder with its sorting, and the commands of its tool bar and popup menus, over the
// task library and the task dialogs. The window implements SchedulerTabView; the
// platform's shell services come through SchedulerTabPlatform and the task dialogs
// through TaskDialogsPort.
//
// The tab keeps no task object of the scheduler: its rows carry the task's name, and
// the task is looked up again whenever a command needs it, since a refresh (also one
// made by a dialog) frees the scheduler's task objects.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/exceptions.hpp"
#include "tasks/task_scheduler.hpp"

namespace vr::options {

// The task dialogs, each modal, each True when something was saved.
class TaskDialogsPort {
 public:
  virtual ~TaskDialogsPort() = default;
  virtual bool EditTaskProperties(tasks::TTaskItem& task) = 0;
  virtual bool EditTask20(tasks::TTaskItem& task) = 0;
  virtual bool NewTask(tasks::TTaskScheduler& scheduler, tasks::TTaskItem*& task) = 0;
  virtual bool ShowTaskXml(tasks::TTaskScheduler& scheduler, tasks::TTaskItem* task) = 0;
};

enum class SchedulerCommand {
  acRefresh, acProperties, acPropertiesNew, acNew, acRun, acDelete, acLargeIcons, acSmallIcons, acList,
  acDetails, acShowOwn, acTarget, acSetTargetToLocal, acShowHidden, acNewNode, acNewSubNode, acDeleteNode,
  acImportXml, acViewXml, acUseTaskScheduler2, acTreeView, acSchedulerWindows
};
inline constexpr int kSchedulerCommandCount = static_cast<int>(SchedulerCommand::acSchedulerWindows) + 1;

struct SchedulerCommandText {
  const char16_t* caption;  // menu caption
  const char16_t* hint;     // short hint "|" long hint, or empty
};
const SchedulerCommandText& CommandText(SchedulerCommand c);

// Menu entries: a command, or a separator (none).
using MenuEntries = std::vector<std::optional<SchedulerCommand>>;
enum class SchedulerMenu { TreePopup, TargetPC, Xml, Selected, View };
MenuEntries MenuOf(SchedulerMenu menu);

enum class TaskListStyle { lsLargeIcons, lsSmallIcons, lsList, lsDetails };

inline constexpr int kTaskColumns = 6;
inline constexpr std::array<const char16_t*, kTaskColumns> kTaskColumnCaptions = {
    u"Name", u"Schedule", u"Next Run Time", u"Last Run Time", u"Status", u"Creator"};
inline constexpr std::array<int, kTaskColumns> kTaskColumnWidths = {148, 246, 123, 123, 98, 98};
inline constexpr int kNoIconImage = 2;

struct TaskRow {
  std::u16string key;  // the scheduler's name of the task
  int image = kNoIconImage;
  std::array<std::u16string, kTaskColumns> texts;  // caption (the name) and the five columns
};

struct FolderNode {
  std::u16string name;  // "\" for the root
  std::u16string path;  // "\" or "\A\B"
  std::vector<FolderNode> children;
};

class SchedulerTabView {
 public:
  virtual ~SchedulerTabView() = default;
  virtual void ShowRows(const std::vector<TaskRow>& rows) = 0;  // the whole list, in order
  virtual void ShowRow(int index, const TaskRow& row) = 0;
  virtual void RemoveRow(int index) = 0;
  virtual std::vector<int> SelectedRows() = 0;  // ascending
  // The header arrow on one column (none: -1); `ascending` tells its direction.
  virtual void ShowSortArrow(int column, bool ascending) = 0;
  virtual void ShowTarget(const std::u16string& text) = 0;
  virtual void ShowFolders(const FolderNode& root, const std::u16string& selectedPath) = 0;
  virtual void ShowTree(bool visible) = 0;
  virtual void ShowListStyle(TaskListStyle style) = 0;
  virtual void SetBusy(bool busy) = 0;  // the wait cursor
  // Questions and messages.
  virtual bool AskYesNo(const std::u16string& text) = 0;  // warning, Yes and No
  virtual std::optional<std::u16string> AskText(const std::u16string& caption, const std::u16string& prompt,
                                                const std::u16string& value) = 0;
  virtual void ShowError(const std::u16string& text) = 0;  // error, OK
  virtual void ShowWarning(const std::u16string& text, const std::u16string& caption) = 0;
  virtual void ShowException(const vr::Exception& e) = 0;  // the application's error display
};

class SchedulerTabPlatform {
 public:
  virtual ~SchedulerTabPlatform() = default;
  virtual std::u16string ExpandEnvironment(const std::u16string& text) = 0;
  // The file's icon in the system image list; none when there is no such file.
  virtual std::optional<int> FileIconIndex(const std::u16string& path) = 0;
  virtual std::optional<std::u16string> BrowseComputer(const std::u16string& text) = 0;
  // Opens the system's task scheduler console; the error text when it cannot.
  virtual std::optional<std::u16string> OpenSchedulerConsole() = 0;
  virtual std::u16string ExecutablePath() = 0;
};

namespace scheduler_text {
inline constexpr char kTarget[] = " Scheduled tasks on %s";
inline constexpr char kNever[] = "Never";
inline constexpr char kDeleteTasks[] = "Are you sure you want to delete the selected task(s)?";
inline constexpr char kDeleteFailed[] = "Unable to delete the selected task(s)! Error message:\r\n";
inline constexpr char kNewFolderCaption[] = "Create folder";
inline constexpr char kNewFolderPrompt[] = "Please enter name for new folder:";
inline constexpr char kNewSubFolderCaption[] = "Create sub-folder";
inline constexpr char kNewSubFolderPrompt[] = "Please enter name for new sub-folder:";
inline constexpr char kNewFolderName[] = "New Folder";
inline constexpr char kDeleteFolder[] = "This will delete selected folder! Continue?";
inline constexpr char kDeleteFolderFailed[] = "Could not delete folder!\r\nError: %s.";
inline constexpr char kAgentCaption[] = "Task Scheduling Agent";
inline constexpr char kBrowseTarget[] =
    "Select a Target Computer for the Task Scheduler.\r\nNote: You must have administartive rights on it!";
inline constexpr char kConnectFailed[] = "Could not connect to remote machine \"%s\".\r\nError: %s.";
inline constexpr char kTreeHint[] = "Use the right mouse button to manage directories and folders.";
inline constexpr char kListHint[] = "You can double-click on the item to manage the advanced options.";
}  // namespace scheduler_text

// The sort directions as the process starts them (all ascending).
void ResetSortDirections();

class SchedulerTab {
 public:
  SchedulerTab(tasks::TTaskScheduler& scheduler, SchedulerTabView& view, SchedulerTabPlatform& platform,
               TaskDialogsPort& dialogs);
  ~SchedulerTab();
  SchedulerTab(const SchedulerTab&) = delete;
  SchedulerTab& operator=(const SchedulerTab&) = delete;

  // The first filling: the task list, then (2.0) the folder tree with the root selected.
  void InitSchedulerTab();

  struct CommandState {
    bool enabled = true;
    bool checked = false;
  };
  CommandState State(SchedulerCommand c);
  void Execute(SchedulerCommand c);  // failures go to the view's error display

  void SelectFolder(const std::u16string& path);  // the tree's selection changed
  void ColumnClick(int column);
  void DoubleClick() { Execute(SchedulerCommand::acPropertiesNew); }
  SchedulerMenu ContextMenu();  // right click on the list

  const std::vector<TaskRow>& Rows() const { return rows_; }
  const FolderNode& Folders() const { return folders_; }
  const std::u16string& CurrentFolder() const { return folder_; }
  bool TreeVisible() const { return treeVisible_; }
  TaskListStyle ListStyle() const { return style_; }
  bool ShowOwn() const { return showOwn_; }

  // One task's row (activated for the reading, deactivated afterwards).
  TaskRow FillTaskRow(tasks::TTaskItem& task);

 private:
  bool Vista() const { return scheduler_.RunningVistaOrLater(); }
  bool RootSelected() const { return folder_ == u"\\"; }
  void Run(SchedulerCommand c);
  void TaskSchedulerRefresh();
  void FolderRefresh();
  void ShowFolders();
  void ChangeFolder(const std::u16string& path);
  tasks::TTaskItem* TaskOfRow(int row);
  std::vector<int> Selected();
  void RefreshRowOrList(int row, bool rowOnly);
  void NewFolder(bool sub);
  void DeleteFolder();
  void ChooseTarget();
  void SetTarget(const std::u16string& target);
  void Delete();
  void RunSelected();
  std::u16string FormatRunTime(TDateTime v) const;

  tasks::TTaskScheduler& scheduler_;
  SchedulerTabView& view_;
  SchedulerTabPlatform& platform_;
  TaskDialogsPort& dialogs_;
  std::vector<TaskRow> rows_;
  FolderNode folders_;
  std::u16string folder_ = u"\\";
  std::u16string target_;  // empty: the local computer
  bool treeVisible_ = false;
  bool showOwn_ = false;
  TaskListStyle style_ = TaskListStyle::lsDetails;
  int sortTag_ = 0;  // the last clicked column (bits 0-3) and the arrow flag (bit 4)
};

}  // namespace vr::options
