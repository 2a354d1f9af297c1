// What the task dialogs share: the messages a dialog's logic asks its window to
// show, drop-down lists as the logic sees them, and the working copy of a task
// that a dialog edits so that Cancel leaves the task as it was.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tasks/task_scheduler.hpp"

namespace vr::tasks {

// Messages a dialog's logic asks its window to show (modal, owned by the dialog).
class DialogMessages {
 public:
  virtual ~DialogMessages() = default;
  virtual void ShowError(const std::u16string& text) = 0;
  virtual void ShowInfo(const std::u16string& text) = 0;
  virtual bool AskYesNo(const std::u16string& text) = 0;  // a warning with Yes and No
};

// A drop-down list: its entries and the selected one (-1: none).
struct ChoiceList {
  std::vector<std::u16string> items;
  int index = -1;
  std::u16string Text() const {
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : u"";
  }
  bool operator==(const ChoiceList&) const = default;
};

// A 2.0 task's definition copied into an item of its own: a dialog edits the
// copy and hands it back only on OK, so Cancel leaves the task as it was.
class TaskWorkCopy {
 public:
  explicit TaskWorkCopy(TTaskItem& original);
  TTaskItem& Item() { return *copy_; }
  TTaskItem& Original() { return original_; }
  // True when the copy's definition differs from the original's.
  bool Changed() const;
  // The original takes the copy's definition (its triggers are read again).
  void CopyBack();
  // CopyBack, then `save` (a registration); when that fails the original gets
  // its own definition back, so a later Cancel still leaves the task as it was.
  void CommitWith(const std::function<void()>& save);

 private:
  TTaskItem& original_;
  std::unique_ptr<TTaskItem> copy_;
};

// Sets a child element's text only when it differs; an empty text removes it.
void SetChildText(pugi::xml_node parent, const char* name, const std::u16string& value);

// The principal's run level: 1 highest, 0 least privileges.
int RunLevelOf(TTaskItem& task);
void SetRunLevel(TTaskItem& task, int level);

}  // namespace vr::tasks
