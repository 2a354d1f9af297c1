/*
 * Copies task actions from their XML elements into typed records and back. ReadActionRecord picks
 * the record class by the element's kind and fills it; an editor changes the fields, and
 * WriteToAction puts them into an element of the same kind. The numeric kind held in type_ also
 * decides the casts elsewhere, so it must agree with the record's class.
 */
#include "tasks/action_records.hpp"

#include "tasks/task_dialog_support.hpp"

namespace vr::tasks {

namespace {
std::u16string Text(const pugi::xml_node& n, const char* name) { return NodeText(FindChild(n, name)); }
// False for an empty node as well, so the writers do nothing when there is no action.
bool IsKind(const pugi::xml_node& action, int32_t type) { return action && TTaskItem::ActionType(action) == type; }
}  // namespace

void TExecActionRecord::ReadFromAction(const pugi::xml_node& action) {
  Path = Text(action, "Command");
  Arguments = Text(action, "Arguments");
  WorkingDirectory = Text(action, "WorkingDirectory");
}

void TExecActionRecord::WriteToAction(pugi::xml_node action) const {
  // The kind check keeps program elements out of an action of another kind.
  if (!IsKind(action, 0)) return;
  SetChildText(action, "Command", Path);
  SetChildText(action, "Arguments", Arguments);
  SetChildText(action, "WorkingDirectory", WorkingDirectory);
}

void TEmailActionRecord::ReadFromAction(const pugi::xml_node& action) {
  From = Text(action, "From");
  To_ = Text(action, "To");
  Subject = Text(action, "Subject");
  Body = Text(action, "Body");
  // The list is appended to below, so without clearing it a second read would double the
  // attachments.
  Attachments.clear();
  for (pugi::xml_node f = FindChild(action, "Attachments").first_child(); f; f = f.next_sibling())
    if (f.type() == pugi::node_element) Attachments.push_back(NodeText(f));
  Server = Text(action, "Server");
}

void TEmailActionRecord::WriteToAction(pugi::xml_node action) const {
  if (!IsKind(action, 6)) return;
  SetChildText(action, "From", From);
  SetChildText(action, "To", To_);
  SetChildText(action, "Subject", Subject);
  SetChildText(action, "Body", Body);
  SetChildText(action, "Server", Server);
}

void TShowMessageActionRecord::ReadFromAction(const pugi::xml_node& action) {
  // A COM handler also ends up in this class; its fields then stay empty instead of taking texts
  // from an unrelated element.
  if (!IsKind(action, 7)) return;
  MessageBody = Text(action, "Body");
  Title = Text(action, "Title");
}

void TShowMessageActionRecord::WriteToAction(pugi::xml_node action) const {
  if (!IsKind(action, 7)) return;
  SetChildText(action, "Title", Title);
  SetChildText(action, "Body", MessageBody);
}

std::unique_ptr<TActionRecord> ReadActionRecord(const pugi::xml_node& action, int32_t index) {
  std::unique_ptr<TActionRecord> r;
  switch (TTaskItem::ActionType(action)) {
    case 0: r = std::make_unique<TExecActionRecord>(); break;
    case 6: r = std::make_unique<TEmailActionRecord>(); break;
    // Such a record has type_ 7 whatever the element's kind is. To get "(Unknown)" from
    // ActionKindCaption, pass the kind of the element, not the record's type_.
    default: r = std::make_unique<TShowMessageActionRecord>(); break;
  }
  r->ActionIndex = index;
  r->ReadFromAction(action);
  // A pugi node is only a handle into its document, so it is usable only as long as that document
  // and the element exist.
  r->OriginalAction = action;
  return r;
}

std::u16string ActionKindCaption(uint32_t type) {
  switch (type) {
    case 0: return u"Start a program";
    case 6: return u"Send an e-mail (deprecated)";
    case 7: return u"Display a message (deprecated)";
    default: return u"(Unknown)";
  }
}

std::u16string ActionDetails(const TActionRecord& record) {
  // The casts are unchecked and rely on type_ alone. Path "cmd.exe" with Arguments "/c dir" gives
  // "cmd.exe /c dir".
  switch (record.type_) {
    case 0: {
      auto& r = static_cast<const TExecActionRecord&>(record);
      return r.Path + u" " + r.Arguments;
    }
    case 6: {
      auto& r = static_cast<const TEmailActionRecord&>(record);
      return r.To_ + u" " + r.Subject;
    }
    default: return static_cast<const TShowMessageActionRecord&>(record).Title;
  }
}

}  // namespace vr::tasks
