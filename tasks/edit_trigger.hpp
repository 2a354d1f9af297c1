// The trigger editor's logic: one Task Scheduler 2.0 trigger, its kind fixed;
// OK writes only what the user changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tasks/task_dialog_support.hpp"

namespace vr::tasks {

struct EditTriggerForm {
  std::u16string kindCaption;
  int page = 0;  // 0 schedule, 1 logon, 2 startup, 3 idle, 4 event, 5 session
  // Schedule page.
  int scheduleKind = 0;  // 0 one time, 1 daily, 2 weekly, 3 monthly
  TDateTime startDate = 0, startTime = 0;
  int recurDays = 1, recurWeeks = 1;
  std::array<bool, 7> weekDays{};  // Sunday first
  bool monthlyByDays = true;       // "Days:" (else "On:")
  uint32_t months = 0, monthDays = 0, dowWeeks = 0, dowWeekDays = 0;
  // Logon and session pages.
  bool specificUser = false;
  std::u16string userName;
  bool showConnectionFrom = false;
  bool localComputer = true;
  // Event page.
  std::u16string subscription, valueQueries;
  // Advanced settings.
  std::u16string delayCaption = u"Delay task for up to (random delay):";
  bool delayAllowed = true, delay = false;
  ChoiceList delayList{{u"30 seconds", u"1 minute", u"30 minutes", u"1 hour", u"8 hours", u"1 day"}, 3};
  bool repeat = false;
  ChoiceList repeatTime{{u"5 minutes", u"10 minutes", u"15 minutes", u"30 minutes", u"1 hour"}, 4};
  ChoiceList repeatDuration{{u"Indefinitely", u"15 minutes", u"30 minutes", u"1 hour", u"12 hours", u"1 day"}, 5};
  bool stopAtDurationEnd = false;
  bool stopIfLonger = false;
  ChoiceList stopIfLongerList{
      {u"30 minutes", u"1 hour", u"2 hours", u"4 hours", u"8 hours", u"12 hours", u"1 day", u"3 days"}, 7};
  bool expire = false;
  TDateTime expireDateTime = 0;
  bool enabled = true;

  bool operator==(const EditTriggerForm&) const = default;
};

// Seconds of a duration list entry ("30 seconds", "2 hours", "Indefinitely" 0).
uint32_t DurationEntrySeconds(const std::u16string& entry);
// Seconds of an ISO 8601 duration (PT30S, PT1H, P3D...); empty gives 0.
uint32_t ISODurationToSeconds(const std::u16string& text);
// The first entry that stands for these seconds, or -1.
int EntryForSeconds(const ChoiceList& list, uint32_t seconds);

class EditTriggerPresenter {
 public:
  EditTriggerPresenter(TTrigger& trigger, DialogMessages& messages, TDateTime now);
  EditTriggerForm form;

  // Enable rules.
  bool ScheduleSheetVisible(int sheet) const { return form.scheduleKind == sheet; }
  bool MonthDaysEnabled() const { return form.monthlyByDays; }
  bool MonthWeeksEnabled() const { return !form.monthlyByDays; }
  bool UserNameEnabled() const { return form.specificUser; }
  bool DelayListEnabled() const { return form.delayAllowed && form.delay; }
  bool RepeatEnabled() const { return form.repeat; }
  bool StopListEnabled() const { return form.stopIfLonger; }
  bool ExpireEnabled() const { return form.expire; }
  // The mask a selection button edits (kind as for the monthly selection).
  uint32_t& Mask(int kind);

  // OK: writes what changed into the trigger. False when the form is refused
  // (a message was shown; the window stays open).
  bool Ok();

 private:
  pugi::xml_node Node() const { return trigger_.GetVistaTrigger(); }
  const char* DelayElement() const;
  uint32_t StoredSeconds(const char* element) const;
  bool Refuse(const char* text);

  TTrigger& trigger_;
  DialogMessages& messages_;
  EditTriggerForm initial_;
};

}  // namespace vr::tasks
