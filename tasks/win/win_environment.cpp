/*
 * Gives the portable task code its Windows behaviour: user-locale comparison and formatting,
 * system error texts and two checks of the machine and user. InstallWin32Environment hands the
 * functions above it over as pointers, so they run later, when the task code calls them. The three
 * formatters share ToSt, which turns a TDateTime into a SYSTEMTIME the Windows calls accept.
 */
#include <windows.h>

#include "platform/win/system_time_win.hpp"
#include "platform/win/win_error.hpp"
#include "platform/win/wstr.hpp"
#include "tasks/task_texts.hpp"
#include "tasks/task_errors.hpp"
#include "tasks/win/win_scheduler.hpp"

namespace vr::tasks::win {

namespace {

// CompareStringW answers 1, 2 or 3 for less, equal or greater; taking 2 away gives the usual -1, 0
// or 1. The lengths are passed, so the strings need no terminator.
int Compare(const std::u16string& a, const std::u16string& b, DWORD flags) {
  return CompareStringW(LOCALE_USER_DEFAULT, flags, reinterpret_cast<const wchar_t*>(a.data()),
                        static_cast<int>(a.size()), reinterpret_cast<const wchar_t*>(b.data()),
                        static_cast<int>(b.size())) -
         2;
}
int CompareNoCaseWin(const std::u16string& a, const std::u16string& b) { return Compare(a, b, NORM_IGNORECASE); }
int CompareWithCaseWin(const std::u16string& a, const std::u16string& b) { return Compare(a, b, 0); }

SYSTEMTIME ToSt(TDateTime dt) {
  SYSTEMTIME st = vr::win::ToSystemTime(DateTimeToSystemTime(dt));
  if (st.wYear < 1601) st.wYear = 1601;  // the formatting calls accept no earlier year
  return st;
}

std::u16string LongTime(TDateTime dt) {
  SYSTEMTIME st = ToSt(dt);
  wchar_t buf[128];
  // Flags 0 with no picture string selects the user's long time format. The returned count
  // includes the terminating null, hence n - 1; a failed call returns 0 and gives an empty text.
  int n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, 128);
  return n > 0 ? vr::win::U(std::wstring_view(buf, static_cast<size_t>(n - 1))) : std::u16string();
}

std::u16string ShortDate(TDateTime dt) {
  SYSTEMTIME st = ToSt(dt);
  wchar_t buf[128];
  int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, 128);
  return n > 0 ? vr::win::U(std::wstring_view(buf, static_cast<size_t>(n - 1))) : std::u16string();
}

std::u16string LongDate(TDateTime dt) {
  SYSTEMTIME st = ToSt(dt);
  wchar_t buf[128];
  int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, buf, 128);
  return n > 0 ? vr::win::U(std::wstring_view(buf, static_cast<size_t>(n - 1))) : std::u16string();
}

// For example 0x80070005 is looked up as 5, while 0x80041309 is looked up whole.
std::u16string HResultTextWin(int32_t code) {
  uint32_t c = static_cast<uint32_t>(code);
  // A Win32 error wrapped in a result code has its text under the plain code.
  if ((c & 0xFFFF0000u) == 0x80070000u) c &= 0xFFFFu;
  return vr::win::SystemErrorMessage(c);
}

bool IsVistaOrLaterWin() {
  OSVERSIONINFOW vi{};
  vi.dwOSVersionInfoSize = sizeof vi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&vi)) return false;
#pragma GCC diagnostic pop
  // XP is 5.1 and Vista 6.0, so the major version alone decides.
  return vi.dwMajorVersion > 5;
}

bool IsUserAdminWin() {
  using Fn = BOOL(WINAPI*)();
  static HMODULE shell32 = nullptr;
  static Fn fn = nullptr;
  // A successful lookup is kept for later calls, and shell32 stays loaded so that the pointer
  // remains valid. A failed one is tried again next time.
  if (!fn) {
    if (!shell32) shell32 = LoadLibraryW(L"shell32.dll");
    if (!shell32) return true;
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(shell32, "IsUserAnAdmin")));
    if (!fn) return true;
  }
  return fn() != FALSE;
}

}  // namespace

void InstallWin32Environment() {
  CompareNoCase = &CompareNoCaseWin;
  CompareWithCase = &CompareWithCaseWin;
  TaskLocale loc;
  // The list starts with Sunday: i = 0 gives offset 6 (Sunday), i = 1 gives offset 0 (Monday). A
  // day Windows cannot name falls back to its English name alone.
  for (int i = 0; i < 7; ++i) {
    // LOCALE_SDAYNAME1 is Monday ... LOCALE_SDAYNAME7 Sunday.
    LCTYPE t = static_cast<LCTYPE>(LOCALE_SDAYNAME1 + (i + 6) % 7);
    wchar_t buf[80];
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, t, buf, 80);
    loc.longDayNames[static_cast<size_t>(i)] =
        n > 0 ? vr::win::U(std::wstring_view(buf, static_cast<size_t>(n - 1))) : EnUsLocale().longDayNames[static_cast<size_t>(i)];
  }
  loc.formatLongTime = &LongTime;
  loc.formatShortDate = &ShortDate;
  loc.formatLongDate = &LongDate;
  SetCurrentLocale(loc);
  SetHResultTextFunction(&HResultTextWin);
  SetEnvironmentChecks(&IsVistaOrLaterWin, &IsUserAdminWin);
}

}  // namespace vr::tasks::win
