// The task properties window over its logic (tasks/props_dlg.hpp).
#include "tasks/win/props_dlg.hpp"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cmath>
#include <utility>

#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/fonts.hpp"
#include "tasks/props_dlg.hpp"
#include "tasks/win/props_dlg_ids.h"
#include "tasks/win/select_actions.hpp"
#include "tasks/win/task_account.hpp"
#include "tasks/win/task_dialog_win.hpp"
#include "tasks/win/task_properties_dialog.hpp"

namespace vr::tasks::win {

namespace {

// A unit-by-unit copy is enough, since wchar_t is 16 bits on Windows: surrogate pairs pass through
// unchanged.
std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// Entry i is the caption of form.flags[i], so the order is fixed by the form. The count of 12 is
// repeated in the loops that fill, tick and collect the list.
const char16_t* const kFlags1[] = {u"Interactive", u"Delete When Done", u"Disabled", u"Hidden", u"Run Only If Logged On",
                                   u"Start Only If Idle", u"System Required", u"Kill On Idle End",
                                   u"Restart On Idle Resume", u"Dont Start If On Batteries",
                                   u"Kill If Going On Batteries", u"Run If Connected To Internet"};
// Captions for form.vistaFlags, matched by position in the same way. Here the loops use 13.
const char16_t* const kFlags2[] = {u"Allow task to be run on demand", u"Force stop runing task",
                                   u"Start if the computer is on AC power", u"Stop if switches to battery power",
                                   u"Enabled", u"Hiden", u"Start if the computer is idle", u"Stop on idle end",
                                   u"Restart if the idle resume", u"Start if the connection Avaible",
                                   u"Start as soon as possible", u"Wake the computer to run task",
                                   u"Start Only when user logged on"};

// The window side of the presenter. The Collect methods copy controls into p_.form, the presenter
// changes the form or the task, and the Load, Fill and Show methods together with Refresh bring
// the form back to the controls. Because presenter calls may replace parts of the form, the user's
// input has to be collected before them and the controls loaded after them.
class TPropsDlg : public TaskDialog, public PropsDlgView {
 public:
  explicit TPropsDlg(TTaskItem& task) : TaskDialog(IDD_PROPS_DLG), task_(task), p_(task, *this) {}
  ~TPropsDlg() override {
    if (icon_) DestroyIcon(icon_);
  }
  PropsDlgPresenter& Presenter() { return p_; }

  int SelectAction() override { return ShowSelectActions(); }
  bool EditAccount(std::u16string& user, std::u16string& password, bool isGroup) override {
    // The namespace is needed, as the bare name would find this member again.
    return win::EditAccount(user, password, isGroup);
  }
  bool EditSchedules1() override {
    TTaskPropertiesDialog sheet;
    sheet.Options = TTaskPropDlgOptions{TTaskPropDlgOption::otDisplayIcon};
    sheet.TaskScheduler = &task_.TaskScheduler();
    sheet.TaskName = task_.Name();
    sheet.Parent = Handle();
    // Runs while Execute is still open, so the window behind shows the new schedules with each
    // Apply and does not wait for the sheet to close.
    sheet.OnApply = [this](TTaskPropertiesDialog&, TTaskItem&) { TaskPropertiesDialog1Apply(); };
    return sheet.Execute();
  }

 protected:
  bool OnOpen() override {
    const PropsDlgForm& f = p_.form;
    SetTitle(f.caption);
    // The tab order is tied to the control ids: Refresh takes 200 to 299 for the first tab, 300 to
    // 399 for the second, and so on.
    AddPages(IDC_PD_TABS, {u"Task", u"Schedule", u"Settings", u"Custom"});
    // Task.
    SetText(IDC_PD_TASK_NAME, f.taskName);
    SetText(IDC_PD_APPLICATION, f.applicationName);
    SetText(IDC_PD_PARAMETERS, f.parameters);
    SetText(IDC_PD_WORK_DIR, f.workDir);
    SetText(IDC_PD_CREATOR, f.creator);
    // Must follow the application name above, since the icon is looked up from the text in that
    // control.
    if (!f.vista) ShowAppIcon();
    vr::ui::ListView grid(Item(IDC_PD_ACTIONS));
    grid.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    grid.InsertColumn(0, u"Action", Scale(100));
    grid.InsertColumn(1, u"Details", Scale(180));
    FillActions();
    SetChecked(IDC_PD_HIGHEST, f.highest);
    Enable(IDC_PD_HIGHEST, f.highestEnabled);
    LoadActionPanel();
    // Schedule.
    SetText(IDC_PD_LAST_RUN, u"Last Run Time: " + f.lastRun);
    SetText(IDC_PD_NEXT_RUN, u"Next Run Time: " + f.nextRun);
    FillCombo(IDC_PD_SCHEDULE, ChoiceList{f.schedules, f.schedule});
    // Items count from 0 and days from 1, so item 0 reads "1" and stands for bit 0 of monthDays.
    InitCheckList(IDC_PD_MONTH_DAYS, 31, [](int i) { return IntToStr(i + 1); });
    InitCheckList(IDC_PD_WHICH_WEEK, 5, [](int i) { return Utf8ToUtf16(msg::kWeekNames[i]); });
    static const char16_t* const days[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
    InitCheckList(IDC_PD_DOW_DAYS, 7, [](int i) { return std::u16string(days[i]); });
    // These calls set the ranges with provisional positions. LoadTrigger puts in the values of the
    // current trigger.
    SetUpDown(IDC_PD_DAILY_INTERVAL_UD, 1, 255, 1);
    SetUpDown(IDC_PD_WEEK_INTERVAL_UD, 1, 52, 1);
    SetUpDown(IDC_PD_DELAY_UD, 0, kDelayMinutesMax, 0);
    // The day and week lists must be filled by now, as this ticks their items.
    LoadTrigger();
    // Settings.
    InitCheckList(IDC_PD_FLAGS, 12, [](int i) { return std::u16string(kFlags1[i]); });
    InitCheckList(IDC_PD_VISTA_FLAGS, 13, [](int i) { return std::u16string(kFlags2[i]); });
    for (int i = 0; i < 12; ++i) SetCheck(IDC_PD_FLAGS, i, f.flags[static_cast<size_t>(i)]);
    for (int i = 0; i < 13; ++i) SetCheck(IDC_PD_VISTA_FLAGS, i, f.vistaFlags[static_cast<size_t>(i)]);
    SetUpDown(IDC_PD_IDLE_MINUTES_UD, 0, 10000, f.idleMinutes);
    SetUpDown(IDC_PD_DEADLINE_UD, 0, 10000, f.deadlineMinutes);
    FillCombo(IDC_PD_PRIORITY, ChoiceList{{u"Idle", u"Normal", u"High", u"Real Time"}, f.priority});
    FillCombo(IDC_PD_IDLE, f.idle);
    FillCombo(IDC_PD_IDLE_WAIT, f.idleWait);
    FillCombo(IDC_PD_RESTART_TIME, f.restartTime);
    SetUpDown(IDC_PD_RESTART_COUNT_UD, 0, 1000, f.restartCount);
    FillCombo(IDC_PD_STOP_RUNNING_LIST, f.stopRunning);
    FillCombo(IDC_PD_DELETE_AFTER_LIST, f.deleteAfter);
    // Custom: fixed-pitch, as the data is text of any layout.
    for (int id : {IDC_PD_COMMENTS, IDC_PD_DATA}) SetControlFont(Item(id), vr::ui::FixedPitchFont(L"Courier New", 9));
    SetText(IDC_PD_COMMENTS, WithCrLf(f.comments));
    SetText(IDC_PD_DATA, WithCrLf(f.data));
    // The text is read back from the control and not taken from the form, because a control may
    // return line breaks in another shape than it was given. Collect compares against this copy to
    // tell whether the user edited the memo.
    shownComments_ = {Text(IDC_PD_COMMENTS), f.comments};
    shownData_ = {Text(IDC_PD_DATA), f.data};
    // Set once all controls are filled. Until then the handlers ignore notifications, which would
    // otherwise collect half-filled controls into the form.
    ready_ = true;
    Refresh();
    return true;
  }

  bool OnControl(int id, int code, HWND) override {
    if (!ready_) return false;
    if (id == IDC_PD_SCHEDULE && code == CBN_SELCHANGE) {
      // Order matters: the controls still show the old trigger and must be saved into it before
      // SelectSchedule changes the form. Only then may LoadTrigger overwrite them.
      CollectTrigger();
      p_.SelectSchedule(ComboIndex(IDC_PD_SCHEDULE));
      LoadTrigger();
      Refresh();
      return true;
    }
    if (code == CBN_SELCHANGE) {
      Collect();
      Refresh();
      return true;
    }
    // Typing raises other codes and is not followed here. The texts are picked up by the next
    // command that collects, or by OK.
    if (code != BN_CLICKED) return false;
    switch (id) {
      case IDC_PD_ADD_ACTION:
        // Saves the edits of the current action before the presenter changes the list and the
        // selected row.
        CollectAction();
        if (p_.AddAction()) {
          FillActions();
          LoadActionPanel();
        }
        Refresh();
        return true;
      case IDC_PD_DELETE_ACTION:
        CollectAction();
        if (p_.DeleteAction()) {
          FillActions();
          LoadActionPanel();
        }
        Refresh();
        return true;
      case IDC_PD_EDIT_SCHEDULE:
        p_.EditSchedules();
        // Run after the editor closes as well, whatever it returned, so that the schedule page
        // matches the form.
        ShowSchedule();
        return true;
      case IDC_PD_BROWSE:
      case IDC_PD_EXEC_BROWSE: {
        int target = id == IDC_PD_BROWSE ? IDC_PD_APPLICATION : IDC_PD_EXEC_NAME;
        std::u16string file = BrowseForFile(Text(target), L"Applications (*.exe)\0*.exe\0All Files (*.*)\0*.*\0");
        // An empty result leaves the present name in place.
        if (!file.empty()) SetText(target, file);
        if (id == IDC_PD_BROWSE) ShowAppIcon();
        return true;
      }
      // The presenter picks the list index that goes with the check box, and it has to reach the
      // combo box at once: Collect, below, reads the index back from there and would otherwise
      // undo the choice. The next two cases work the same way.
      case IDC_PD_TASK_FAILS: p_.CheckTaskFails(Checked(id)), SetComboIndex(IDC_PD_RESTART_TIME, p_.form.restartTime.index); break;
      case IDC_PD_STOP_RUNNING: p_.CheckStopRunning(Checked(id)), SetComboIndex(IDC_PD_STOP_RUNNING_LIST, p_.form.stopRunning.index); break;
      case IDC_PD_DELETE_AFTER: p_.CheckDeleteAfter(Checked(id)), SetComboIndex(IDC_PD_DELETE_AFTER_LIST, p_.form.deleteAfter.index); break;
      default: break;
    }
    Collect();
    CollectTrigger();  // the daily and monthly radio buttons
    Refresh();
    return false;
  }

  bool OnNotify(const NMHDR& h, LRESULT& result) override {
    if (!ready_) return false;
    if (h.idFrom == IDC_PD_TABS && h.code == TCN_SELCHANGE) {
      Refresh();
      return true;
    }
    if (h.idFrom == IDC_PD_ACTIONS && h.code == LVN_ITEMCHANGED) {
      const auto& n = reinterpret_cast<const NMLISTVIEW&>(h);
      // A selection change is reported for the row that loses it and for the row that gains it.
      // Only the gain counts, and a row that is already current is skipped, so its edits are not
      // reloaded.
      if ((n.uNewState & LVIS_SELECTED) && !(n.uOldState & LVIS_SELECTED) && n.iItem != p_.form.actionRow) {
        // The panel still shows the previous action, so it is saved before the row changes.
        CollectAction();
        p_.SelectActionRow(n.iItem);
        LoadActionPanel();
        Refresh();
      }
      return true;
    }
    if (h.idFrom == IDC_PD_VISTA_FLAGS && h.code == LVN_ITEMCHANGING) {
      // A list-view item cannot be disabled: the idle items refuse their toggle.
      const auto& n = reinterpret_cast<const NMLISTVIEW&>(h);
      // The check mark is kept in the state image bits: going from unchecked (0x1000) to checked
      // (0x2000) differs by 0x3000 within the mask. A mere selection or focus change differs by
      // nothing there and is let through.
      bool toggle = (n.uChanged & LVIF_STATE) && ((n.uNewState ^ n.uOldState) & LVIS_STATEIMAGEMASK);
      // TRUE refuses the change. The ticks set in OnOpen are not affected, because ready_ is still
      // false then.
      result = toggle && !p_.VistaFlagEnabled(n.iItem) ? TRUE : FALSE;
      return true;
    }
    if (h.idFrom == IDC_PD_VISTA_FLAGS && h.code == NM_CUSTOMDRAW) {
      // ... and are drawn dimmed.
      auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(h));
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
        // Without this answer the list would not send the per-item stage handled next.
        result = CDRF_NOTIFYITEMDRAW;
      } else if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        if (!p_.VistaFlagEnabled(static_cast<int>(draw.nmcd.dwItemSpec))) draw.clrText = GetSysColor(COLOR_GRAYTEXT);
        result = CDRF_NEWFONT;
      } else {
        result = CDRF_DODEFAULT;
      }
      return true;
    }
    if ((h.idFrom == IDC_PD_FLAGS || h.idFrom == IDC_PD_VISTA_FLAGS) && h.code == LVN_ITEMCHANGED) {
      Collect();
      Refresh();
      return true;
    }
    return false;
  }

  // All three collectors run, since text edits may not have been gathered yet. If Ok returns
  // false, the window stays open.
  void OnOK() override {
    Collect();
    CollectTrigger();
    CollectAction();
    if (p_.Ok()) End(IDOK);
  }

 private:
  // Adds a CR before each LF that lacks one and leaves existing pairs alone: "a\nb\r\nc" becomes
  // "a\r\nb\r\nc".
  static std::u16string WithCrLf(const std::u16string& s) {
    std::u16string r;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u'\n' && (i == 0 || s[i - 1] != u'\r')) r += u'\r';
      r += s[i];
    }
    return r;
  }
  // Line breaks as "\n": an edit gives CR LF, a rich edit may give a lone CR.
  static std::u16string WithoutCr(const std::u16string& s) {
    std::u16string r;
    for (size_t i = 0; i < s.size(); ++i) {
      // The CR of a pair is dropped and its LF copied on the next turn, while a lone CR becomes an
      // LF, also at the very end: "a\r\nb\rc" gives "a\nb\nc".
      if (s[i] != u'\r') r += s[i];
      else if (i + 1 >= s.size() || s[i + 1] != u'\n') r += u'\n';
    }
    return r;
  }
  template <typename F>
  void InitCheckList(int id, int count, F caption) {
    vr::ui::ListView list(Item(id));
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    RECT r;
    GetClientRect(list.Handle(), &r);
    LONG style = GetWindowLongW(list.Handle(), GWL_STYLE);
    // Report view shows no items without a column. The width leaves out a scroll bar, so that one
    // can appear without forcing a horizontal one.
    if (style & LVS_REPORT) list.InsertColumn(0, u"", r.right - GetSystemMetrics(SM_CXVSCROLL));
    for (int i = 0; i < count; ++i) list.InsertItem(i, caption(i));
    if ((style & LVS_TYPEMASK) == LVS_LIST && count > 1) {
      // Two columns of equal height: the list is as high as half its items.
      ListView_SetColumnWidth(list.Handle(), 0, r.right / 2 - 1);  // two fit: no scroll bar
      RECT first, second;
      ListView_GetItemRect(list.Handle(), 0, &first, LVIR_BOUNDS);
      ListView_GetItemRect(list.Handle(), 1, &second, LVIR_BOUNDS);
      RECT outer;
      GetWindowRect(list.Handle(), &outer);
      // Client coordinates start at 0, so r.bottom is the client height and the difference is what
      // the borders take.
      int frame = (outer.bottom - outer.top) - r.bottom;
      // The row height is the distance between the first two items, which is why more than one is
      // required. The half rounds up: 13 items give 7 rows.
      int row = second.top - first.top, half = (count + 1) / 2;
      // With 12 items of height 17 and a frame of 4, this is 17 * 6 + 4 + 4 = 110.
      int height = row * half + frame + 4;
      // The list lays its columns out by its own measure (a scroll bar may take
      // room): grown until the second column starts beside the first.
      for (int tries = 0; tries < 8; ++tries) {
        SetWindowPos(list.Handle(), nullptr, 0, 0, outer.right - outer.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT top{}, next{};
        ListView_GetItemRect(list.Handle(), 0, &top, LVIR_BOUNDS);
        ListView_GetItemRect(list.Handle(), half, &next, LVIR_BOUNDS);
        // Item number half is the first of the second column once it stands level with item 0 and
        // to the right of it.
        if (next.top == top.top && next.left > top.left) break;
        // Grows by about half a row: 17 gives 9 more pixels. After eight attempts the last size
        // set is kept.
        height += row / 2 + 1;
      }
    }
  }
  void SetCheck(int id, int item, bool on) const { vr::ui::ListView(Item(id)).SetChecked(item, on); }
  bool GetCheck(int id, int item) const { return vr::ui::ListView(Item(id)).Checked(item); }

  void FillActions() {
    vr::ui::ListView grid(Item(IDC_PD_ACTIONS));
    // The old value is saved and not assumed to be true, since OnOpen calls this before the window
    // is ready and must find the flag still false afterwards.
    bool ready = ready_;
    ready_ = false;  // the grid's own notifications while it is filled are no user's choice
    grid.Clear();
    int row = 0;
    for (const auto& r : p_.form.actionRows) {
      grid.InsertItem(row, r.kind);
      grid.SetItemText(row, 1, r.details);
      ++row;
    }
    // A negative row means that no action is selected.
    if (p_.form.actionRow >= 0) grid.Select(p_.form.actionRow);
    ready_ = ready;
  }
  // Fills the fields of all three panels, visible or not. Refresh decides which one is seen.
  void LoadActionPanel() {
    const ActionPanel& a = p_.form.action;
    SetText(IDC_PD_EXEC_NAME, a.execName);
    SetText(IDC_PD_EXEC_PARAMS, a.execParams);
    SetText(IDC_PD_EXEC_START_IN, a.execWorkDir);
    SetText(IDC_PD_MAIL_FROM, a.mailFrom);
    SetText(IDC_PD_MAIL_TO, a.mailTo);
    SetText(IDC_PD_MAIL_SUBJECT, a.mailSubject);
    SetText(IDC_PD_MAIL_MESSAGE, WithCrLf(a.mailMessage));
    SetText(IDC_PD_MAIL_SERVER, a.mailServer);
    SetText(IDC_PD_MSG_TITLE, a.msgTitle);
    SetText(IDC_PD_MSG_TEXT, WithCrLf(a.msgText));
  }
  // Reads just the panel on show, so the form's values for the other action kinds are not
  // overwritten from controls the user cannot see.
  void CollectAction() {
    ActionPanel& a = p_.form.action;
    if (p_.ActionPanelVisible(0))
      a.execName = Text(IDC_PD_EXEC_NAME), a.execParams = Text(IDC_PD_EXEC_PARAMS), a.execWorkDir = Text(IDC_PD_EXEC_START_IN);
    if (p_.ActionPanelVisible(6)) {
      a.mailFrom = Text(IDC_PD_MAIL_FROM), a.mailTo = Text(IDC_PD_MAIL_TO), a.mailSubject = Text(IDC_PD_MAIL_SUBJECT);
      // Undoes the CR LF that LoadActionPanel put in for display.
      a.mailMessage = WithoutCr(Text(IDC_PD_MAIL_MESSAGE)), a.mailServer = Text(IDC_PD_MAIL_SERVER);
    }
    if (p_.ActionPanelVisible(7)) a.msgTitle = Text(IDC_PD_MSG_TITLE), a.msgText = WithoutCr(Text(IDC_PD_MSG_TEXT));
  }
  // The result 0 means that the current panel has no time picker, and callers skip the time then.
  int TimeId() const {
    switch (p_.form.trigger.panel) {
      case 0: return IDC_PD_ONCE_TIME;
      case 1: return IDC_PD_DAILY_TIME;
      case 2: return IDC_PD_WEEKLY_TIME;
      case 3: return IDC_PD_MONTHLY_TIME;
      default: return 0;
    }
  }
  void LoadTrigger() {
    const TriggerPanel& t = p_.form.trigger;
    if (int id = TimeId()) SetPickerValue(id, t.time);
    int dateId = t.panel == 0 ? IDC_PD_ONCE_DATE : t.panel == 1 ? IDC_PD_DAILY_DATE : 0;
    if (dateId) {
      SetPickerValue(dateId, t.date);
      // Remembers the day as the picker really shows it. CollectTrigger compares with it and
      // leaves the form's date alone if the user did not change it.
      shownDate_ = std::floor(PickerValue(dateId));
    }
    SetChecked(IDC_PD_EVERY_DAY, t.everyDay);
    SetChecked(IDC_PD_EVERY, !t.everyDay);
    SetUpDown(IDC_PD_DAILY_INTERVAL_UD, 1, 255, t.dailyInterval);
    // A week interval below 1 is shown as 1, the bottom of the range.
    SetUpDown(IDC_PD_WEEK_INTERVAL_UD, 1, 52, t.weekInterval < 1 ? 1 : t.weekInterval);
    for (int d = 0; d < 7; ++d) SetChecked(IDC_PD_SUNDAY + d, (t.weekDays >> d) & 1);
    SetChecked(IDC_PD_MONTHLY_DATE, t.monthlyByDate);
    SetChecked(IDC_PD_MONTHLY_DOW, !t.monthlyByDate);
    for (int m = 0; m < 12; ++m) SetChecked(IDC_PD_JANUARY + m, (t.months >> m) & 1);
    // Bit 0 is the first of the month, so the 15th is bit 14. The masks for weeks and weekdays
    // likewise start at bit 0 with the first item.
    for (int d = 0; d < 31; ++d) SetCheck(IDC_PD_MONTH_DAYS, d, (t.monthDays >> d) & 1);
    for (int w = 0; w < 5; ++w) SetCheck(IDC_PD_WHICH_WEEK, w, (t.weeks >> w) & 1);
    for (int d = 0; d < 7; ++d) SetCheck(IDC_PD_DOW_DAYS, d, (t.dowDays >> d) & 1);
    SetUpDown(IDC_PD_DELAY_UD, 0, kDelayMinutesMax, t.delayMinutes);
  }
  void CollectTrigger() {
    TriggerPanel& t = p_.form.trigger;
    // A negative panel means that no trigger is shown, so there is nothing to store.
    if (t.panel < 0) return;
    if (int id = TimeId()) {
      TDateTime v = PickerValue(id);
      // Whole days are before the point and the time of day after it: 18:00 on any day leaves
      // 0.75.
      t.time = v - std::floor(v);
    }
    int dateId = t.panel == 0 ? IDC_PD_ONCE_DATE : t.panel == 1 ? IDC_PD_DAILY_DATE : 0;
    // Stored only when it differs from the day first shown. Time pickers have no such test and are
    // stored each time.
    if (dateId && std::floor(PickerValue(dateId)) != shownDate_) t.date = std::floor(PickerValue(dateId));
    if (t.panel == 1) {
      t.everyDay = Checked(IDC_PD_EVERY_DAY);
      t.dailyInterval = UpDownPos(IDC_PD_DAILY_INTERVAL_UD);
    }
    if (t.panel == 2) {
      t.weekInterval = UpDownPos(IDC_PD_WEEK_INTERVAL_UD);
      t.weekDays = 0;
      for (int d = 0; d < 7; ++d)
        if (Checked(IDC_PD_SUNDAY + d)) t.weekDays = static_cast<uint16_t>(t.weekDays | (1u << d));
    }
    if (t.panel == 3) {
      t.months = 0;
      for (int m = 0; m < 12; ++m)
        if (Checked(IDC_PD_JANUARY + m)) t.months = static_cast<uint16_t>(t.months | (1u << m));
      // The form and not the radio buttons decides which lists are read. The masks of the other
      // monthly kind are left as they were.
      if (t.monthlyByDate) {
        t.monthDays = 0;
        for (int d = 0; d < 31; ++d)
          if (GetCheck(IDC_PD_MONTH_DAYS, d)) t.monthDays |= 1u << d;
      } else {
        t.weeks = 0, t.dowDays = 0;
        for (int w = 0; w < 5; ++w)
          if (GetCheck(IDC_PD_WHICH_WEEK, w)) t.weeks = static_cast<uint8_t>(t.weeks | (1u << w));
        for (int d = 0; d < 7; ++d)
          if (GetCheck(IDC_PD_DOW_DAYS, d)) t.dowDays = static_cast<uint8_t>(t.dowDays | (1u << d));
      }
    }
    if (t.panel == 4) t.delayMinutes = UpDownPos(IDC_PD_DELAY_UD);
  }
  // Gathers the Task, Settings and Custom pages. The trigger and the action have collectors of
  // their own, because they must be saved at the moment another one is selected.
  void Collect() {
    PropsDlgForm& f = p_.form;
    f.applicationName = Text(IDC_PD_APPLICATION);
    f.parameters = Text(IDC_PD_PARAMETERS);
    f.workDir = Text(IDC_PD_WORK_DIR);
    f.creator = Text(IDC_PD_CREATOR);
    f.highest = Checked(IDC_PD_HIGHEST);
    for (int i = 0; i < 12; ++i) f.flags[static_cast<size_t>(i)] = GetCheck(IDC_PD_FLAGS, i);
    // The second flag list is hidden unless the task is of the newer kind, and its form values are
    // then left alone.
    if (f.vista)
      for (int i = 0; i < 13; ++i) f.vistaFlags[static_cast<size_t>(i)] = GetCheck(IDC_PD_VISTA_FLAGS, i);
    f.idleMinutes = UpDownPos(IDC_PD_IDLE_MINUTES_UD);
    f.deadlineMinutes = UpDownPos(IDC_PD_DEADLINE_UD);
    f.priority = ComboIndex(IDC_PD_PRIORITY);
    f.idle.index = ComboIndex(IDC_PD_IDLE);
    f.idleWait.index = ComboIndex(IDC_PD_IDLE_WAIT);
    f.restartTime.index = ComboIndex(IDC_PD_RESTART_TIME);
    // With no restart interval chosen, the earlier count stays in the form.
    if (f.restartTime.index >= 0) f.restartCount = UpDownPos(IDC_PD_RESTART_COUNT_UD);
    f.stopRunning.index = ComboIndex(IDC_PD_STOP_RUNNING_LIST);
    f.deleteAfter.index = ComboIndex(IDC_PD_DELETE_AFTER_LIST);
    // The memos show line breaks as CR LF: a text left as shown stays as read,
    // byte for byte. An edited one is taken as typed under 1.0 (the work item
    // keeps CR LF), with "\n" breaks under 2.0 (as the task XML reads them).
    auto memo = [&](int id, const std::pair<std::u16string, std::u16string>& shown) {
      std::u16string text = Text(id);
      // A form value "a\nb" may be shown as "a\r\nb". If that text comes back unchanged, the
      // stored "a\nb" is returned, and no edit is invented.
      if (text == shown.first) return shown.second;
      return f.vista ? WithoutCr(text) : text;
    };
    f.comments = memo(IDC_PD_COMMENTS, shownComments_);
    f.data = memo(IDC_PD_DATA, shownData_);
  }
  // Which page and panels show, and the enable rules.
  void Refresh() {
    const PropsDlgForm& f = p_.form;
    int page = TabCtrl_GetCurSel(Item(IDC_PD_TABS));
    // Visibility is worked out anew from the ids of all direct children, so a new control is
    // placed on a page and panel just by choosing its id.
    for (HWND c = GetWindow(Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      int id = GetDlgCtrlID(c);
      // Controls outside the page ranges, such as the tabs, keep their visibility.
      if (id < 200 || id > 599) continue;
      // For example, id 345 gives 345 / 100 - 2 = 1, the Schedule tab.
      bool show = (id / 100 - 2) == page;
      if (show && id < 300) {
        // Ids below 230 serve the older kind of task. The newer kind uses 230 to 239 for its
        // common controls, 240 to 249 for the program panel, 250 to 269 for mail and 270 upwards
        // for the message.
        if (id < 230) show = !f.vista;
        else if (id >= 240 && id < 250) show = f.vista && p_.ActionPanelVisible(0);
        else if (id >= 250 && id < 270) show = f.vista && p_.ActionPanelVisible(6);
        else if (id >= 270) show = f.vista && p_.ActionPanelVisible(7);
        else show = f.vista && (id != IDC_PD_HIGHEST || f.highestVisible);
      } else if (show && id < 400) {
        // Ids 300 to 309 are common to all triggers, apart from the edit button. Above them, each
        // range belongs to one trigger panel.
        int panel = f.trigger.panel;
        if (id == IDC_PD_EDIT_SCHEDULE) show = !f.vista;
        else if (id >= 310 && id < 320) show = panel == 0;
        else if (id >= 320 && id < 330) show = panel == 1;
        else if (id >= 330 && id < 350) show = panel == 2;
        else if (id >= 350 && id < 390) show = panel == 3;
        else if (id >= 390) show = panel == 4;
      } else if (show && id < 500) {
        show = id < 430 ? !f.vista : f.vista;
      }
      ShowWindow(c, show ? SW_SHOW : SW_HIDE);
    }
    Enable(IDC_PD_DAILY_INTERVAL, p_.DailyIntervalEnabled());
    Enable(IDC_PD_DAILY_INTERVAL_UD, p_.DailyIntervalEnabled());
    bool byDate = f.trigger.monthlyByDate;
    // The kind of monthly trigger is fixed by the form: the radio button that does not apply is
    // disabled together with its lists.
    Enable(IDC_PD_MONTHLY_DATE, byDate);
    Enable(IDC_PD_MONTHLY_DOW, !byDate);
    Enable(IDC_PD_MONTH_DAYS, byDate);
    Enable(IDC_PD_WHICH_WEEK, !byDate);
    Enable(IDC_PD_DOW_DAYS, !byDate);
    for (int id : {IDC_PD_IDLE_MINUTES, IDC_PD_IDLE_MINUTES_UD, IDC_PD_DEADLINE, IDC_PD_DEADLINE_UD})
      Enable(id, p_.IdleMinutesEnabled());
    Enable(IDC_PD_IDLE, p_.IdleListsEnabled());
    Enable(IDC_PD_IDLE_WAIT, p_.IdleListsEnabled());
    // The check box mirrors the presenter's state and is not a source of its own, so it is set
    // again on each refresh. The stop and delete boxes below follow the same rule.
    SetChecked(IDC_PD_TASK_FAILS, p_.RestartEnabled());
    Enable(IDC_PD_RESTART_TIME, p_.RestartEnabled());
    Enable(IDC_PD_RESTART_COUNT, p_.RestartEnabled());
    Enable(IDC_PD_RESTART_COUNT_UD, p_.RestartEnabled());
    SetChecked(IDC_PD_STOP_RUNNING, p_.StopEnabled());
    Enable(IDC_PD_STOP_RUNNING_LIST, p_.StopEnabled());
    InvalidateRect(Item(IDC_PD_VISTA_FLAGS), nullptr, FALSE);  // the idle items' dimming
    SetChecked(IDC_PD_DELETE_AFTER, p_.DeleteEnabled());
    Enable(IDC_PD_DELETE_AFTER_LIST, p_.DeleteEnabled());
    Enable(IDC_PD_DELETE_ACTION, f.actionRow >= 0);
  }
  // The schedule list, the run times and the shown trigger's panel, as read.
  void ShowSchedule() {
    SetText(IDC_PD_LAST_RUN, u"Last Run Time: " + p_.form.lastRun);
    SetText(IDC_PD_NEXT_RUN, u"Next Run Time: " + p_.form.nextRun);
    FillCombo(IDC_PD_SCHEDULE, ChoiceList{p_.form.schedules, p_.form.schedule});
    LoadTrigger();
    Refresh();
  }
  // The 1.0 property sheet's Apply: its pages may have changed the schedules.
  void TaskPropertiesDialog1Apply() {
    // The form has to be read again from the task before it is shown, as the sheet changes the
    // task and not this form.
    p_.ReadSchedule();
    ShowSchedule();
  }
  void ShowAppIcon() {
    SHFILEINFOW info{};
    std::wstring app = Wide(Text(IDC_PD_APPLICATION));
    // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and does not open the file, so the
    // path need not exist. On failure the previous icon stays.
    if (SHGetFileInfoW(app.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES)) {
      HICON old = reinterpret_cast<HICON>(SendDlgItemMessageW(Handle(), IDC_PD_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0));
      // Destroyed only after the control has switched to the new icon. The handle the control
      // returns is not destroyed, because on the first call it is not one that this window loaded.
      if (icon_) DestroyIcon(icon_);
      (void)old;
      icon_ = info.hIcon;
    }
  }
  TTaskItem& task_;
  PropsDlgPresenter p_;
  HICON icon_ = nullptr;
  // False while controls are being filled by code. OnControl and OnNotify do nothing then.
  bool ready_ = false;
  TDateTime shownDate_ = 0;
  // The memos' texts as first shown, and the values they were shown for.
  std::pair<std::u16string, std::u16string> shownComments_, shownData_;
};

}  // namespace

bool EditTaskProperties(TTaskItem& task) {
  // The library registers the rich edit window class, so it must be loaded before a dialog that
  // uses the class is created. Being static, it is loaded once and kept for the life of the
  // process.
  static const HMODULE richEdit = LoadLibraryW(L"riched20.dll");  // the mail and message texts
  (void)richEdit;
  task.Activate();
  TPropsDlg w(task);
  if (w.Run() == IDOK) return true;
  // Reached for any result but IDOK, so the presenter hears of the cancel while the window object
  // still exists.
  w.Presenter().Cancel();
  return false;
}

}  // namespace vr::tasks::win
