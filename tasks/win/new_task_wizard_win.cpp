/*
 * Runs the new task wizard as a modal frame dialog over six child page dialogs, and carries data
 * between their controls and the field record held by the wizard logic. Pages forward their
 * commands and picker changes to the frame, which reads the controls into the fields, asks the
 * logic what may be shown or enabled, and updates the buttons. Page moves go to the logic first
 * and are then displayed by ShowPage. The page windows must exist before any field is written,
 * because controls are looked up across all of them. NewTask starts the dialog and takes the task
 * from the logic after it ends with IDOK.
 */
#include "tasks/win/new_task_wizard_win.hpp"

#include <commctrl.h>
#include <commdlg.h>
#include <ole2.h>
#include <shlobj.h>

#include <array>
#include <memory>
#include <cmath>
#include <vector>

#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/dialog.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"
#include "tasks/new_task_wizard.hpp"
#include "tasks/win/new_task_wizard_ids.h"
#include "tasks/win/task_properties_dialog.hpp"

namespace vr::tasks::win {

using vr::win::U;
using vr::win::W;

namespace {

constexpr int kPageCount = 6;
// The order is a contract with TWizardPage: ShowPage turns the logic's page value into an index
// into the pages built from this list. OnInitFrame also relies on entry 1 being the custom data
// page.
constexpr int kPageTemplates[kPageCount] = {IDD_NTW_START,   IDD_NTW_CUSTOM,  IDD_NTW_NAME,
                                            IDD_NTW_DETAILS, IDD_NTW_ACCOUNT, IDD_NTW_FINISH};
// The list position is stored as whichWeek, so the order is data: choosing "Third" gives 2.
constexpr const wchar_t* kWeekNames[] = {L"First", L"Second", L"Third", L"Forth", L"Last"};
// Positions become dayOfWeek, counted from Sunday as 0, so Wednesday is 3.
constexpr const wchar_t* kDayNames[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday",
                                        L"Saturday"};
// A detail panel is a run of consecutive control ids, with both ends included.
struct PanelRange {
  TWizardDetailPanel panel;
  int first, last;
};
// TriggerKindChanged shows or hides each id in these runs, so a control that belongs elsewhere
// must not get an id inside one of them.
constexpr PanelRange kPanels[] = {{TWizardDetailPanel::dpOneTimeOnly, IDC_NTW_ONCE_FIRST, IDC_NTW_ONCE_LAST},
                                  {TWizardDetailPanel::dpDaily, IDC_NTW_DAILY_FIRST, IDC_NTW_DAILY_LAST},
                                  {TWizardDetailPanel::dpWeekly, IDC_NTW_WEEKLY_FIRST, IDC_NTW_WEEKLY_LAST},
                                  {TWizardDetailPanel::dpMonthly, IDC_NTW_MONTHLY_FIRST, IDC_NTW_MONTHLY_LAST},
                                  {TWizardDetailPanel::dpEvent, IDC_NTW_EVENT_FIRST, IDC_NTW_EVENT_LAST}};

// The reported length leaves out the terminator, hence the extra character in the buffer. The
// count from the second call is what was really copied, and trimming to it also drops the
// terminator. An empty control gives an empty string.
std::u16string Text(HWND w) {
  int n = GetWindowTextLengthW(w);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(w, s.data(), n + 1);
  s.resize(static_cast<size_t>(n > 0 ? n : 0));
  return U(s);
}

// A password field's text into the secret, the buffer wiped.
void ReadSecret(HWND w, SecretString& out) {
  int n = GetWindowTextLengthW(w);
  std::vector<wchar_t> buf(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(w, buf.data(), n + 1);
  out.Assign(std::u16string(buf.begin(), buf.begin() + (n > 0 ? n : 0)));
  // The size is in bytes, so the character count is multiplied. Unlike a memset on a buffer about
  // to be destroyed, this call is not dropped by the optimiser.
  SecureZeroMemory(buf.data(), buf.size() * sizeof(wchar_t));
}

void SetText(HWND w, const std::u16string& s) { SetWindowTextW(w, W(s).c_str()); }

// A picker holds a full date and time whichever part it displays, so both parts come back in the
// value.
TDateTime PickerValue(HWND w) {
  SYSTEMTIME st{};
  DateTime_GetSystemtime(w, &st);
  // The initialiser is positional: the day of the week stands before the day of the month, as in
  // SYSTEMTIME.
  vr::SystemTime v{st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  return SystemTimeToDateTime(v);
}

// Milliseconds are written as zero, so a value read back can be up to a second earlier than the
// one set.
void SetPicker(HWND w, TDateTime value) {
  vr::SystemTime v = DateTimeToSystemTime(value);
  SYSTEMTIME st{v.wYear, v.wMonth, v.wDayOfWeek, v.wDay, v.wHour, v.wMinute, v.wSecond, 0};
  DateTime_SetSystemtime(w, GDT_VALID, &st);
}

// This is local time, not UTC.
TDateTime Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  vr::SystemTime v{st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  return SystemTimeToDateTime(v);
}

std::u16string ModulePath() {
  // Large enough for the longest path Windows supports, so MAX_PATH does not limit it. A failed
  // call returns 0 and leaves an empty string after the resize.
  std::wstring buf(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return U(buf);
}

std::u16string CurrentUserName() {
  wchar_t buf[260];
  DWORD n = 260;
  if (!GetUserNameW(buf, &n) || n == 0) return {};
  // On success the count includes the terminator: a three-letter name gives n = 4 and a view of 3
  // characters. A failed call gives an empty name.
  return U(std::wstring_view(buf, n - 1));
}

class WizardWindow;

// One page of the wizard: a child sheet whose controls report to the wizard.
class WizardPage : public vr::ui::Dialog {
 public:
  WizardPage(int templateId, WizardWindow& frame) : Dialog(templateId), frame_(frame) {}

 protected:
  bool OnInit() override { return false; }
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;

 private:
  // The frame owns its pages through pages_, so it is there for as long as a page can report to
  // it.
  WizardWindow& frame_;
};

// The frame is also the host of the logic: wizard_ calls back through NewTaskWizardHost when it
// has a question, an error or the task's own property pages to show.
class WizardWindow : public vr::ui::Dialog, public NewTaskWizardHost {
 public:
  WizardWindow(TTaskScheduler& scheduler, NewTaskWizardEnvironment env)
      : Dialog(IDD_NEWTASK_WIZARD), wizard_(scheduler, *this, std::move(env)) {
    // Just the objects are made here. Their windows need the frame's handle as parent and are
    // created in OnInitFrame.
    for (int i = 0; i < kPageCount; ++i) pages_[i] = std::make_unique<WizardPage>(kPageTemplates[i], *this);
  }
  ~WizardWindow() override {
    // A picture control does not take over a bitmap given to it with STM_SETIMAGE, so it is
    // deleted here.
    if (bitmap_) DeleteObject(bitmap_);
  }

  TNewTaskWizard& Wizard() { return wizard_; }

  // NewTaskWizardHost
  bool ConfirmReplace(const std::u16string& question) override {
    return vr::ui::ShowMessage(Handle(), question, vr::ui::MessageKind::Confirmation, MB_YESNO, u"Confirm") == IDYES;
  }
  void ShowError(const std::u16string& text) override {
    vr::ui::ShowMessage(Handle(), text, vr::ui::MessageKind::Error, MB_OK, u"Error");
  }
  void ShowException(const vr::Exception& e) override { OnError(Utf8ToUtf16(e.ClassName()), e.Message()); }
  void DisplayTaskPages(TTaskItem& task, const std::u16string& caption) override {
    // The qualification is needed: the bare name would find this member, which hides the free
    // function of the same name.
    tasks::win::DisplayTaskPages(task, Handle(), TPageTypes{TPageType::ptSchedule, TPageType::ptSettings}, caption);
  }

  // What the pages' controls report.
  void PageCommand(int id, int code);
  void PageNotify(const NMHDR& header) {
    // Date and time pickers report through WM_NOTIFY and not WM_COMMAND, so their edits need this
    // second route to refresh the Next button.
    if (header.code == DTN_DATETIMECHANGE) UpdateActions();
  }

 protected:
  bool OnInit() override;
  bool OnCommand(int id, int code, HWND) override {
    PageCommand(id, code);
    return true;
  }
  void OnCancel() override {
    // The logic is told before the dialog ends.
    wizard_.Cancel();
    End(IDCANCEL);
  }

 private:
  // The search goes through the pages in order and then the frame, and the first match wins.
  // Control ids must therefore be unique over all the templates: a duplicate on a later page could
  // not be reached. An id found nowhere gives null.
  HWND Item(int id) const {
    for (const auto& page : pages_)
      if (HWND w = GetDlgItem(page->Handle(), id)) return w;
    return GetDlgItem(Handle(), id);
  }
  bool Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void Check(int id, bool on) { SendMessageW(Item(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
  void Show(int id, bool on) { ShowWindow(Item(id), on ? SW_SHOW : SW_HIDE); }
  void Enable(int id, bool on) { EnableWindow(Item(id), on); }
  int SpinValue(int id) { return vr::ui::UpDown(Item(id)).Pos(); }

  bool OnInitFrame() {
    RECT host;
    GetWindowRect(GetDlgItem(Handle(), IDC_NTW_PAGEHOST), &host);
    // A RECT is passed as two points, which turns its corners from screen into client coordinates
    // of the frame.
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&host), 2);
    for (auto& page : pages_) {
      if (!page->CreateModeless(Handle())) return false;
      // Tab order follows the z-order, so placing the pages behind the line control puts their
      // fields at that point in the frame's tab sequence.
      SetWindowPos(page->Handle(), GetDlgItem(Handle(), IDC_NTW_LINE), host.left, host.top, host.right - host.left,
                   host.bottom - host.top, SWP_NOACTIVATE);
    }
    // The Task Scheduler 1.0 wizard's picture, where the system has it.
    if (HMODULE lib = LoadLibraryW(L"MsTask.dll")) {
      // LoadBitmapW creates a GDI object of its own, so the library can be released at once. If
      // the resource is not there, bitmap_ stays null and the picture is left alone.
      bitmap_ = LoadBitmapW(lib, MAKEINTRESOURCEW(334));
      FreeLibrary(lib);
    }
    if (bitmap_) SendDlgItemMessageW(Handle(), IDC_NTW_IMAGE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap_));

    SetText(Item(IDC_NTW_LABEL1), wizard_.StartText());
    HWND types = Item(IDC_NTW_TRIGGERTYPE);
    // The combo box copies the text, so the temporary string may go. The position is later read
    // back as triggerIndex, so the entries must keep the order the logic gave them.
    for (const auto& e : wizard_.TriggerEntries()) SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(e).c_str()));
    for (auto w : kWeekNames) SendMessageW(Item(IDC_NTW_WHICH_WEEK), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w));
    for (auto d : kDayNames) SendMessageW(Item(IDC_NTW_DAY_OF_WEEK), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d));
    // Ranges must be set before WriteFields, because an up-down control moves a position outside
    // its range to the nearest end: with 1 to 255, an interval of 0 would show as 1.
    SendMessageW(Item(IDC_NTW_DAILY_SPIN), UDM_SETRANGE32, 1, 255);
    SendMessageW(Item(IDC_NTW_WEEK_SPIN), UDM_SETRANGE32, 1, 52);
    SendMessageW(Item(IDC_NTW_MONTH_DAY_SPIN), UDM_SETRANGE32, 1, 31);
    SendMessageW(Item(IDC_NTW_PASSWORD1), EM_SETPASSWORDCHAR, L'*', 0);
    SendMessageW(Item(IDC_NTW_PASSWORD2), EM_SETPASSWORDCHAR, L'*', 0);
    WriteFields();
    if (!wizard_.HighestPrivilegesVisible()) {
      // The comments take the check box's room.
      RECT box, memo;
      GetWindowRect(Item(IDC_NTW_HIGHEST), &box);
      GetWindowRect(Item(IDC_NTW_COMMENTS), &memo);
      // Mapping moves the rectangle without resizing it, and the size is all that is used below.
      MapWindowPoints(nullptr, pages_[1]->Handle(), reinterpret_cast<POINT*>(&memo), 2);
      // The height grows by that of the check box plus 10: a memo of 60 and a box of 15 give 85.
      // SWP_NOMOVE makes the zero position ignored.
      SetWindowPos(Item(IDC_NTW_COMMENTS), nullptr, 0, 0, memo.right - memo.left,
                   memo.bottom - memo.top + (box.bottom - box.top) + 10, SWP_NOMOVE | SWP_NOZORDER);
    }
    Show(IDC_NTW_ADVANCED, wizard_.AdvancedVisible());
    Show(IDC_NTW_ADVANCED_LABEL, wizard_.AdvancedVisible());
    // This has to follow WriteFields, as it reads the trigger list and the buttons back from the
    // controls.
    ShowPage();
    return true;
  }

  // The fields into the controls. The controls report their changes while they are
  // written: those reports are not taken as the user's.
  void WriteFields() {
    const NewTaskWizardFields& f = wizard_.Fields();
    // Without this flag, the first text written would raise EN_CHANGE, and UpdateActions would
    // read controls that are not filled yet over the fields still waiting to be written.
    writing_ = true;
    Check(IDC_NTW_CONFIRM_APP, f.confirmApplication);
    SetText(Item(IDC_NTW_APP), f.applicationName);
    SetText(Item(IDC_NTW_PARAMS), f.parameters);
    SetText(Item(IDC_NTW_WORKDIR), f.workDir);
    SetText(Item(IDC_NTW_CREATOR), f.creator);
    SetText(Item(IDC_NTW_COMMENTS), f.comments);
    Check(IDC_NTW_HIGHEST, f.highestPrivileges);
    SetText(Item(IDC_NTW_TASKNAME), f.taskName);
    SendMessageW(Item(IDC_NTW_TRIGGERTYPE), CB_SETCURSEL, static_cast<WPARAM>(f.triggerIndex), 0);
    Check(IDC_NTW_SPECIFICUSER, f.specificUser);
    // BM_SETCHECK does not clear the other buttons of a group, so both halves of each radio pair
    // are set.
    Check(IDC_NTW_ANYUSER, !f.specificUser);
    SetText(Item(IDC_NTW_USER), f.user);
    Check(IDC_NTW_LOCAL, f.localComputer);
    Check(IDC_NTW_REMOTE, !f.localComputer);
    SetPicker(Item(IDC_NTW_ONCE_TIME), f.startTimeOnce);
    SetPicker(Item(IDC_NTW_ONCE_DATE), f.startDateOnce);
    SetPicker(Item(IDC_NTW_DAILY_TIME), f.startTimeDaily);
    SetPicker(Item(IDC_NTW_DAILY_DATE), f.startDateDaily);
    SetPicker(Item(IDC_NTW_WEEKLY_TIME), f.startTimeWeekly);
    SetPicker(Item(IDC_NTW_MONTHLY_TIME), f.startTimeMonthly);
    Check(IDC_NTW_EVERYDAY, f.everyDay);
    Check(IDC_NTW_EVERY, !f.everyDay);
    SendMessageW(Item(IDC_NTW_DAILY_SPIN), UDM_SETPOS32, 0, f.intervalDaily);
    SendMessageW(Item(IDC_NTW_WEEK_SPIN), UDM_SETPOS32, 0, f.weekInterval);
    // Bit 0 is Sunday, and the seven ids must be consecutive: Monday and Friday give 2 + 32 = 34.
    for (int i = 0; i < 7; ++i) Check(IDC_NTW_SUNDAY + i, f.weekDays & (1 << i));
    Check(IDC_NTW_MONTHLY_DATE, !f.monthlyDow);
    Check(IDC_NTW_MONTHLY_DOW, f.monthlyDow);
    SendMessageW(Item(IDC_NTW_MONTH_DAY_SPIN), UDM_SETPOS32, 0, f.monthDay);
    SendMessageW(Item(IDC_NTW_WHICH_WEEK), CB_SETCURSEL, static_cast<WPARAM>(f.whichWeek), 0);
    SendMessageW(Item(IDC_NTW_DAY_OF_WEEK), CB_SETCURSEL, static_cast<WPARAM>(f.dayOfWeek), 0);
    // Bit 0 is January, again over consecutive ids: March is 1 << 2 = 4.
    for (int i = 0; i < 12; ++i) Check(IDC_NTW_JAN + i, f.months & (1 << i));
    SetText(Item(IDC_NTW_SUBSCRIPTION), f.eventSubscription);
    SetText(Item(IDC_NTW_QUERIES), f.eventQueries);
    // The passwords are not written back. They stay in their controls, from where ReadFields takes
    // them.
    SetText(Item(IDC_NTW_ACCOUNT), f.account);
    writing_ = false;
  }

  // Reads the controls of all pages, hidden ones included, and replaces the fields wholesale. A
  // field changed by other code has to reach its control through WriteFields, or the next read
  // puts the old value back.
  void ReadFields() {
    NewTaskWizardFields& f = wizard_.Fields();
    f.confirmApplication = Checked(IDC_NTW_CONFIRM_APP);
    f.applicationName = Text(Item(IDC_NTW_APP));
    f.parameters = Text(Item(IDC_NTW_PARAMS));
    f.workDir = Text(Item(IDC_NTW_WORKDIR));
    f.creator = Text(Item(IDC_NTW_CREATOR));
    f.comments = Text(Item(IDC_NTW_COMMENTS));
    f.highestPrivileges = Checked(IDC_NTW_HIGHEST);
    f.taskName = Text(Item(IDC_NTW_TASKNAME));
    f.triggerIndex = static_cast<int>(SendMessageW(Item(IDC_NTW_TRIGGERTYPE), CB_GETCURSEL, 0, 0));
    f.specificUser = Checked(IDC_NTW_SPECIFICUSER);
    f.user = Text(Item(IDC_NTW_USER));
    f.localComputer = Checked(IDC_NTW_LOCAL);
    f.startTimeOnce = PickerValue(Item(IDC_NTW_ONCE_TIME));
    f.startDateOnce = PickerValue(Item(IDC_NTW_ONCE_DATE));
    f.startTimeDaily = PickerValue(Item(IDC_NTW_DAILY_TIME));
    f.startDateDaily = PickerValue(Item(IDC_NTW_DAILY_DATE));
    f.startTimeWeekly = PickerValue(Item(IDC_NTW_WEEKLY_TIME));
    f.startTimeMonthly = PickerValue(Item(IDC_NTW_MONTHLY_TIME));
    f.everyDay = Checked(IDC_NTW_EVERYDAY);
    f.intervalDaily = SpinValue(IDC_NTW_DAILY_SPIN);
    f.weekInterval = SpinValue(IDC_NTW_WEEK_SPIN);
    // The mask is rebuilt from zero, so that a cleared box loses its bit.
    f.weekDays = 0;
    for (int i = 0; i < 7; ++i)
      if (Checked(IDC_NTW_SUNDAY + i)) f.weekDays = static_cast<uint16_t>(f.weekDays | (1 << i));
    f.monthlyDow = Checked(IDC_NTW_MONTHLY_DOW);
    f.monthDay = SpinValue(IDC_NTW_MONTH_DAY_SPIN);
    f.whichWeek = static_cast<int>(SendMessageW(Item(IDC_NTW_WHICH_WEEK), CB_GETCURSEL, 0, 0));
    f.dayOfWeek = static_cast<int>(SendMessageW(Item(IDC_NTW_DAY_OF_WEEK), CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected. These two then fall back to the first entry,
    // while triggerIndex keeps the -1.
    if (f.whichWeek < 0) f.whichWeek = 0;
    if (f.dayOfWeek < 0) f.dayOfWeek = 0;
    f.months = 0;
    for (int i = 0; i < 12; ++i)
      if (Checked(IDC_NTW_JAN + i)) f.months = static_cast<uint16_t>(f.months | (1 << i));
    f.eventSubscription = Text(Item(IDC_NTW_SUBSCRIPTION));
    f.eventQueries = Text(Item(IDC_NTW_QUERIES));
    f.account = Text(Item(IDC_NTW_ACCOUNT));
    ReadSecret(Item(IDC_NTW_PASSWORD1), f.password1);
    ReadSecret(Item(IDC_NTW_PASSWORD2), f.password2);
  }

  // The page of the wizard, the custom data page's two panels, the groups and the
  // detail panel of the chosen kind, the buttons.
  void ShowPage() {
    int page = static_cast<int>(wizard_.Page());
    for (int i = 0; i < kPageCount; ++i) ShowWindow(pages_[i]->Handle(), i == page ? SW_SHOW : SW_HIDE);
    // The custom data page has two faces that exclude each other: the confirmation check box, or
    // the program, parameters and folder fields.
    bool askKind = wizard_.VistaTaskTypeVisible();
    Show(IDC_NTW_CONFIRM_APP, askKind);
    for (int id : {IDC_NTW_APP_LABEL, IDC_NTW_APP, IDC_NTW_BROWSE, IDC_NTW_PARAMS_LABEL, IDC_NTW_PARAMS,
                   IDC_NTW_WORKDIR_LABEL, IDC_NTW_WORKDIR, IDC_NTW_BROWSE_WORKDIR})
      Show(id, !askKind);
    Show(IDC_NTW_HIGHEST, wizard_.HighestPrivilegesVisible());
    Enable(IDC_NTW_HIGHEST, wizard_.HighestPrivilegesEnabled());
    // Setting a check by message raises no click, so the cleared box reaches the fields through
    // the read in UpdateActions below.
    if (!wizard_.HighestPrivilegesEnabled()) Check(IDC_NTW_HIGHEST, false);
    SetText(Item(IDC_NTW_RESULT), wizard_.SummaryName());
    SetText(Item(IDC_NTW_NEXTTIME), wizard_.SummaryTrigger());
    TriggerKindChanged();
    SetItemText(IDC_NTW_NEXT, wizard_.NextCaption());
    EnableItem(IDC_NTW_BACK, wizard_.CanGoBack());
    UpdateActions();
    // The focus on the page's first control; the confirmation while it is asked for.
    HWND first = askKind && page == static_cast<int>(TWizardPage::wpCustomData)
                     ? Item(IDC_NTW_CONFIRM_APP)
                     : GetNextDlgTabItem(pages_[page]->Handle(), nullptr, FALSE);
    // WM_NEXTDLGCTL also keeps the default button right, which a bare SetFocus would not.
    // IsWindowVisible takes the parents into account, so no focus is set while the page or the
    // frame is hidden.
    if (first && IsWindowVisible(first)) SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
  }

  void TriggerKindChanged() {
    // These two fields are refreshed from the controls before the logic is asked which groups and
    // which panel to show. The others are left for UpdateActions.
    wizard_.Fields().triggerIndex = static_cast<int>(SendMessageW(Item(IDC_NTW_TRIGGERTYPE), CB_GETCURSEL, 0, 0));
    wizard_.Fields().monthlyDow = Checked(IDC_NTW_MONTHLY_DOW);
    Show(IDC_NTW_GROUP_USER, wizard_.UserGroupVisible());
    Show(IDC_NTW_ANYUSER, wizard_.UserGroupVisible());
    Show(IDC_NTW_SPECIFICUSER, wizard_.UserGroupVisible());
    Show(IDC_NTW_USER, wizard_.UserGroupVisible());
    Enable(IDC_NTW_USER, Checked(IDC_NTW_SPECIFICUSER));
    for (int id : {IDC_NTW_GROUP_COMPUTER, IDC_NTW_REMOTE, IDC_NTW_LOCAL}) Show(id, wizard_.ComputerGroupVisible());
    TWizardDetailPanel shown = wizard_.DetailPanel();
    // All ranges are visited, so the panel of the previous trigger kind is hidden in the same pass
    // that shows the new one.
    for (const auto& p : kPanels)
      for (int id = p.first; id <= p.last; ++id) Show(id, p.panel == shown);
    bool every = Checked(IDC_NTW_EVERY);
    Enable(IDC_NTW_DAILY_INTERVAL, every);
    Enable(IDC_NTW_DAILY_SPIN, every);
    Enable(IDC_NTW_DAILY_DAYS, every);
    bool dow = Checked(IDC_NTW_MONTHLY_DOW);
    Enable(IDC_NTW_MONTH_DAY, !dow);
    Enable(IDC_NTW_MONTH_DAY_SPIN, !dow);
    Enable(IDC_NTW_WHICH_WEEK, dow);
    Enable(IDC_NTW_DAY_OF_WEEK, dow);
  }

  // CanGoNext is asked on freshly read fields, so the Next button follows what the user types.
  void UpdateActions() {
    if (writing_) return;
    ReadFields();
    EnableItem(IDC_NTW_NEXT, wizard_.CanGoNext());
  }

  // Shared by the frame's buttons and the pages' controls. Cases that return have refreshed the
  // buttons through ShowPage or need no refresh. Those that break fall to the general update at
  // the end.
  void Command(int id, int code) {
    if (writing_) return;
    switch (id) {
      case IDC_NTW_NEXT:
        ReadFields();
        // On the last page the same button finishes the wizard. If Finish fails, the dialog stays
        // open with the fields as they are.
        if (wizard_.Page() == TWizardPage::wpFinished) {
          if (wizard_.Finish()) End(IDOK);
          return;
        }
        wizard_.Next();
        ShowPage();
        return;
      case IDC_NTW_BACK:
        ReadFields();
        wizard_.Back();
        // Must come before ShowPage, which reads the controls again: changes made by going back
        // would otherwise be overwritten with the old contents.
        WriteFields();
        ShowPage();
        return;
      case IDCANCEL:
        if (code == BN_CLICKED) OnCancel();
        return;
      case IDC_NTW_CONFIRM_APP:
        if (code == BN_CLICKED) {
          wizard_.ConfirmApplication(Checked(IDC_NTW_CONFIRM_APP));
          ShowPage();
        }
        return;
      // The chosen path is put in with SetWindowTextW. The edit then raises EN_CHANGE, which comes
      // back here and updates the Next button.
      case IDC_NTW_BROWSE: BrowseProgram(); return;
      case IDC_NTW_BROWSE_WORKDIR: BrowseWorkDir(); return;
      case IDC_NTW_ADVANCED:
        wizard_.Advanced();
        ShowPage();
        return;
      case IDC_NTW_TRIGGERTYPE:
        if (code == CBN_SELCHANGE) TriggerKindChanged();
        break;
      case IDC_NTW_ANYUSER:
      case IDC_NTW_SPECIFICUSER:
      case IDC_NTW_EVERYDAY:
      case IDC_NTW_EVERY:
      case IDC_NTW_MONTHLY_DATE:
      case IDC_NTW_MONTHLY_DOW: TriggerKindChanged(); break;
    }
    if (code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELCHANGE) UpdateActions();
  }

  void BrowseProgram() {
    wchar_t file[MAX_PATH] = L"";
    std::wstring current = W(Text(Item(IDC_NTW_APP)));
    // copy adds no terminator. The array starts zeroed and the test leaves room for at least one
    // zero: 259 characters fit in 260. A longer path is not offered, and the dialog starts blank.
    if (current.size() < MAX_PATH) current.copy(file, current.size());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = Handle();
    // Caption and pattern alternate, separated by zeros. The literal's own terminator supplies the
    // second zero that ends the list.
    ofn.lpstrFilter = L"Applications (*.exe)\0*.exe\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (GetOpenFileNameW(&ofn)) SetWindowTextW(Item(IDC_NTW_APP), file);
  }

  static int CALLBACK BrowseCallback(HWND wnd, UINT msg, LPARAM, LPARAM data) {
    // TRUE says that the data is a path string and not an item id list. The selection can be made
    // only once the dialog reports itself initialised.
    if (msg == BFFM_INITIALIZED && data) SendMessageW(wnd, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
  }

  void BrowseWorkDir() {
    // The new-style folder dialog needs OLE on this thread (a no-op where it is there).
    HRESULT ole = OleInitialize(nullptr);
    std::wstring app = W(Text(Item(IDC_NTW_APP)));
    size_t sep = app.find_last_of(L"\\/");
    // The folder of the program is the starting point: "C:\Tools\app.exe" gives "C:\Tools". With
    // no separator it is empty.
    std::wstring start = sep == std::wstring::npos ? std::wstring() : app.substr(0, sep);
    PIDLIST_ABSOLUTE root = nullptr;
    // The tree is rooted at the program's drive, here "C:\", so folders on other drives are not
    // offered. Without a drive letter, or if parsing fails, root stays null and the tree starts at
    // the desktop.
    if (start.size() >= 2 && start[1] == L':') SHParseDisplayName(start.substr(0, 3).c_str(), nullptr, &root, 0, nullptr);
    BROWSEINFOW bi{};
    bi.hwndOwner = Handle();
    bi.pidlRoot = root;
    bi.lpszTitle = L"Select Folder";
    bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
    bi.lpfn = &BrowseCallback;
    // The callback gets this pointer back, so start must live until the dialog returns.
    bi.lParam = reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
    if (chosen) {
      wchar_t path[MAX_PATH];
      if (SHGetPathFromIDListW(chosen, path)) {
        std::wstring dir = path;
        // The folder is stored with a trailing backslash: "C:\Tools" gets one, while "C:\" already
        // has it.
        if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
        SetWindowTextW(Item(IDC_NTW_WORKDIR), dir.c_str());
      }
      CoTaskMemFree(chosen);
    }
    if (root) CoTaskMemFree(root);
    // Success includes the case where OLE was already initialised, and that one has to be balanced
    // too. A failed call must not be.
    if (SUCCEEDED(ole)) OleUninitialize();
  }

  TNewTaskWizard wizard_;
  std::array<std::unique_ptr<WizardPage>, kPageCount> pages_;
  HBITMAP bitmap_ = nullptr;
  // True while WriteFields runs. Command and UpdateActions then ignore what the controls report.
  bool writing_ = false;
};

bool WizardWindow::OnInit() {
  if (!OnInitFrame()) {
    ShowError(u"The wizard's pages could not be created: " + vr::win::SystemErrorMessage(GetLastError()));
    End(IDCANCEL);
  }
  return false;
}

void WizardWindow::PageCommand(int id, int code) { Command(id, code); }

bool WizardPage::OnCommand(int id, int code, HWND) {
  frame_.PageCommand(id, code);
  return true;
}

// The notification is passed on to the frame but not claimed as handled, so result is left
// untouched.
bool WizardPage::OnNotify(const NMHDR& header, LRESULT&) {
  frame_.PageNotify(header);
  return false;
}

}  // namespace

bool NewTask(HWND parent, TTaskScheduler& scheduler, TTaskItem*& task, const std::u16string& applicationTitle) {
  // Cleared first, so that a cancel or an exception leaves the caller with null and not an old
  // pointer.
  task = nullptr;
  vr::ui::LoadCommonControls();
  WizardWindow window(scheduler, {applicationTitle, ModulePath(), CurrentUserName(), Now()});
  INT_PTR result = window.DoModal(parent);
  // -1 means that the dialog itself could not be run, which is told apart from a user's cancel by
  // an exception.
  if (result == -1) throw vr::EOSError(u"The new task wizard could not be opened: " + vr::win::SystemErrorMessage(GetLastError()));
  if (result != IDOK) return false;
  task = window.Wizard().Task();
  return task != nullptr;
}

}  // namespace vr::tasks::win
