// Action records: a copy of one Task Scheduler 2.0 action that a dialog edits
// and writes back on request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tasks/task_xml.hpp"

namespace vr::tasks {

class TActionRecord {
 public:
  explicit TActionRecord(uint32_t type) : type_(type) {}
  virtual ~TActionRecord() = default;
  int32_t ActionIndex = 0;        // task's action number (from 1); 0 new; -1 added in a dialog
  uint32_t type_;                 // 0 exec, 6 e-mail, 7 message
  pugi::xml_node OriginalAction;  // the action read from or inserted as; none for a new one
  virtual void ReadFromAction(const pugi::xml_node& action) = 0;
  // Writes only values that differ from the action's, so an unchanged record leaves the action as it is.
  virtual void WriteToAction(pugi::xml_node action) const = 0;
  virtual std::unique_ptr<TActionRecord> Clone() const = 0;
};

class TExecActionRecord : public TActionRecord {
 public:
  TExecActionRecord() : TActionRecord(0) {}
  std::u16string Path, Arguments, WorkingDirectory;
  void ReadFromAction(const pugi::xml_node& action) override;
  void WriteToAction(pugi::xml_node action) const override;
  std::unique_ptr<TActionRecord> Clone() const override { return std::make_unique<TExecActionRecord>(*this); }
};

class TEmailActionRecord : public TActionRecord {
 public:
  TEmailActionRecord() : TActionRecord(6) {}
  std::u16string Server, Subject, To_, Cc, Bcc, ReplyTo, From;
  std::vector<std::u16string> HeaderFields;
  std::u16string Body;
  std::vector<std::u16string> Attachments;
  void ReadFromAction(const pugi::xml_node& action) override;
  void WriteToAction(pugi::xml_node action) const override;
  std::unique_ptr<TActionRecord> Clone() const override { return std::make_unique<TEmailActionRecord>(*this); }
};

// Also holds actions of other kinds (a COM handler): those are listed, never
// read into the fields and never written.
class TShowMessageActionRecord : public TActionRecord {
 public:
  TShowMessageActionRecord() : TActionRecord(7) {}
  std::u16string Title, MessageBody;
  void ReadFromAction(const pugi::xml_node& action) override;
  void WriteToAction(pugi::xml_node action) const override;
  std::unique_ptr<TActionRecord> Clone() const override { return std::make_unique<TShowMessageActionRecord>(*this); }
};

// A record for an action element by its kind (exec, e-mail, anything else a message record), read from it.
std::unique_ptr<TActionRecord> ReadActionRecord(const pugi::xml_node& action, int32_t index);

// The action kind captions of the 2.0 dialogs, and a record's details text.
std::u16string ActionKindCaption(uint32_t type);
std::u16string ActionDetails(const TActionRecord& record);

}  // namespace vr::tasks
