// Task items: actions, account, task XML and binary data.
#include <cstring>
#include <iterator>

#include "tasks/task_scheduler.hpp"

namespace vr::tasks {

namespace {
struct Kind {
  int32_t type;
  const char* element;
  const char* caption;
};
const Kind kKinds[] = {{0, "Exec", msg::kActionExec},
                       {5, "ComHandler", msg::kActionCom},
                       {6, "SendEmail", msg::kActionEmail},
                       {7, "ShowMessage", msg::kActionMessage}};

const Kind* KindOf(int32_t type) {
  for (const auto& k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}

std::u16string Child(const pugi::xml_node& n, const char* name) { return NodeText(FindChild(n, name)); }
}  // namespace

int32_t TTaskItem::ActionType(const pugi::xml_node& action) {
  std::string n = LocalName(action);
  for (const auto& k : kKinds)
    if (n == k.element) return k.type;
  return -1;
}

pugi::xml_node TTaskItem::ActionAt(int32_t index) const {
  auto actions = NeedDefinition().Actions();
  if (index < 1 || index > static_cast<int32_t>(actions.size())) RaiseOle(hr::kInvalidArg);
  return actions[static_cast<size_t>(index - 1)];
}

// The program action at CurrentAction; with `ensure`, a task without actions
// first gets one (and CurrentAction 1).
pugi::xml_node TTaskItem::ExecAction(bool ensure) {
  TaskDefinition& d = NeedDefinition();
  if (ensure && d.Actions().empty()) {
    d.AddAction("Exec");
    CurrentTask = 1;
  }
  pugi::xml_node a = ActionAt(CurrentTask);
  if (ActionType(a) != 0) RaiseOle(hr::kNoInterface);
  return a;
}

std::u16string TTaskItem::ApplicationName() {
  if (!V2()) return Need1().ApplicationName();
  auto actions = NeedDefinition().Actions();
  pugi::xml_node a;
  if (CurrentTask == 0) {
    if (actions.empty()) return Utf8ToUtf16(msg::kEmpty);
    if (actions.size() > 1) return Utf8ToUtf16(msg::kMultipleActions);
    a = actions[0];
  } else {
    a = ActionAt(CurrentTask);
  }
  int32_t type = ActionType(a);
  if (type == 0) return Child(a, "Command");
  if (const Kind* k = KindOf(type)) return Utf8ToUtf16(k->caption);
  return {};
}

void TTaskItem::SetApplicationName(const std::u16string& v) {
  if (!V2()) return Need1().SetApplicationName(v);
  SetNodeText(EnsureChild(ExecAction(true), "Command"), v);
}

// Reading the parameters chooses the first action when none is chosen; a task
// without actions has no action 1 and raises.
std::u16string TTaskItem::Parameters() {
  if (!V2()) return Need1().Parameters();
  NeedDefinition();
  if (CurrentTask < 1) CurrentTask = 1;
  return Child(ExecAction(false), "Arguments");
}

void TTaskItem::SetParameters(const std::u16string& v) {
  if (!V2()) return Need1().SetParameters(v);
  pugi::xml_node a = ExecAction(true);
  if (v.empty()) {
    if (auto n = FindChild(a, "Arguments")) a.remove_child(n);
    return;
  }
  SetNodeText(EnsureChild(a, "Arguments"), v);
}

// Reading the folder never adds an action: a task without actions reads an
// empty text.
std::u16string TTaskItem::WorkingDirectory() {
  if (!V2()) return Need1().WorkingDirectory();
  if (NeedDefinition().Actions().empty()) return {};
  return Child(ExecAction(false), "WorkingDirectory");
}

void TTaskItem::SetWorkingDirectory(const std::u16string& v) {
  if (!V2()) return Need1().SetWorkingDirectory(v);
  pugi::xml_node a = ExecAction(true);
  if (v.empty()) {
    if (auto n = FindChild(a, "WorkingDirectory")) a.remove_child(n);
    return;
  }
  SetNodeText(EnsureChild(a, "WorkingDirectory"), v);
}

std::u16string TTaskItem::ActionText(int type, const char* field) {
  if (!V2()) return {};
  NeedDefinition();
  if (CurrentTask < 1) return {};
  pugi::xml_node a = ActionAt(CurrentTask);
  if (ActionType(a) != type) RaiseOle(hr::kNoInterface);
  return Child(a, field);
}

void TTaskItem::SetActionText(int type, const char* field, const std::u16string& v) {
  NeedDefinition();
  if (CurrentTask < 1) return;
  pugi::xml_node a = ActionAt(CurrentTask);
  if (ActionType(a) != type) RaiseOle(hr::kNoInterface);
  SetNodeText(EnsureChild(a, field), v);
}

int32_t TTaskItem::ActionsCount() {
  if (!V2()) return 0;
  return static_cast<int32_t>(NeedDefinition().Actions().size());
}

pugi::xml_node TTaskItem::InsertAction(int32_t type) {
  if (!V2()) return {};
  TaskDefinition& d = NeedDefinition();
  const Kind* k = KindOf(type);
  if (!k) RaiseOle(hr::kInvalidArg);
  return d.AddAction(k->element);
}

void TTaskItem::RemoveAction(int32_t index) {
  if (!V2()) return;
  TaskDefinition& d = NeedDefinition();
  auto actions = d.Actions();
  if (index < 1 || index > static_cast<int32_t>(actions.size())) return;
  // The later actions move down by one; CurrentAction stays the number it was.
  d.RemoveAction(actions[static_cast<size_t>(index - 1)]);
}

void TTaskItem::GetTasksLists(std::vector<std::u16string>& list1, std::vector<std::u16string>& list2) {
  std::vector<int32_t> ignored;
  GetTasksLists(list1, list2, ignored);
}

void TTaskItem::GetTasksLists(std::vector<std::u16string>& list1, std::vector<std::u16string>& list2,
                              std::vector<int32_t>& types) {
  if (!V2()) {
    if (!FInterface) NotActivated();
    RaiseOle(hr::kNoInterface);
  }
  TaskDefinition registered = TaskDefinition::FromXml(NeedRegistered().Xml());
  types.clear();
  for (pugi::xml_node a : registered.Actions()) {
    int32_t type = ActionType(a);
    types.push_back(type);
    const Kind* k = KindOf(type);
    if (!k) continue;
    list2.push_back(Utf8ToUtf16(k->caption));
    switch (type) {
      case 0: list1.push_back(Child(a, "Command")); break;
      case 5: list1.push_back(Child(a, "ClassId")); break;
      case 6: list1.push_back(Child(a, "To") + u" " + Child(a, "Subject")); break;
      default: list1.push_back(Child(a, "Title")); break;
    }
  }
}

// ---- account ----

void TTaskItem::RegisterWith(const std::u16string& user, const std::u16string& password, TTaskLogonType type) {
  TaskDefinition& def = NeedDefinition();
  if (!FTaskManager->Connected2()) throw ESchedulerError(msg::kServiceNotRunning);
  std::u16string folder = FTaskManager->CurrentFolderPath.empty() ? u"\\" : FTaskManager->CurrentFolderPath;
  TaskService2Port* s = FTaskManager->Service2();
  s->GetFolder(folder);
  s->RegisterTask(folder, Name(), def.Xml(), kTaskCreateOrUpdate, user, password, static_cast<int32_t>(type));
}

void TTaskItem::SetAccountInformation(const std::u16string& account, const std::u16string& password,
                                      const std::u16string& group) {
  if (!V2()) {
    WorkItemPort& w = Need1();
    // An empty name without a password is the work item's form of the local
    // system account; so is the system account asked for by name. The other
    // service accounts have no such form: written as the empty name the task
    // would run as SYSTEM, so they are refused and the work item keeps its account.
    if (password.empty() && IsLowRightsServiceAccountName(account))
      throw ETaskError(Fmt(msg::kServiceAccountNeedsTaskService2, {account}));
    if (password.empty() && (account.empty() || IsServiceAccountName(account))) {
      w.SetAccountInformation(u"", u"", false);
      return;
    }
    w.SetAccountInformation(account, password, !password.empty());
    return;
  }
  TaskDefinition& d = NeedDefinition();
  // A registration the Task Scheduler refuses (a wrong password) leaves the
  // item as it was: its definition and the account it registers with (the
  // stored account changes only after the registration).
  pugi::xml_document saved;
  if (pugi::xml_node principals = FindChild(d.Root(), "Principals")) saved.append_copy(principals);
  try {
    pugi::xml_node p = d.Principal(true);
    auto drop = [&](const char* name) {
      if (auto n = FindChild(p, name)) p.remove_child(n);
    };
    if (!group.empty()) {
      drop("UserId");
      SetNodeText(EnsureChild(p, "GroupId"), group);
      SetLogonTypeOfPrincipal(p, TTaskLogonType::tltGroup);
      RegisterWith(group, u"", TTaskLogonType::tltGroup);
      FTaskSched2UserID = group;
      FTaskSched2Pw.Wipe();
      return;
    }
    drop("GroupId");
    if (!password.empty()) {
      SetNodeText(EnsureChild(p, "UserId"), account);
      SetLogonTypeOfPrincipal(p, TTaskLogonType::tltPassword);
      RegisterWith(account, password, TTaskLogonType::tltPassword);
      FTaskSched2UserID = account;
      FTaskSched2Pw.Assign(password);
      return;
    }
    TTaskLogonType type = TTaskLogonType::tltInteractiveToken;
    if (account.empty()) {
      // Nothing given: the local system account, as a service account.
      SetNodeText(EnsureChild(p, "UserId"), u"System");
      type = TTaskLogonType::tltServiceAccount;
    } else {
      SetNodeText(EnsureChild(p, "UserId"), account);
      // The system account named with no password is a service account too:
      // the Task Scheduler refuses it with an interactive token.
      if (IsServiceAccountName(account)) type = TTaskLogonType::tltServiceAccount;
    }
    SetLogonTypeOfPrincipal(p, type);
    RegisterWith(u"", u"", type);
    FTaskSched2UserID.clear();
    FTaskSched2Pw.Wipe();
  } catch (...) {
    pugi::xml_node root = d.Root();
    pugi::xml_node changed = FindChild(root, "Principals");
    if (pugi::xml_node old = saved.first_child()) root.insert_copy_before(old, changed);
    root.remove_child(changed);
    throw;
  }
}

std::u16string TTaskItem::AccountName() {
  if (!V2()) return Need1().AccountInformation();
  pugi::xml_node p = NeedDefinition().Principal(false);
  if (LogonTypeOfPrincipal(p) == TTaskLogonType::tltGroup) return NodeText(FindChild(p, "GroupId"));
  return NodeText(FindChild(p, "UserId"));
}

// ---- XML ----

std::u16string TTaskItem::Xml() {
  if (FTaskManager->UseTaskScheduler1Only || !V2()) throw ETaskError(msg::kNeedTaskService2);
  return NeedDefinition().Xml();
}

void TTaskItem::SetXml(const std::u16string& xml) {
  if (FTaskManager->UseTaskScheduler1Only || !V2()) throw ETaskError(msg::kNeedTaskService2);
  NeedDefinition();
  // The Task Scheduler's own definition takes the text first: what it rejects
  // fails here, with its result code and text.
  if (FTaskManager->Connected2()) FTaskManager->Service2()->LoadDefinitionXml(xml);
  auto replacement = std::make_unique<TaskDefinition>(TaskDefinition::FromXml(xml));
  // The trigger objects refer to the old definition: they are read again from
  // the new one, so none writes old values back. All of it or nothing: the item
  // changes only once the new triggers have been read.
  std::vector<std::unique_ptr<TTrigger>> triggers;
  FTriggers->ReadTriggers(replacement.get(), triggers);
  *FTaskDefinition = std::move(*replacement);  // the same object: callers may hold it
  FTriggers->items_ = std::move(triggers);
  // CurrentAction stays the number it was, as after RemoveAction.
}

// ---- binary data ----

void TTaskItem::GetBinaryData(std::ostream& out) {
  if (V2()) {
    std::u16string text = NeedDefinition().Text({"Data"});
    for (char16_t c : text) {
      out.put(static_cast<char>(c & 0xFF));
      out.put(static_cast<char>(c >> 8));
    }
    return;
  }
  std::vector<uint8_t> data = Need1().WorkItemData();
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void TTaskItem::SetBinaryData(std::istream& in) {
  if (V2()) NeedDefinition();
  else Need1();
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (V2()) {
    // The data is kept as the text of an XML element: it must be whole UTF-16
    // code units that XML can hold, or it would come back changed.
    if (bytes.size() % 2 != 0) throw ETaskError(msg::kTaskDataNotText);
    std::u16string text;
    for (size_t i = 0; i < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      bool ok = c >= 0x20 || c == 0x09 || c == 0x0A;
      if (c >= 0xD800 && c <= 0xDBFF) ok = i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF, ++i;
      else if (c >= 0xDC00 && c <= 0xDFFF) ok = false;
      if (c == 0xFFFE || c == 0xFFFF) ok = false;
      if (!ok) throw ETaskError(msg::kTaskDataNotText);
    }
    if (text.empty())
      NeedDefinition().Remove({"Data"});
    else
      NeedDefinition().SetText({"Data"}, text);
    return;
  }
  if (bytes.size() > 65535) throw ETaskError(Fmt(msg::kWorkItemDataTooLong, {IntToStr(static_cast<int64_t>(bytes.size()))}));
  if (bytes.empty()) return;  // the work item keeps its data
  Need1().SetWorkItemData(bytes);
}

std::u16string TTaskItem::CurFile() {
  if (V2()) {
    NeedRegistered();
    RaiseOle(hr::kNoInterface);
  }
  return Need1().CurFile();
}

void TTaskItem::EditWorkItem() {
  if (V2()) return;
  Need1().EditWorkItem();
}

}  // namespace vr::tasks
