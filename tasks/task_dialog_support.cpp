/*
 * Gives a dialog its own task item to edit, puts the edited definition into the original for a
 * save, and takes it out again if the save throws. Triggers are held apart from the definition, so
 * InitTriggers has to follow whenever a definition is put in place. The XML helpers skip writes
 * that would change nothing, which keeps untouched elements as they were.
 */
#include "tasks/task_dialog_support.hpp"

namespace vr::tasks {

TaskWorkCopy::TaskWorkCopy(TTaskItem& original) : original_(original) {
  TaskDefinition* d = original.GetTaskDefinition();
  if (!d) throw ETaskError(Fmt(msg::kTaskNotActivated, {original.Name()}));
  copy_ = std::make_unique<TTaskItem>(&original.TaskScheduler(), original.StoredName(), *d, original.RegisteredTask());
  copy_->Triggers().InitTriggers();
  copy_->SetCurrentAction(original.CurrentAction());
}

bool TaskWorkCopy::Changed() const {
  return copy_->GetTaskDefinition()->Xml() != original_.GetTaskDefinition()->Xml();
}

void TaskWorkCopy::CopyBack() {
  *original_.GetTaskDefinition() = *copy_->GetTaskDefinition();
  original_.Triggers().InitTriggers();
  original_.SetCurrentAction(copy_->CurrentAction());
}

void TaskWorkCopy::CommitWith(const std::function<void()>& save) {
  // Taken by value before CopyBack overwrites the original; the handler below has no other source
  // to restore from.
  const TaskDefinition before = *original_.GetTaskDefinition();
  const int32_t action = original_.CurrentAction();
  CopyBack();
  try {
    save();
  } catch (...) {
    *original_.GetTaskDefinition() = before;
    original_.Triggers().InitTriggers();
    original_.SetCurrentAction(action);
    throw;
  }
}

void SetChildText(pugi::xml_node parent, const char* name, const std::u16string& value) {
  pugi::xml_node c = FindChild(parent, name);
  if (NodeText(c) == value && (c || value.empty())) return;
  if (value.empty()) {
    parent.remove_child(c);
    return;
  }
  SetNodeText(EnsureChild(parent, name), value);
}

int RunLevelOf(TTaskItem& task) {
  TaskDefinition* d = task.GetTaskDefinition();
  if (!d) return 0;
  return NodeText(FindChild(d->Principal(false), "RunLevel")) == u"HighestAvailable" ? 1 : 0;
}

void SetRunLevel(TTaskItem& task, int level) {
  TaskDefinition* d = task.GetTaskDefinition();
  // A missing RunLevel already reads as 0, so setting 0 on such a task adds no element.
  if (!d || RunLevelOf(task) == level) return;
  SetNodeText(EnsureChild(d->Principal(true), "RunLevel"), level == 1 ? u"HighestAvailable" : u"LeastPrivilege");
}

}  // namespace vr::tasks
