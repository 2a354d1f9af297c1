// Message boxes and task dialogs of the program: one place that chooses the icon, the
// buttons and the caption ("Vantorel" unless given).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vr::ui {

enum class MessageKind { Plain, Information, Warning, Error, Confirmation };

// The program's message boxes show their text in the system's message font, at the size
// last set here (a FLASH message item sets its font size; 0, the start: the system's size).
// It stays so for every later box of the program.
void SetMessageFontSize(int points);
int MessageFontSize();

// MessageBoxW with the text in the program's message font (the box grows to hold it).
int ProgramMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT flags);

// A message box owned by `owner`; `buttons` as MessageBox takes them (MB_OK, MB_YESNO,
// ...). Gives the button pressed (IDOK, IDYES, ...).
int ShowMessage(HWND owner, std::u16string_view text, MessageKind kind = MessageKind::Information,
                UINT buttons = MB_OK, std::u16string_view caption = u"Vantorel");
// Yes or No, as a confirmation.
bool AskYesNo(HWND owner, std::u16string_view text, std::u16string_view caption = u"Vantorel");

// A task dialog (comctl32 6): a main instruction, a text, own buttons (id and caption)
// or common buttons (TDCBF_*), an optional check box. Where the system has no task
// dialog it falls back to a message box with the instruction and text.
struct TaskDialogSpec {
  std::u16string caption = u"Vantorel";
  std::u16string instruction;
  std::u16string content;
  MessageKind kind = MessageKind::Information;
  std::vector<std::pair<int, std::u16string>> buttons;  // own buttons: id and caption
  DWORD commonButtons = 0;                             // TDCBF_OK_BUTTON, ...
  int defaultButton = 0;
  std::u16string verification;  // the check box's text; none when empty
};
struct TaskDialogResult {
  int button = IDCANCEL;
  bool verificationChecked = false;
};
TaskDialogResult ShowTaskDialog(HWND owner, const TaskDialogSpec& spec, bool verificationChecked = false);

}  // namespace vr::ui
