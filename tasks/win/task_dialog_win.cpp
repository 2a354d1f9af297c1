#include "tasks/win/task_dialog_win.hpp"

#include <vector>

#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"

namespace vr::tasks::win {

namespace {
const wchar_t kOwnerProp[] = L"VantorelTaskDialog";

std::wstring Wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
}  // namespace

INT_PTR TaskDialog::DoModal() {
  static bool controlsLoaded = [] {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS |
                ICC_STANDARD_CLASSES;
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)controlsLoaded;
  HWND owner = GetActiveWindow();
  SetLastError(0);
  INT_PTR r = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner, &TaskDialog::Procedure,
                              reinterpret_cast<LPARAM>(this));
  hwnd_ = nullptr;
  if (r == -1 || (r == 0 && GetLastError() != 0)) {
    DWORD error = GetLastError();
    throw ETaskDialogError(u"The dialog could not be created: " + vr::win::SystemErrorMessage(error ? error : ERROR_RESOURCE_NAME_NOT_FOUND));
  }
  return r;
}

INT_PTR CALLBACK TaskDialog::Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = static_cast<TaskDialog*>(GetPropW(hwnd, kOwnerProp));
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<TaskDialog*>(lp);
    SetPropW(hwnd, kOwnerProp, self);
    self->hwnd_ = hwnd;
    // Centred on the screen of its owner.
    RECT r, work;
    GetWindowRect(hwnd, &r);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(GetWindow(hwnd, GW_OWNER) ? GetWindow(hwnd, GW_OWNER) : hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
    work = mi.rcWork;
    int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(hwnd, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    try {
      return self->OnInit() ? TRUE : FALSE;
    } catch (const vr::Exception& e) {
      self->ShowError(e.Message());
      EndDialog(hwnd, IDABORT);
      return TRUE;
    }
  }
  if (!self) return FALSE;
  if (msg == WM_NCDESTROY) {
    RemovePropW(hwnd, kOwnerProp);
    return FALSE;
  }
  try {
    switch (msg) {
      case WM_COMMAND: {
        int id = LOWORD(wp), code = HIWORD(wp);
        if (self->OnCommand(id, code, reinterpret_cast<HWND>(lp))) return TRUE;
        if (id == IDOK && code == BN_CLICKED) {
          self->OnOK();
          return TRUE;
        }
        if (id == IDCANCEL) {
          self->OnCancel();
          return TRUE;
        }
        return FALSE;
      }
      case WM_NOTIFY: {
        LRESULT result = 0;
        if (self->OnNotify(*reinterpret_cast<NMHDR*>(lp), result)) {
          SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
          return TRUE;
        }
        return FALSE;
      }
      default: {
        bool handled = false;
        INT_PTR r = self->HandleMessage(msg, wp, lp, handled);
        return handled ? r : FALSE;
      }
    }
  } catch (const vr::Exception& e) {
    self->ShowError(u"[" + Utf8ToUtf16(e.ClassName()) + u"] " + e.Message());
    return TRUE;
  }
}

void TaskDialog::ShowError(const std::u16string& text) {
  MessageBoxW(hwnd_, Wide(text).c_str(), L"Vantorel", MB_OK | MB_ICONERROR);
}

void TaskDialog::ShowInfo(const std::u16string& text) {
  MessageBoxW(hwnd_, Wide(text).c_str(), L"Vantorel", MB_OK | MB_ICONINFORMATION);
}

bool TaskDialog::AskYesNo(const std::u16string& text) {
  return MessageBoxW(hwnd_, Wide(text).c_str(), L"Vantorel", MB_YESNO | MB_ICONWARNING) == IDYES;
}

std::u16string TaskDialog::Text(int id) const {
  HWND h = Item(id);
  int n = GetWindowTextLengthW(h);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(h, w.data(), n + 1);
  return std::u16string(w.begin(), w.begin() + n);
}

void TaskDialog::SetText(int id, std::u16string_view text) const { SetWindowTextW(Item(id), Wide(text).c_str()); }

void TaskDialog::ShowRange(int first, int last, bool on) const {
  for (HWND c = GetWindow(hwnd_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(c);
    if (id >= first && id <= last) ShowWindow(c, on ? SW_SHOW : SW_HIDE);
  }
}

void TaskDialog::FillCombo(int id, const ChoiceList& list) const {
  SendDlgItemMessageW(hwnd_, id, CB_RESETCONTENT, 0, 0);
  for (const auto& item : list.items)
    SendDlgItemMessageW(hwnd_, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  SetComboIndex(id, list.index);
}

int TaskDialog::UpDownPos(int id) const {
  BOOL error = FALSE;
  LRESULT r = SendDlgItemMessageW(hwnd_, id, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  return static_cast<int>(r);
}

void TaskDialog::SetUpDown(int id, int low, int high, int pos) const {
  SendDlgItemMessageW(hwnd_, id, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
  SendDlgItemMessageW(hwnd_, id, UDM_SETPOS32, 0, pos);
}

TDateTime TaskDialog::PickerValue(int id) const {
  SYSTEMTIME st{};
  SendDlgItemMessageW(hwnd_, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  TDateTime d = 0, t = 0;
  TryEncodeDate(st.wYear, st.wMonth, st.wDay, d);
  TryEncodeTime(st.wHour, st.wMinute, st.wSecond, 0, t);
  return d + t;
}

void TaskDialog::SetPickerValue(int id, TDateTime value) const {
  if (value < 1) value += EncodeDate(2000, 1, 1);  // a picker cannot show the year 1899
  vr::SystemTime s = DateTimeToSystemTime(value);
  SYSTEMTIME st{s.wYear, s.wMonth, s.wDayOfWeek, s.wDay, s.wHour, s.wMinute, s.wSecond, 0};
  SendDlgItemMessageW(hwnd_, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

}  // namespace vr::tasks::win
