/*
 * Gives the task dialogs a modal run that tells a failed creation from a chosen result, and thin
 * helpers over controls by id. Run starts the modal loop; OnInit marks the dialog as opened,
 * centres it and calls the derived OnOpen. From then on OnCommand offers a command to the derived
 * OnControl first and passes it to Dialog when that returns false.
 */
#include "tasks/win/task_dialog_win.hpp"

#include <commdlg.h>
#include <uxtheme.h>

#include <cwchar>

#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/ui/placement.hpp"
#include "platform/win/win_error.hpp"

namespace vr::tasks::win {

INT_PTR TaskDialog::Run() {
  vr::ui::LoadCommonControls();
  // Clears an older error code so that the failure text below cannot name an unrelated one.
  // opened_ is reset as well, so a second Run is judged on its own.
  SetLastError(0);
  opened_ = false;
  INT_PTR r = DoModal(GetActiveWindow());
  // -1 is also a result a dialog gives itself ("Select Action" with nothing
  // chosen); only a dialog that never opened failed.
  if (r == -1 && !opened_) {
    DWORD error = GetLastError();
    throw ETaskDialogError(u"The dialog could not be created: " +
                           vr::win::SystemErrorMessage(error ? error : ERROR_RESOURCE_NAME_NOT_FOUND));
  }
  return r;
}

bool TaskDialog::OnInit() {
  // Set before OnOpen, so a dialog that ends itself with -1 from there still counts as opened.
  opened_ = true;
  vr::ui::Centre(Handle(), GetWindow(Handle(), GW_OWNER));
  return OnOpen();
}

bool TaskDialog::OnCommand(int id, int code, HWND control) {
  return OnControl(id, code, control) || Dialog::OnCommand(id, code, control);
}

void TaskDialog::ShowError(const std::u16string& text) { vr::ui::ShowMessage(Handle(), text, vr::ui::MessageKind::Error); }

void TaskDialog::ShowInfo(const std::u16string& text) {
  vr::ui::ShowMessage(Handle(), text, vr::ui::MessageKind::Information);
}

bool TaskDialog::AskYesNo(const std::u16string& text) {
  return vr::ui::ShowMessage(Handle(), text, vr::ui::MessageKind::Warning, MB_YESNO) == IDYES;
}

void TaskDialog::AddPages(int tabsId, std::initializer_list<const char16_t*> captions) {
  EnableThemeDialogTexture(Handle(), ETDT_ENABLETAB);
  vr::ui::Tab tabs(Item(tabsId));
  for (const char16_t* caption : captions) tabs.Add(caption);
}

void TaskDialog::ShowRange(int first, int last, bool on) const {
  // Walks the direct children alone; windows nested inside a control are not reached.
  for (HWND c = GetWindow(Handle(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(c);
    if (id >= first && id <= last) ShowWindow(c, on ? SW_SHOW : SW_HIDE);
  }
}

void TaskDialog::FillCombo(int id, const ChoiceList& list) const {
  vr::ui::ComboBox combo(Item(id));
  combo.Clear();
  for (const auto& item : list.items) combo.Add(item);
  combo.Select(list.index);
}

int TaskDialog::ComboIndex(int id) const { return vr::ui::ComboBox(Item(id)).Selected(); }

void TaskDialog::SetComboIndex(int id, int index) const { vr::ui::ComboBox(Item(id)).Select(index); }

int TaskDialog::UpDownPos(int id) const { return vr::ui::UpDown(Item(id)).Pos(); }

void TaskDialog::SetUpDown(int id, int low, int high, int pos) const {
  vr::ui::UpDown u(Item(id));
  u.SetRange(low, high);
  u.SetPos(pos);
}

TDateTime TaskDialog::PickerValue(int id) const {
  double v = 0;
  vr::ui::DateTimePicker(Item(id)).GetDateTime(v);
  return v;
}

void TaskDialog::SetPickerValue(int id, TDateTime value) const {
  // A value below 1 is a time without a usable day: 0.25, six in the morning, becomes 2000-01-01
  // 06:00.
  if (value < 1) value += EncodeDate(2000, 1, 1);
  vr::ui::DateTimePicker(Item(id)).SetDateTime(value);
}

std::u16string TaskDialog::BrowseForFile(const std::u16string& current, const wchar_t* filter,
                                         const wchar_t* title) const {
  wchar_t file[MAX_PATH] = {};
  // At most 259 characters go into the zeroed buffer, so it stays terminated; a longer path is
  // cut.
  current.copy(reinterpret_cast<char16_t*>(file), MAX_PATH - 1);
  OPENFILENAMEW o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = Handle();
  o.lpstrFilter = filter;
  o.lpstrFile = file;
  o.nMaxFile = MAX_PATH;
  o.lpstrTitle = title;
  o.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLESIZING | OFN_EXPLORER;
  // A cancelled dialog and a failed one both give an empty result.
  if (!GetOpenFileNameW(&o)) return {};
  return std::u16string(file, file + std::wcslen(file));
}

}  // namespace vr::tasks::win
