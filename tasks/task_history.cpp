/*
 * Reads a task's past runs from the Task Scheduler event channel and folds the events into one
 * entry per run. TTaskItem::GetHistory drives it: it builds a query from the task path and the
 * time range, has the event source run it, and hands the result to FromEvents, which passes each
 * event to MergeHistoryEvent. The events must come newest first, because the merge keeps the first
 * result code and the first action name it meets.
 */
#include "tasks/task_history.hpp"

#include <cstdio>

#include "platform/strings.hpp"
#include "tasks/task_scheduler.hpp"

namespace vr::tasks {

void MergeHistoryEvent(TTaskHistoryEntry& entry, const TRawHistoryEvent& e) {
  ++entry.FEventCount;
  if (e.HasEventTime) {
    // The first timed event sets both ends, so a run with a single timed event starts and ends at
    // the same moment.
    if (!entry.FHasEndTime) {
      entry.FStartTime = entry.FEndTime = e.EventTime;
      entry.FHasEndTime = true;
    } else {
      if (e.EventTime < entry.FStartTime) entry.FStartTime = e.EventTime;
      if (e.EventTime > entry.FEndTime) entry.FEndTime = e.EventTime;
    }
  }
  if (e.HasResultCode && !entry.FHasResultCode) {
    entry.FResultCode = e.ResultCode;
    entry.FHasResultCode = true;
  }
  if (entry.FActionName.empty() && !e.ActionName.empty()) entry.FActionName = e.ActionName;
}

// An event without an activity id cannot be tied to others and becomes a run of its own. Ids A, B,
// A give two runs, the first with two events.
TTaskHistory TTaskHistory::FromEvents(const std::vector<TRawHistoryEvent>& events, int32_t maxRuns) {
  TTaskHistory h;
  std::vector<bool> used(events.size(), false);
  for (size_t i = 0; i < events.size(); ++i) {
    if (used[i]) continue;
    used[i] = true;
    TTaskHistoryEntry entry;
    entry.FActivityId = events[i].ActivityId;
    entry.FHasActivityId = events[i].HasActivityId;
    MergeHistoryEvent(entry, events[i]);
    if (events[i].HasActivityId) {
      for (size_t j = i + 1; j < events.size(); ++j) {
        if (used[j] || !events[j].HasActivityId || events[j].ActivityId != events[i].ActivityId) continue;
        used[j] = true;
        MergeHistoryEvent(entry, events[j]);
      }
    }
    h.items_.push_back(entry);
  }
  // Insertion sort: newest start first, equal starts keep their order.
  for (size_t i = 1; i < h.items_.size(); ++i)
    for (size_t j = i; j > 0 && h.items_[j].FStartTime > h.items_[j - 1].FStartTime; --j)
      std::swap(h.items_[j], h.items_[j - 1]);
  // Cut after the sort, so the runs with the oldest starts go. A maxRuns of 0 or less keeps every
  // run.
  if (maxRuns >= 1)
    while (h.items_.size() > static_cast<size_t>(maxRuns)) h.items_.pop_back();
  return h;
}

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again.
std::u16string EscapeXmlText(const std::u16string& s) {
  std::u16string r;
  for (char16_t c : s) {
    if (c == u'&') r += u"&amp;";
    else if (c == u'<') r += u"&lt;";
    else if (c == u'>') r += u"&gt;";
    else r += c;
  }
  return r;
}

std::u16string HistoryQueryTime(TDateTime local, EventSourcePort& source) {
  if (local < 1) return u"0001-01-01T00:00:00.000Z";
  SystemTime st = DateTimeToSystemTime(local), utc;
  // Without a conversion the local time is used as if it were UTC: the query can still run, with
  // its bounds off by the zone offset.
  if (!source.LocalToUtc(st, utc)) utc = st;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", utc.wYear, utc.wMonth, utc.wDay, utc.wHour,
                utc.wMinute, utc.wSecond, utc.wMilliseconds);
  return Utf8ToUtf16(buf);
}

bool BuildHistoryQuery(const std::u16string& taskPath, TDateTime begin, TDateTime end, EventSourcePort& source,
                       std::u16string& query) {
  if (end < 1) end = source.Now();
  // The path goes into an XPath string literal: delimited by apostrophes, or by
  // double quotes when it holds an apostrophe.
  bool apostrophe = taskPath.find(u'\'') != std::u16string::npos;
  bool quote = taskPath.find(u'"') != std::u16string::npos;
  if (apostrophe && quote) return false;
  // The path is escaped first and the delimiters are added after it, otherwise the ampersand of
  // the quote entity would be escaped too.
  std::u16string literal = apostrophe ? u"&quot;" + EscapeXmlText(taskPath) + u"&quot;"
                                      : u"'" + EscapeXmlText(taskPath) + u"'";
  const std::u16string channel = kHistoryChannel;
  query = u"<QueryList><Query Id=\"0\" Path=\"" + channel + u"\"><Select Path=\"" + channel +
          u"\">*[System[TimeCreated[@SystemTime&gt;='" + HistoryQueryTime(begin, source) +
          u"' and @SystemTime&lt;='" + HistoryQueryTime(end, source) +
          u"']]] and *[EventData[Data[@Name='TaskName']=" + literal + u"]]</Select></Query></QueryList>";
  return true;
}

TTaskHistory TTaskItem::GetHistory(TDateTime begin, TDateTime end, int32_t maxRuns) {
  if (!FTaskManager->RunningVistaOrLater()) throw ETaskError(msg::kHistoryNeedsVista);
  RegisteredTaskPort& task = NeedRegistered();
  EventSourcePort* source = FTaskManager->Events();
  // No event source, a path that cannot be quoted and a refused query each end as an empty
  // history, not as an error.
  if (!source) return {};
  std::u16string query;
  if (!BuildHistoryQuery(task.Path(), begin, end, *source, query)) return {};
  std::vector<TRawHistoryEvent> events;
  if (!source->Query(kHistoryChannel, query, events)) return {};
  return TTaskHistory::FromEvents(events, maxRuns);
}

}  // namespace vr::tasks
