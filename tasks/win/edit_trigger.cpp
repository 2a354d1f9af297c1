// The trigger editor window over its logic (tasks/edit_trigger.hpp).
#include "tasks/win/edit_trigger.hpp"

#include <cmath>

#include "platform/win/ui/controls.hpp"
#include "tasks/edit_trigger.hpp"
#include "tasks/select_monthly_settings.hpp"
#include "tasks/win/edit_trigger_ids.h"
#include "tasks/win/select_monthly_settings.hpp"
#include "tasks/win/task_dialog_win.hpp"

namespace vr::tasks::win {

namespace {

// Edits one trigger in a modal dialog whose visible page depends on the trigger's kind. OnOpen
// fills the controls from the presenter's form, Collect copies them back, and Refresh enables
// controls by the presenter's rules, so Collect has to run before it. The month and weekday masks
// bypass Collect: their edit buttons store them through the presenter and ShowMasks displays them
// as text. On OK the form is collected once more and the presenter's Ok decides whether the window
// closes.
TDateTime NowLocal() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  // The date is a whole number of days and the time a fraction of one. Milliseconds are passed as
  // 0, so the result falls on a whole second.
  return EncodeDate(st.wYear, st.wMonth, st.wDay) + EncodeTime(st.wHour, st.wMinute, st.wSecond, 0);
}

class TfrmEditTrigger : public TaskDialog {
 public:
  // The presenter also receives this window. The TaskDialog base is already built at that point,
  // but shownDate_, declared after p_, is not yet initialized.
  explicit TfrmEditTrigger(TTrigger& trigger) : TaskDialog(IDD_EDIT_TRIGGER), p_(trigger, *this, NowLocal()) {}

 protected:
  bool OnOpen() override {
    const EditTriggerForm& f = p_.form;
    ChoiceList kind{{f.kindCaption}, 0};
    FillCombo(IDC_ET_KIND, kind);
    // Only the page of the trigger's kind is shown.
    ShowRange(200, 299, f.page == 0);
    // Pages 1 and 5 share the user controls. The connection choice on the next line appears on
    // page 5 only, and only if the form asks for it.
    ShowRange(300, 305, f.page == 1 || f.page == 5);
    ShowRange(IDC_ET_CONNECTION, IDC_ET_LOCAL, f.page == 5 && f.showConnectionFrom);
    Show(IDC_ET_STARTUP_TEXT, f.page == 2);
    Show(IDC_ET_IDLE_TEXT, f.page == 3);
    ShowRange(340, 342, f.page == 4);
    if (f.page == 0) {
      // Relies on the schedule radio buttons having consecutive IDs in scheduleKind order. Kind 2,
      // for example, checks IDC_ET_ONETIME + 2 and shows 220 to 239, while kind 0 shows none of
      // the three detail ranges.
      SetChecked(IDC_ET_ONETIME + f.scheduleKind, true);
      ShowRange(210, 219, f.scheduleKind == 1);
      ShowRange(220, 239, f.scheduleKind == 2);
      ShowRange(240, 259, f.scheduleKind == 3);
      SetPickerValue(IDC_ET_START_DATE, f.startDate);
      // Read back from the picker rather than taken from the form, so Collect compares with what
      // the control really held on opening.
      shownDate_ = std::floor(PickerValue(IDC_ET_START_DATE));
      SetPickerValue(IDC_ET_START_TIME, f.startTime);
      SetUpDown(IDC_ET_DAYS_UD, 1, 10000, f.recurDays);
      SetUpDown(IDC_ET_WEEKS_UD, 1, 10000, f.recurWeeks);
      // Index 0 is Sunday, and the seven check boxes must keep consecutive IDs.
      for (int d = 0; d < 7; ++d) SetChecked(IDC_ET_SUNDAY + d, f.weekDays[static_cast<size_t>(d)]);
      SetChecked(f.monthlyByDays ? IDC_ET_BY_DAYS : IDC_ET_BY_WEEKS, true);
      ShowMasks();
    }
    if (f.page == 1 || f.page == 5) {
      SetChecked(f.specificUser ? IDC_ET_SPECIFIC_USER : IDC_ET_ANY_USER, true);
      SetText(IDC_ET_USER, f.userName);
      SetChecked(f.localComputer ? IDC_ET_LOCAL : IDC_ET_REMOTE, true);
    }
    if (f.page == 4) {
      vr::ui::Tab tabs(Item(IDC_ET_EVENT_TABS));
      tabs.Add(u"Subscription");
      tabs.Add(u"Value Queries");
      SetText(IDC_ET_SUBSCRIPTION, f.subscription);
      SetText(IDC_ET_QUERIES, f.valueQueries);
      // The first tab starts in front. The hidden text is still collected, so edits on either tab
      // are kept.
      Show(IDC_ET_QUERIES, false);
    }
    SetText(IDC_ET_DELAY, f.delayCaption);
    SetChecked(IDC_ET_DELAY, f.delay);
    FillCombo(IDC_ET_DELAY_LIST, f.delayList);
    SetChecked(IDC_ET_REPEAT, f.repeat);
    FillCombo(IDC_ET_REPEAT_LIST, f.repeatTime);
    FillCombo(IDC_ET_DURATION_LIST, f.repeatDuration);
    SetChecked(IDC_ET_STOP_AT_END, f.stopAtDurationEnd);
    SetChecked(IDC_ET_STOP_LONGER, f.stopIfLonger);
    FillCombo(IDC_ET_STOP_LONGER_LIST, f.stopIfLongerList);
    SetChecked(IDC_ET_EXPIRE, f.expire);
    // One control holds both date and time. The quoted parts of the format are literal separators.
    SendDlgItemMessageW(Handle(), IDC_ET_EXPIRE_TIME, DTM_SETFORMATW, 0,
                        reinterpret_cast<LPARAM>(L"yyyy'-'MM'-'dd' 'HH':'mm':'ss"));
    SetPickerValue(IDC_ET_EXPIRE_TIME, f.expireDateTime);
    SetChecked(IDC_ET_ENABLED, f.enabled);
    Collect();
    Refresh();
    return true;
  }

  bool OnControl(int id, int code, HWND) override {
    // Typing and list selections do not update the form at once; the next click or OK collects
    // them.
    if (code != BN_CLICKED) return false;
    // Maps the four mask buttons to their mask kind; -1 stands for any other control.
    int kind = id == IDC_ET_MONTHS_EDIT        ? mkMonths
               : id == IDC_ET_MONTH_DAYS_EDIT  ? mkDays
               : id == IDC_ET_DOW_WEEKS_EDIT   ? mkWeeks
               : id == IDC_ET_DOW_DAYS_EDIT    ? mkWeekDays
                                               : -1;
    if (kind >= 0) {
      // SelectMask works on a local copy, which is stored only if it returns true, so a cancelled
      // choice leaves the mask as it was.
      uint32_t mask = p_.Mask(kind);
      if (SelectMask(kind, mask)) p_.Mask(kind) = mask;
      ShowMasks();
      return true;
    }
    // Other clicks may have changed a check box or radio button, so the form is read again before
    // the enable rules are applied.
    Collect();
    Refresh();
    return false;
  }

  bool OnNotify(const NMHDR& h, LRESULT&) override {
    if (h.idFrom == IDC_ET_EVENT_TABS && h.code == TCN_SELCHANGE) {
      // The tab index follows the order of the Add calls in OnOpen: 0 is the subscription, 1 the
      // value queries.
      int tab = TabCtrl_GetCurSel(Item(IDC_ET_EVENT_TABS));
      Show(IDC_ET_SUBSCRIPTION, tab == 0);
      Show(IDC_ET_QUERIES, tab == 1);
      return true;
    }
    return false;
  }

  void OnOK() override {
    Collect();
    // When Ok returns false the window stays open with the user's input.
    if (p_.Ok()) End(IDOK);
  }

 private:
  void ShowMasks() {
    SetText(IDC_ET_MONTHS, MaskToText(mkMonths, p_.form.months));
    SetText(IDC_ET_MONTH_DAYS, MaskToText(mkDays, p_.form.monthDays));
    SetText(IDC_ET_DOW_WEEKS, MaskToText(mkWeeks, p_.form.dowWeeks));
    SetText(IDC_ET_DOW_DAYS, MaskToText(mkWeekDays, p_.form.dowWeekDays));
  }
  // The controls into the form.
  void Collect() {
    EditTriggerForm& f = p_.form;
    if (f.page == 0) {
      TDateTime d = PickerValue(IDC_ET_START_DATE), t = PickerValue(IDC_ET_START_TIME);
      if (std::floor(d) != shownDate_) f.startDate = std::floor(d);  // a date the user picked
      // Drops the date part of the picker value: 45000.75 becomes 0.75, which is 18:00.
      f.startTime = t - std::floor(t);
      // Only the fields of the active schedule are read; those of the others keep their form
      // values.
      if (f.scheduleKind == 1) f.recurDays = UpDownPos(IDC_ET_DAYS_UD);
      if (f.scheduleKind == 2) {
        f.recurWeeks = UpDownPos(IDC_ET_WEEKS_UD);
        for (int d2 = 0; d2 < 7; ++d2) f.weekDays[static_cast<size_t>(d2)] = Checked(IDC_ET_SUNDAY + d2);
      }
    }
    if (f.page == 1 || f.page == 5) {
      f.specificUser = Checked(IDC_ET_SPECIFIC_USER);
      f.userName = Text(IDC_ET_USER);
      // Without a connection choice on offer, localComputer keeps the value it was loaded with.
      if (f.showConnectionFrom) f.localComputer = Checked(IDC_ET_LOCAL);
    }
    if (f.page == 4) {
      f.subscription = Text(IDC_ET_SUBSCRIPTION);
      f.valueQueries = Text(IDC_ET_QUERIES);
    }
    f.delay = Checked(IDC_ET_DELAY);
    // Only the selected index is taken back; the entries of the list stay as the presenter built
    // them.
    f.delayList.index = ComboIndex(IDC_ET_DELAY_LIST);
    f.repeat = Checked(IDC_ET_REPEAT);
    f.repeatTime.index = ComboIndex(IDC_ET_REPEAT_LIST);
    f.repeatDuration.index = ComboIndex(IDC_ET_DURATION_LIST);
    f.stopAtDurationEnd = Checked(IDC_ET_STOP_AT_END);
    f.stopIfLonger = Checked(IDC_ET_STOP_LONGER);
    f.stopIfLongerList.index = ComboIndex(IDC_ET_STOP_LONGER_LIST);
    f.expire = Checked(IDC_ET_EXPIRE);
    // With expiry off, the earlier date and time stay in the form.
    if (f.expire) f.expireDateTime = PickerValue(IDC_ET_EXPIRE_TIME);
    f.enabled = Checked(IDC_ET_ENABLED);
  }
  // Enable rules from the logic.
  void Refresh() {
    // The kind is shown for information only: its list has a single entry and is disabled on every
    // refresh.
    Enable(IDC_ET_KIND, false);
    Enable(IDC_ET_MONTH_DAYS, p_.MonthDaysEnabled());
    Enable(IDC_ET_MONTH_DAYS_EDIT, p_.MonthDaysEnabled());
    for (int id : {IDC_ET_DOW_WEEKS, IDC_ET_DOW_WEEKS_EDIT, IDC_ET_DOW_DAYS, IDC_ET_DOW_DAYS_EDIT})
      Enable(id, p_.MonthWeeksEnabled());
    Enable(IDC_ET_USER, p_.UserNameEnabled());
    // The check box depends on whether the trigger allows a delay at all, its list on a separate
    // presenter rule.
    Enable(IDC_ET_DELAY, p_.form.delayAllowed);
    Enable(IDC_ET_DELAY_LIST, p_.DelayListEnabled());
    for (int id : {IDC_ET_REPEAT_LIST, IDC_ET_DURATION_LIST, IDC_ET_DURATION_LABEL, IDC_ET_STOP_AT_END})
      Enable(id, p_.RepeatEnabled());
    Enable(IDC_ET_STOP_LONGER_LIST, p_.StopListEnabled());
    Enable(IDC_ET_EXPIRE_TIME, p_.ExpireEnabled());
    Enable(IDC_ET_SYNCH, p_.ExpireEnabled());
  }

  EditTriggerPresenter p_;
  TDateTime shownDate_ = 0;
};

}  // namespace

bool EditTrigger(TTrigger& trigger) {
  TfrmEditTrigger w(trigger);
  return w.Run() == IDOK;
}

}  // namespace vr::tasks::win
