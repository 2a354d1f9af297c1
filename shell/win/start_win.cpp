/*
 * Collects what a program start needs from Windows and then keeps the process alive. The
 * arguments, the executable's path and the quiet setting are read on request and share no state. A
 * quit start closes another instance, while a normal one stays in RunMainWindow's message loop
 * until its window is destroyed.
 */
#include "shell/win/start_win.hpp"

#include <shellapi.h>

#include "platform/win/wstr.hpp"
#include "script/variables.hpp"
#include "script/win/close_instance.hpp"

namespace vr::win {

std::vector<std::u16string> ProgramArguments() {
  std::vector<std::u16string> out;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return out;
  for (int i = 1; i < argc; ++i) out.push_back(U(argv[i]));
  LocalFree(argv);
  return out;
}

std::u16string ModuleFileName() {
  std::wstring buf(MAX_PATH, L'\0');
  // A path that does not fit returns the full buffer size, so the buffer doubles (260, 520, ...)
  // and the call repeats. A failure returns 0 and gives an empty text.
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n < buf.size()) {
      buf.resize(n);
      return U(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

std::u16string ReadQuietMode(const std::u16string& customKey) {
  std::wstring key = W(customKey);
  if (!key.empty() && key[0] == L'\\') key.erase(0, 1);
  HKEY h = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &h,
                      nullptr) != ERROR_SUCCESS)
    return {};
  std::u16string result;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(h, L"QuietMode", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    // Registry strings may lack the terminating null. "1" stored with it has 4 bytes: room for 3
    // characters, cut to 2, then to 1 by dropping the null.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(h, L"QuietMode", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
        ERROR_SUCCESS) {
      text.resize(size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      result = U(text);
    }
  }
  RegCloseKey(h);
  return result;
}

void QuitRunningInstance(const std::vector<AnsiString>& args) {
  script::win::CloseRunningInstance(script::GetCommandLineValue("-id=", "", args));
}

namespace {

// WM_CLOSE destroys the window, and WM_DESTROY posts the quit message that ends RunMainWindow's
// loop with code 0.
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int RunMainWindow(HINSTANCE instance, const AnsiString& caption) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"TMainForm";
  RegisterClassExW(&wc);
  // The ANSI caption is what FindWindowA of a quit start compares against.
  HWND hwnd = CreateWindowExA(0, "TMainForm", caption.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400,
                              300, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  MSG m;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return static_cast<int>(m.wParam);
}

}  // namespace vr::win
