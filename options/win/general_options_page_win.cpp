/*
 * Runs the window's page of general settings: mouse buttons, hot keys, menu style, days, update
 * notice, autostart and quiet mode, along with registry backup and restore. Some boxes take effect
 * at the click, while the radio groups and the number of days are written only by SaveOptions. The
 * autostart object is given this page and calls back into it for questions, messages and the quiet
 * box. Dialogs and long steps handle messages while they wait, so the window can be closed
 * meanwhile; WindowWait keeps it alive and WindowClosed is tested before going on.
 */
#include "options/win/general_options_page_win.hpp"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "options/registry_backup.hpp"
#include "options/registry_restore.hpp"
#include "options/win/file_writer_win.hpp"
#include "options/win/general_options_page_ids.h"
#include "options/win/registry_editor_win.hpp"
#include "options/win/registry_tree_win.hpp"
#include "platform/win/ui/hints.hpp"
#include "platform/win/ui/window_waits.hpp"
#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

GeneralOptionsPage::GeneralOptionsPage(OptionsContext& context, std::optional<uint32_t> colour)
    : OptionsPage(IDD_GENERAL_OPTIONS_PAGE, colour), context_(context) {}

// Has to run before ShowStored, which may tick the start box and so reach autostart_ through
// StartClicked.
void GeneralOptionsPage::PrepareAutostart() {
  AutostartSettings as;
  as.programFolder = context_.progDir;
  as.downloadHost = context_.store.DownloadHost();
  as.expectedSha256 = std::string(kAutostartProgramSha256);
  as.tasksFolder = WinLogonTaskTool::TasksFolder();
  autostartPlatform_ = std::make_unique<WinAutostartPlatform>(context_.store.DownloadPort());
  taskTool_ = std::make_unique<WinLogonTaskTool>();
  // Built last because it is handed the platform, the task tool and this page, which must all
  // outlive it.
  autostart_ = std::make_unique<Autostart>(context_.store, *autostartPlatform_, *taskTool_, *this, as);
  // The check for a missing task is made only when the Custom key can be opened.
  if (context_.host.registry->OpenKey(context_.store.KeyPath(u"Custom"))) autostart_->ResetWhenTaskMissing();
}

bool GeneralOptionsPage::OnInit() {
  SetItemText(IDC_GEN_SWAP_STATE, MouseButtonsSwapped ? kButtonsReversed : kButtonsNormal);
  SetItemText(IDC_GEN_MEMO, u"Warning: As soon as the box is ticked the \r\nbuttons are immediately reversed.");
  // The lower limit goes in the first parameter and the upper in the second, so the arrows stay
  // within kNbDaysMin and kNbDaysMax.
  SendMessageW(Item(IDC_GEN_NB_DAYS), UDM_SETRANGE32, static_cast<WPARAM>(kNbDaysMin), kNbDaysMax);
  ui::SetHint(Item(IDC_GEN_QUIET), u"Quiet mode hides items when the app starts up.");
  return false;
}

void GeneralOptionsPage::ShowStored() {
  // Passes in the values held so far and gets back the ones to show, which become general_ below.
  GeneralOptions g = ReadGeneralOptions(*context_.host.registry, context_.store, general_);
  SetRadio(IDC_GEN_HOTKEYS_LEFT, g.hotKeysLeft);
  SetRadio(IDC_GEN_HOTKEYS_RIGHT, g.hotKeysRight);
  SetRadio(IDC_GEN_MENU_STYLE, g.styleMenuItems);
  SendMessageW(Item(IDC_GEN_NB_DAYS), UDM_SETPOS32, 0, g.nbDays);
  // Step 10: the three switches. The mouse buttons are left as the user set them: nothing is
  // swapped back at creation.
  general_ = g;
  CheckDlgButton(hwnd_, IDC_GEN_QUIET, general_.quietMode ? BST_CHECKED : BST_UNCHECKED);
  // CheckDlgButton sends no click for a check box, so OnCommand does not run and the store has to
  // be set here. The same holds for the notify box.
  context_.store.SetQuietMode(general_.quietMode);
  CheckDlgButton(hwnd_, IDC_GEN_NOTIFY, general_.notifyMe ? BST_CHECKED : BST_UNCHECKED);
  context_.store.SetCheckUpdate(general_.notifyMe);
  // Disabled before the start box is ticked, so that a SetQuietEnabled call made during that tick
  // is not undone.
  EnableItem(IDC_GEN_QUIET, false);
  if (general_.startOnOff) SetStartChecked(true);
}

// Shows the values the shell is using now, without reading the registry or changing general_.
void GeneralOptionsPage::ShowMenuStyleAndHotKeys() {
  SetRadio(IDC_GEN_HOTKEYS_LEFT, shell::CustomHotKeysLeft);
  SetRadio(IDC_GEN_HOTKEYS_RIGHT, shell::CustomHotKeysRight);
  SetRadio(IDC_GEN_MENU_STYLE, shell::CustomStyleMenuItems);
}

bool GeneralOptionsPage::OnCommand(int id, int code, HWND) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case IDC_GEN_SWAP: SwapMouse(); return true;
    case IDC_GEN_NOTIFY: context_.store.SetCheckUpdate(Checked(IDC_GEN_NOTIFY)); return true;
    case IDC_GEN_START:
      if (!settingStart_) StartClicked(Checked(IDC_GEN_START));
      return true;
    case IDC_GEN_QUIET: context_.store.SetQuietMode(Checked(IDC_GEN_QUIET)); return true;
    case IDC_GEN_SAVE_BACKUP: SaveBackup(); return true;
    case IDC_GEN_RESTORE_BACKUP: RestoreBackup(); return true;
    case IDC_GEN_SAVE_OPTIONS: SaveOptions(); return true;
  }
  return false;
}

HBRUSH GeneralOptionsPage::OnCtlColor(UINT msg, HDC dc, HWND control) {
  // The read-only memo in red on the window colour.
  if (GetDlgCtrlID(control) == IDC_GEN_MEMO) {
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // A system brush, owned by Windows, so nobody has to delete it. It fills the rest of the memo
    // in the colour set behind the text.
    return GetSysColorBrush(COLOR_WINDOW);
  }
  return OptionsPage::OnCtlColor(msg, dc, control);
}

// Relies on the three buttons of a group having consecutive ids: with first 4710 and button 4712
// checked the result is 2. With none checked it is 0.
int GeneralOptionsPage::RadioIndex(int first) const {
  for (int i = 0; i < 3; ++i)
    if (Checked(first + i)) return i;
  return 0;
}

void GeneralOptionsPage::SetRadio(int first, int index) {
  // An index outside 0 to 2 clears all three buttons, which RadioIndex then reads as 0.
  for (int i = 0; i < 3; ++i) CheckDlgButton(hwnd_, first + i, i == index ? BST_CHECKED : BST_UNCHECKED);
}

void GeneralOptionsPage::SaveOptions() {
  // The number of days is what its field shows: a typed text it does not take is refused
  // before anything is done, with the focus on the field.
  const std::optional<int> days = ParseNbDays(ItemText(IDC_GEN_NB_DAYS_EDIT));
  if (!days) {
    {
      // Keeps the window alive until WindowClosed has been asked; the inner block ends the wait
      // before the focus is set.
      ui::WindowWait wait(hwnd_);  // the box lets the window be closed meanwhile
      Box(kNbDaysRefused, ui::MessageKind::Error);
      if (ui::WindowClosed(hwnd_)) return;
    }
    SetFocus(Item(IDC_GEN_NB_DAYS_EDIT));
    // Selects the whole text, so the next typing replaces it.
    SendMessageW(Item(IDC_GEN_NB_DAYS_EDIT), EM_SETSEL, 0, -1);
    return;
  }
  OptionsWindowHost& host = context_.host;
  if (host.hideQuietIcon) host.hideQuietIcon();
  // Works on a copy that general_ takes over only after the save has succeeded; a failed save
  // leaves general_ as it was.
  GeneralOptions g = general_;
  g.hotKeysLeft = RadioIndex(IDC_GEN_HOTKEYS_LEFT);
  g.hotKeysRight = RadioIndex(IDC_GEN_HOTKEYS_RIGHT);
  g.styleMenuItems = RadioIndex(IDC_GEN_MENU_STYLE);
  g.nbDays = *days;
  if (!SaveGeneralOptions(*host.registry, context_.store, g)) {
    Box(kSaveOptionsFailed, ui::MessageKind::Error);
    return;
  }
  general_ = g;
  if (host.trayDrawing && host.applySeparators)
    if (auto sep = SaveOptionsSeparatorColours(shell::CustomStyleMenuItems, *host.trayDrawing))
      host.applySeparators(*sep);
  // The reload comes before the closing message, so the new options are already handed on when the
  // box appears.
  if (host.reload) host.reload(std::u16string(kSaveOptionsProgress));
  Box(kSaveOptionsDone, ui::MessageKind::Information);
}

void GeneralOptionsPage::SwapMouse() {
  MouseButtonsSwapped = !MouseButtonsSwapped;
  // Changes the setting for the whole system at once, not just for this program. Nothing is
  // written to the store here.
  SwapMouseButton(MouseButtonsSwapped ? TRUE : FALSE);
  SetItemText(IDC_GEN_SWAP_STATE, MouseButtonsSwapped ? kButtonsReversed : kButtonsNormal);
}

void GeneralOptionsPage::SaveBackup() {
  // The file dialog and the boxes handle the window's messages while they wait: the window and
  // this page stay until the end, and a window closed meanwhile shows nothing more.
  ui::WindowWait wait(hwnd_);
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::u16string folder = U(cwd) + u"\\BckReg";
  // The result is not looked at, because the call also fails when the folder already exists, which
  // is the usual case.
  CreateDirectoryW(W(folder).c_str(), nullptr);
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::wstring proposed =
      W(BackupFileName(context_.baseName, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond));
  wchar_t file[MAX_PATH];
  // The buffer serves both ways: it brings the proposed name into the dialog and holds the chosen
  // path afterwards.
  lstrcpynW(file, proposed.c_str(), MAX_PATH);
  std::wstring initial = W(folder);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Window();
  // The list must end with two zeros; the literal's own terminator is the second.
  ofn.lpstrFilter = L"Registry files (*.reg)\0*.REG\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = initial.c_str();
  ofn.lpstrDefExt = L"reg";
  ofn.lpstrTitle = L"Save Backup Resistry";
  // OFN_NOCHANGEDIR matters because the backup folder is derived from the current directory:
  // without it, a file chosen in BckReg could make the next call use BckReg\BckReg.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  const bool chosen = GetSaveFileNameW(&ofn) != FALSE;
  // Asked before any box is shown, so a window closed during the dialog ends the backup without a
  // message.
  if (WindowClosed()) return;
  if (!chosen) {
    Box(kBackupCancelled, ui::MessageKind::Information);
    return;
  }
  WinRegistryTree tree;
  WinFileWriter writer;
  context_.host.registry->OpenKey(context_.store.KeyPath(u""));
  // Success only when the file was written, and whole.
  ExportResult result = ExportKey(tree, writer, RegRoot::CurrentUser, BackupKeyPath(context_.baseName), U(file));
  // Three outcomes: not written, written with some keys left out and listed, or complete.
  if (!result.written) {
    Box(u"The backup could not be written to\r" + U(file) + u"\rNothing was saved.", ui::MessageKind::Error);
  } else if (!result.leftOut.empty()) {
    std::u16string keys;
    for (const auto& k : result.leftOut) keys += u"\r" + k;
    Box(u"Saved to\r" + U(file) + u"\rwithout these keys, whose names hold a line break that a registry file cannot hold:" +
            keys,
        ui::MessageKind::Warning);
  } else {
    Box(u"Save : \r" + U(file) + u"\rSuccessfully.", ui::MessageKind::Information);
  }
}

// Passes the chosen file through reading, checking and copying before the registry editor sees it.
// A failure at any of these steps shows its message and closes the window without starting an
// import.
void GeneralOptionsPage::RestoreBackup() {
  ui::WindowWait wait(hwnd_);  // as in SaveBackup
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::u16string folder = U(cwd) + u"\\BckReg";
  CreateDirectoryW(W(folder).c_str(), nullptr);
  // Starts empty, so the dialog opens with no file proposed.
  wchar_t file[MAX_PATH] = L"";
  std::wstring initial = W(folder);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Window();
  ofn.lpstrFilter = L"Registry files (*.reg)\0*.REG\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = initial.c_str();
  ofn.lpstrTitle = L"Restore Backup Registry";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  const bool chosen = GetOpenFileNameW(&ofn) != FALSE;
  if (WindowClosed()) return;
  // FALSE covers both a cancelled and a failed dialog. Only after a cancel is the extended error
  // 0, and only then is the message shown.
  if (!chosen) {
    // Cancelled: the window stays open.
    if (CommDlgExtendedError() == 0) Box(kRestoreCancelled, ui::MessageKind::Information);
    return;
  }
  // Once a file is chosen the window closes, whatever comes of it, after the message that says
  // what went wrong.
  auto close = [this](std::u16string_view message, ui::MessageKind kind) {
    if (!message.empty()) Box(message, kind);
    // Posted, not sent, so this method can finish before the window handles the close. The user
    // may already have closed it while the box was up, hence the test.
    if (!WindowClosed()) PostMessageW(Window(), WM_CLOSE, 0, 0);
  };
  if (!file[0]) return close(kRestoreNoFile, ui::MessageKind::Plain);
  std::string bytes;
  shell::win::WinFilePort files;
  // Stays false both when ReadAll returns false and when it throws, so both cases get the same
  // message.
  bool read = false;
  try {
    read = files.ReadAll(U(file), bytes);
  } catch (const std::exception&) {
  }
  RestorePlan plan = read ? PlanRestore(bytes, context_.baseName) : RestorePlan{};
  if (!read) plan.message = u"The file cannot be read. Nothing was restored.";
  if (!plan.ok) return close(plan.message, ui::MessageKind::Error);  // the whole file is refused
  // The registry editor imports exactly what was checked, from a copy of our own, and reports
  // its own outcome.
  RestoreCopy copy = MakeRestoreCopy(plan.bytes);
  if (!copy.failure.empty()) return close(u"Nothing was restored.\r" + copy.failure, ui::MessageKind::Error);
  // Imports from the copy, so a later change to the chosen file has no effect on what was checked.
  RegistryImportStart start = StartRegistryImport(Window(), copy.path);
  // A successful start passes an empty text, which shows no box and just closes the window.
  close(start.started ? u"" : vr::win::SystemErrorMessage(start.code), ui::MessageKind::Plain);
}

ReplaceAnswer GeneralOptionsPage::AskReplaceOldTask() {
  ui::TaskDialogSpec box;
  box.caption = u"Scheduler";
  box.instruction = u"Information";
  box.content = std::u16string(kReplaceOldTaskText);
  box.kind = ui::MessageKind::Warning;
  box.buttons = {{IDYES, u"Create"}, {IDNO, u"Keep"}};
  int pressed = ui::ShowTaskDialog(Window(), box).button;
  // A box that ends with neither button gives Other, so the caller can tell it from a deliberate
  // Keep.
  return pressed == IDYES ? ReplaceAnswer::Create : pressed == IDNO ? ReplaceAnswer::Keep : ReplaceAnswer::Other;
}

void GeneralOptionsPage::ShowInformation(std::u16string_view text, bool warning) {
  ui::TaskDialogSpec box;
  box.caption = u"Scheduler";
  box.instruction = u"Information";
  box.content = std::u16string(text);
  box.kind = warning ? ui::MessageKind::Warning : ui::MessageKind::Information;
  box.commonButtons = TDCBF_OK_BUTTON;
  ui::ShowTaskDialog(Window(), box);
}

void GeneralOptionsPage::SetStartChecked(bool checked) {
  // Does nothing when the box already has the wanted state, so the autostart action is not run a
  // second time.
  if (Checked(IDC_GEN_START) == checked) return;
  CheckDlgButton(hwnd_, IDC_GEN_START, checked ? BST_CHECKED : BST_UNCHECKED);
  // Called directly because setting the box by program sends no click.
  StartClicked(checked);
}

void GeneralOptionsPage::StartClicked(bool checked) {
  ui::WindowWait wait(hwnd_);  // the window and this page stay while the download and schtasks run
  autostart_->OnStartClick(checked);
}

bool GeneralOptionsPage::WindowClosed() { return ui::WindowClosed(hwnd_); }

void GeneralOptionsPage::SetQuietEnabled(bool enabled) { EnableItem(IDC_GEN_QUIET, enabled); }

void GeneralOptionsPage::SetQuietChecked(bool checked) {
  // Changes only the box; unlike a click by the user, this does not write quiet mode to the store.
  CheckDlgButton(hwnd_, IDC_GEN_QUIET, checked ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace vr::options::win
