// The run history of a Task Scheduler 2.0 task, read from the Task Scheduler's
// operational event channel through an event-source port.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.hpp"

namespace vr::tasks {

inline constexpr char16_t kHistoryChannel[] = u"Microsoft-Windows-TaskScheduler/Operational";

using Guid = std::array<uint8_t, 16>;

struct TRawHistoryEvent {
  bool HasEventTime = false;
  TDateTime EventTime = 0;  // local
  bool HasActivityId = false;
  Guid ActivityId{};
  bool HasResultCode = false;
  uint32_t ResultCode = 0;
  std::u16string ActionName;
};

class EventSourcePort {
 public:
  virtual ~EventSourcePort() = default;
  virtual TDateTime Now() = 0;  // local time
  // Local time to UTC in the current zone; False when it cannot be converted.
  virtual bool LocalToUtc(const SystemTime& local, SystemTime& utc) = 0;
  // Runs the query on the channel, newest event first. False when the event log
  // cannot be queried (no library, a refused query): an empty history, no error.
  // A rendering failure raises.
  virtual bool Query(const std::u16string& channel, const std::u16string& query,
                     std::vector<TRawHistoryEvent>& events) = 0;
};

class TTaskHistoryEntry {
 public:
  Guid ActivityId() const { return FActivityId; }
  bool HasActivityId() const { return FHasActivityId; }
  TDateTime StartTime() const { return FStartTime; }
  TDateTime EndTime() const { return FEndTime; }
  bool HasEndTime() const { return FHasEndTime; }
  uint32_t ResultCode() const { return FResultCode; }
  bool HasResultCode() const { return FHasResultCode; }
  std::u16string ActionName() const { return FActionName; }
  int32_t EventCount() const { return FEventCount; }
  bool Succeeded() const { return FHasResultCode && FResultCode == 0; }

 private:
  friend void MergeHistoryEvent(TTaskHistoryEntry& entry, const TRawHistoryEvent& e);
  friend class TTaskHistory;
  Guid FActivityId{};
  bool FHasActivityId = false;
  TDateTime FStartTime = 0, FEndTime = 0;
  bool FHasEndTime = false;
  uint32_t FResultCode = 0;
  bool FHasResultCode = false;
  std::u16string FActionName;
  int32_t FEventCount = 0;
};

class TTaskHistory {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TTaskHistoryEntry& Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  const TTaskHistoryEntry& operator[](int i) const { return Items(i); }

  // Groups raw events (newest first) into runs, newest start first; keeps at
  // most maxRuns runs when maxRuns is 1 or more.
  static TTaskHistory FromEvents(const std::vector<TRawHistoryEvent>& events, int32_t maxRuns);

 private:
  std::vector<TTaskHistoryEntry> items_;
};

void MergeHistoryEvent(TTaskHistoryEntry& entry, const TRawHistoryEvent& e);

std::u16string EscapeXmlText(const std::u16string& s);
// "yyyy-mm-ddThh:nn:ss.zzzZ" of a local value in UTC (0001-01-01... below 1).
std::u16string HistoryQueryTime(TDateTime local, EventSourcePort& source);
// The event query for a task path between two local times (an end below 1: now).
// False when the path cannot be written as an XPath literal (it holds both
// quote characters, which no task name can).
bool BuildHistoryQuery(const std::u16string& taskPath, TDateTime begin, TDateTime end, EventSourcePort& source,
                       std::u16string& query);

}  // namespace vr::tasks
