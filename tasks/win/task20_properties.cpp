// The Task Scheduler 2.0 properties window over its logic (tasks/task20_properties.hpp).
#include "tasks/win/task20_properties.hpp"

#include "platform/win/ui/controls.hpp"
#include "tasks/task20_properties.hpp"
#include "tasks/win/edit_task_action.hpp"
#include "tasks/win/edit_trigger.hpp"
#include "tasks/win/task20_properties_ids.h"
#include "tasks/win/task_account.hpp"
#include "tasks/win/task_dialog_win.hpp"

namespace vr::tasks::win {

namespace {

// Runs the five-page properties window of a Task Scheduler 2.0 task, with the presenter p_ holding
// the form, the trigger and action lists and the rules. OnOpen copies the form into the controls,
// Collect copies the controls back, and Refresh enables or disables controls from the form, so a
// changed control needs Collect before Refresh. Edits to triggers and actions go to the presenter
// by row number, and the Task20View overrides give it the sub-windows. OnOK collects once more and
// closes the window when the presenter's Ok succeeds.
void AddRow(const vr::ui::ListView& list, int row, std::initializer_list<std::u16string> cells) {
  int col = 0;
  for (const auto& text : cells) {
    if (col == 0)
      list.InsertItem(row, text);
    else
      list.SetItemText(row, col, text);
    ++col;
  }
}

// The names of the network profiles the system knows.
std::vector<std::u16string> ReadNetworkProfiles() {
  std::vector<std::u16string> names;
  const wchar_t* path = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\NetworkList\\Profiles";
  HKEY key;
  // KEY_WOW64_64KEY makes a 32-bit process read the 64-bit view of the registry too. If the key
  // cannot be opened, the result is an empty list, not an error.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return names;
  wchar_t sub[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumKeyExW replaces the buffer size in len with the length of the name, so it is set
    // again for each subkey; a leftover short length would make a longer name fail and end the
    // loop.
    DWORD len = 256;
    if (RegEnumKeyExW(key, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    wchar_t value[512] = {};
    // Offers 1022 of the buffer's 1024 bytes, so the last element stays zero and wcslen stops
    // inside it. A profile whose name is missing, not a string or too long is skipped.
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(key, sub, L"ProfileName", RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS)
      names.emplace_back(value, value + wcslen(value));
  }
  RegCloseKey(key);
  return names;
}

class TfrmTask20Properties : public TaskDialog, public Task20View {
 public:
  explicit TfrmTask20Properties(TTaskItem& task) : TaskDialog(IDD_TASK20_PROPERTIES), p_(task, *this) {}

  // The win:: prefix is needed here and in the overrides below: inside the class the plain name
  // finds the member, which would then call itself.
  bool EditTrigger(TTrigger& trigger) override { return win::EditTrigger(trigger); }
  bool EditAction(std::unique_ptr<TActionRecord>& record, bool isNew) override { return win::EditAction(record, isNew); }
  bool EditAccount(std::u16string& user, std::u16string& password, bool isGroup) override {
    return win::EditAccount(user, password, isGroup);
  }
  std::vector<std::u16string> NetworkProfiles() override { return ReadNetworkProfiles(); }

 protected:
  bool OnOpen() override {
    const Task20Form& f = p_.form;
    SetTitle(f.caption);
    AddPages(IDC_T20_TABS, {u"General", u"Triggers", u"Actions", u"Conditions", u"Settings"});
    SetText(IDC_T20_NAME, f.name);
    SetText(IDC_T20_LOCATION, f.location);
    SetText(IDC_T20_AUTHOR, f.author);
    SetText(IDC_T20_DESCRIPTION, f.description);
    SetText(IDC_T20_ACCOUNT, f.userGroupName);
    SetChecked(IDC_T20_LOGGED_ON, f.runOnLoggedOn);
    SetChecked(IDC_T20_WHETHER_LOGGED, f.runWhetherLogged);
    SetChecked(IDC_T20_HIGHEST, f.runWithHighest);
    SetChecked(IDC_T20_HIDDEN, f.hidden);
    FillCombo(IDC_T20_CONFIGURE_FOR, ChoiceList{{u"Windows 10", u"Windows\u00ae 7, Windows Server 2008 R2",
                                                 u"Windows Vista, Windows Server 2008"},
                                                f.configureFor});
    vr::ui::ListView triggers(Item(IDC_T20_TRIGGERS)), actions(Item(IDC_T20_ACTIONS));
    triggers.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    triggers.InsertColumn(0, u"Trigger", Scale(150));
    triggers.InsertColumn(1, u"Details", Scale(300));
    triggers.InsertColumn(2, u"Status", Scale(100));
    actions.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    actions.InsertColumn(0, u"Action", Scale(150));
    actions.InsertColumn(1, u"Details", Scale(400));
    FillLists();
    SetChecked(IDC_T20_IDLE_ONLY, f.startOnIdleOnly);
    FillCombo(IDC_T20_IDLE_START, f.idleMinutesStart);
    FillCombo(IDC_T20_WAIT_IDLE, f.waitForIdle);
    SetChecked(IDC_T20_STOP_IDLE_END, f.stopIfCeasesIdle);
    SetChecked(IDC_T20_RESTART_IDLE, f.restartIfIdleResume);
    SetChecked(IDC_T20_AC_POWER, f.startOnACPower);
    SetChecked(IDC_T20_STOP_BATTERY, f.stopOnBattery);
    SetChecked(IDC_T20_WAKE, f.wakePC);
    SetChecked(IDC_T20_NETWORK_ONLY, f.startOnlyOnNetwork);
    FillCombo(IDC_T20_NETWORKS, f.networks);
    Show(IDC_T20_ADMIN_REQUIRED, !f.networkChangeable);
    // The elevation shield (Windows Vista and later draw it).
    if (!f.networkChangeable && IsVistaOrLater()) SendDlgItemMessageW(Handle(), IDC_T20_ADMIN_REQUIRED, BCM_SETSHIELD, 0, TRUE);
    SetChecked(IDC_T20_ON_DEMAND, f.allowRunOnDemand);
    SetChecked(IDC_T20_AS_SOON, f.runAsSoonAsPossible);
    SetChecked(IDC_T20_RESTART, f.restartIfFails);
    FillCombo(IDC_T20_RESTART_EVERY, f.restartAttempt);
    SetUpDown(IDC_T20_RESTART_COUNT_UD, 1, kRestartAttemptsMax, f.restartAttempts);
    SetChecked(IDC_T20_STOP_LONGER, f.stopIfRunningLonger);
    FillCombo(IDC_T20_STOP_LONGER_LIST, f.stopIfRunning);
    SetChecked(IDC_T20_FORCE_STOP, f.forceToStop);
    SetChecked(IDC_T20_DELETE_EXPIRED, f.deleteNonScheduled);
    FillCombo(IDC_T20_DELETE_AFTER, f.deleteNotScheduled);
    FillCombo(IDC_T20_INSTANCES, ChoiceList{{u"Run a new instance in parallel", u"Queue a new instance",
                                             u"Do not start a new instance", u"Stope the existing instance"},
                                            f.newInstance});
    // Comes after the controls are filled, so the window opens on General with ids 300 to 699
    // hidden. This also hides the administrator button until page 3 is chosen.
    ShowPage(0);
    Refresh();
    return true;
  }

  bool OnControl(int id, int code, HWND) override {
    // A new choice in a combo box can change which controls apply, so the form is brought up to
    // date before Refresh reads it.
    if (code == CBN_SELCHANGE) {
      Collect();
      Refresh();
      return true;
    }
    if (code != BN_CLICKED) return false;
    switch (id) {
      case IDC_T20_CHANGE_ACCOUNT: p_.ChangeAccount(); return true;
      case IDC_T20_ADMIN_REQUIRED: ShowInfo(u"This requires administrator privileges!"); return true;
      case IDC_T20_TRIGGER_EDIT: p_.EditTriggerRow(Selected(IDC_T20_TRIGGERS)); return true;
      case IDC_T20_TRIGGER_DELETE:
        if (p_.DeleteTriggerRow(Selected(IDC_T20_TRIGGERS))) FillLists();
        return true;
      case IDC_T20_ACTION_NEW:
        if (p_.NewAction()) {
          FillLists();
          // FillLists rebuilds the list without a selection, so the last action is selected
          // afterwards: with three actions that is row 2. Refresh then finds a selection and
          // enables Edit and Delete.
          int last = static_cast<int>(p_.actions.size()) - 1;
          vr::ui::ListView(Item(IDC_T20_ACTIONS)).Select(last);
        }
        Refresh();
        return true;
      case IDC_T20_ACTION_EDIT:
        if (p_.EditActionRow(Selected(IDC_T20_ACTIONS))) FillLists();
        return true;
      case IDC_T20_ACTION_DELETE:
        if (p_.DeleteActionRow(Selected(IDC_T20_ACTIONS))) FillLists();
        Refresh();
        return true;
      default:
        // Check boxes and radio buttons without a case of their own land here. Returning false
        // lets TaskDialog::OnCommand pass the click on to the base class.
        Collect();
        Refresh();
        return false;
    }
  }

  bool OnNotify(const NMHDR& h, LRESULT&) override {
    if (h.idFrom == IDC_T20_TABS && h.code == TCN_SELCHANGE) {
      ShowPage(TabCtrl_GetCurSel(Item(IDC_T20_TABS)));
      return true;
    }
    if (h.code == NM_DBLCLK && h.idFrom == IDC_T20_TRIGGERS) {
      p_.EditTriggerRow(Selected(IDC_T20_TRIGGERS));
      return true;
    }
    if (h.code == NM_DBLCLK && h.idFrom == IDC_T20_ACTIONS) {
      if (p_.EditActionRow(Selected(IDC_T20_ACTIONS))) FillLists();
      return true;
    }
    // Keeps the Edit and Delete buttons in step with the selection. This can also arrive while
    // OnOpen is still filling the lists, so it must not call Collect, which would overwrite the
    // form from controls not yet filled.
    if (h.code == LVN_ITEMCHANGED) Refresh();
    return false;
  }

  void OnOK() override {
    // Typing in the description does not lead to Collect, so the form may lag behind the controls
    // until here. If Ok returns false, the window stays open with the user's input.
    Collect();
    if (p_.Ok()) End(IDOK);
  }

 private:
  int Selected(int list) const { return vr::ui::ListView(Item(list)).Selected(); }
  void ShowPage(int page) {
    // Each page owns a block of 100 control ids: page 0 has 200 to 299, page 3 has 500 to 599. Ids
    // outside 200 to 699 are left alone, so controls common to all pages belong there. The 5 must
    // match the captions given to AddPages.
    for (int p = 0; p < 5; ++p) ShowRange(200 + p * 100, 299 + p * 100, p == page);
    // These two calls must follow the loop, which shows a page's whole block, including controls
    // that have to stay hidden.
    Show(IDC_T20_NOT_STORE_PASSWORD, false);
    Show(IDC_T20_ADMIN_REQUIRED, page == 3 && !p_.form.networkChangeable);
  }
  // Rows are added in the order of the presenter's vectors, so a row number is also an index into
  // them. Edit and Delete rely on this; sorting a list on screen would make them act on the wrong
  // entry.
  void FillLists() {
    vr::ui::ListView triggers(Item(IDC_T20_TRIGGERS)), actions(Item(IDC_T20_ACTIONS));
    triggers.Clear();
    int row = 0;
    for (const auto& t : p_.triggers) AddRow(triggers, row++, {t.kind, t.details, t.status});
    actions.Clear();
    row = 0;
    for (const auto& a : p_.actions)
      AddRow(actions, row++, {Task20PropertiesPresenter::ActionRowKind(*a), Task20PropertiesPresenter::ActionRowDetails(*a)});
  }
  // For a combo box whose items belong to the form, just the index is read back and the items
  // stay. Name, location, author and account are not read back, so text changed in those controls
  // would not reach the form.
  void Collect() {
    Task20Form& f = p_.form;
    f.description = Text(IDC_T20_DESCRIPTION);
    f.runOnLoggedOn = Checked(IDC_T20_LOGGED_ON);
    f.runWhetherLogged = Checked(IDC_T20_WHETHER_LOGGED);
    f.runWithHighest = Checked(IDC_T20_HIGHEST);
    f.hidden = Checked(IDC_T20_HIDDEN);
    f.configureFor = ComboIndex(IDC_T20_CONFIGURE_FOR);
    f.startOnIdleOnly = Checked(IDC_T20_IDLE_ONLY);
    f.idleMinutesStart.index = ComboIndex(IDC_T20_IDLE_START);
    f.waitForIdle.index = ComboIndex(IDC_T20_WAIT_IDLE);
    f.stopIfCeasesIdle = Checked(IDC_T20_STOP_IDLE_END);
    f.restartIfIdleResume = Checked(IDC_T20_RESTART_IDLE);
    f.startOnACPower = Checked(IDC_T20_AC_POWER);
    f.stopOnBattery = Checked(IDC_T20_STOP_BATTERY);
    f.wakePC = Checked(IDC_T20_WAKE);
    f.startOnlyOnNetwork = Checked(IDC_T20_NETWORK_ONLY);
    f.networks.index = ComboIndex(IDC_T20_NETWORKS);
    f.allowRunOnDemand = Checked(IDC_T20_ON_DEMAND);
    f.runAsSoonAsPossible = Checked(IDC_T20_AS_SOON);
    f.restartIfFails = Checked(IDC_T20_RESTART);
    f.restartAttempt.index = ComboIndex(IDC_T20_RESTART_EVERY);
    // While restarting is off, the form keeps its earlier count instead of taking the one from the
    // disabled control.
    if (f.restartIfFails) f.restartAttempts = UpDownPos(IDC_T20_RESTART_COUNT_UD);
    f.stopIfRunningLonger = Checked(IDC_T20_STOP_LONGER);
    f.stopIfRunning.index = ComboIndex(IDC_T20_STOP_LONGER_LIST);
    f.forceToStop = Checked(IDC_T20_FORCE_STOP);
    f.deleteNonScheduled = Checked(IDC_T20_DELETE_EXPIRED);
    f.deleteNotScheduled.index = ComboIndex(IDC_T20_DELETE_AFTER);
    f.newInstance = ComboIndex(IDC_T20_INSTANCES);
  }
  void Refresh() {
    const Task20Form& f = p_.form;
    Enable(IDC_T20_LOGGED_ON, f.logonChoiceEnabled);
    Enable(IDC_T20_WHETHER_LOGGED, f.logonChoiceEnabled);
    for (int id : {IDC_T20_IDLE_START, IDC_T20_WAIT_IDLE, IDC_T20_WAIT_IDLE_LABEL, IDC_T20_STOP_IDLE_END})
      Enable(id, p_.IdleControlsEnabled());
    Enable(IDC_T20_RESTART_IDLE, p_.RestartIfIdleResumeEnabled());
    Enable(IDC_T20_STOP_BATTERY, p_.StopOnBatteryEnabled());
    Enable(IDC_T20_NETWORK_ONLY, f.networkChangeable);
    Enable(IDC_T20_NETWORKS, p_.NetworkListEnabled());
    for (int id : {IDC_T20_RESTART_EVERY, IDC_T20_RESTART_LABEL1, IDC_T20_RESTART_COUNT, IDC_T20_RESTART_COUNT_UD,
                   IDC_T20_RESTART_LABEL2})
      Enable(id, p_.RestartControlsEnabled());
    Enable(IDC_T20_STOP_LONGER_LIST, p_.StopListEnabled());
    Enable(IDC_T20_DELETE_AFTER, p_.DeleteListEnabled());
    bool trigger = Selected(IDC_T20_TRIGGERS) >= 0, action = Selected(IDC_T20_ACTIONS) >= 0;
    Enable(IDC_T20_TRIGGER_NEW, false);
    Enable(IDC_T20_TRIGGER_EDIT, trigger);
    Enable(IDC_T20_TRIGGER_DELETE, trigger);
    Enable(IDC_T20_ACTION_EDIT, action);
    Enable(IDC_T20_ACTION_DELETE, action);
  }

  Task20PropertiesPresenter p_;
};

}  // namespace

bool EditTask20(TTaskItem& task) {
  TfrmTask20Properties w(task);
  return w.Run() == IDOK;
}

}  // namespace vr::tasks::win
