#include "platform/win/ui/message_box.hpp"

#include <commctrl.h>

#include "platform/win/wstr.hpp"

namespace vr::ui {

using vr::win::W;

namespace {
UINT IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return MB_ICONINFORMATION;
    case MessageKind::Warning: return MB_ICONWARNING;
    case MessageKind::Error: return MB_ICONERROR;
    case MessageKind::Confirmation: return MB_ICONQUESTION;
    case MessageKind::Plain: break;
  }
  return 0;
}

PCWSTR TaskIconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information: return TD_INFORMATION_ICON;
    case MessageKind::Warning: return TD_WARNING_ICON;
    case MessageKind::Error: return TD_ERROR_ICON;
    case MessageKind::Confirmation:
    case MessageKind::Plain: break;
  }
  return nullptr;
}
}  // namespace

int ShowMessage(HWND owner, std::u16string_view text, MessageKind kind, UINT buttons, std::u16string_view caption) {
  return MessageBoxW(owner, W(text).c_str(), W(caption).c_str(), buttons | IconOf(kind) | MB_SETFOREGROUND);
}

bool AskYesNo(HWND owner, std::u16string_view text, std::u16string_view caption) {
  return ShowMessage(owner, text, MessageKind::Confirmation, MB_YESNO, caption) == IDYES;
}

TaskDialogResult ShowTaskDialog(HWND owner, const TaskDialogSpec& spec, bool verificationChecked) {
  using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
  static const auto fn = [] {
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    return comctl ? reinterpret_cast<TaskDialogIndirectFn>(
                        reinterpret_cast<void*>(GetProcAddress(comctl, "TaskDialogIndirect")))
                  : nullptr;
  }();
  const std::wstring caption = W(spec.caption), instruction = W(spec.instruction), content = W(spec.content),
                     verification = W(spec.verification);
  std::vector<std::wstring> captions;
  for (const auto& b : spec.buttons) captions.push_back(W(b.second));
  std::vector<TASKDIALOG_BUTTON> buttons;
  for (size_t i = 0; i < spec.buttons.size(); ++i) buttons.push_back({spec.buttons[i].first, captions[i].c_str()});

  TaskDialogResult result;
  if (fn) {
    TASKDIALOGCONFIG c{};
    c.cbSize = sizeof c;
    c.hwndParent = owner;
    c.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW |
                (verificationChecked ? TDF_VERIFICATION_FLAG_CHECKED : 0);
    c.dwCommonButtons = spec.commonButtons;
    c.pszWindowTitle = caption.c_str();
    c.pszMainIcon = TaskIconOf(spec.kind);
    c.pszMainInstruction = instruction.empty() ? nullptr : instruction.c_str();
    c.pszContent = content.empty() ? nullptr : content.c_str();
    c.cButtons = static_cast<UINT>(buttons.size());
    c.pButtons = buttons.empty() ? nullptr : buttons.data();
    c.nDefaultButton = spec.defaultButton;
    c.pszVerificationText = verification.empty() ? nullptr : verification.c_str();
    int pressed = IDCANCEL;
    BOOL checked = verificationChecked;
    if (SUCCEEDED(fn(&c, &pressed, nullptr, &checked))) {
      result.button = pressed;
      result.verificationChecked = checked != FALSE;
      return result;
    }
  }
  // No task dialog here: a message box with the same words.
  std::u16string text = spec.instruction;
  if (!spec.content.empty()) text += (text.empty() ? u"" : u"\r\n\r\n") + spec.content;
  UINT mb = MB_OK;
  if ((spec.commonButtons & TDCBF_YES_BUTTON) && (spec.commonButtons & TDCBF_NO_BUTTON)) mb = MB_YESNO;
  else if (spec.commonButtons & TDCBF_CANCEL_BUTTON) mb = MB_OKCANCEL;
  result.button = ShowMessage(owner, text, spec.kind, mb, spec.caption);
  result.verificationChecked = verificationChecked;
  return result;
}

}  // namespace vr::ui
