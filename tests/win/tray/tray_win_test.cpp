// The tray icon layer and the two service routines, on the real platform.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "win/support/waiting.hpp"
#include "shell/win/tray_icon_win.hpp"
#include "win/testservice/registered_test_service.hpp"

using vr::testsupport::RegisteredTestService;
using vr::win::TrayIcon;

namespace {

// Runs the tray icon against a real window, and the two service routines against a service
// registered for the test. The window's procedure offers each message to the attached icon first,
// so a message sent by the test has reached OnMouse when SendMessageW returns. The service test
// starts the service itself and polls its state, because starting and stopping finish later than
// the calls that ask for them.
constexpr UINT kCallback = WM_APP + 7;

struct Window {
  HWND h;
  TrayIcon* icon = nullptr;
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto self = reinterpret_cast<Window*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    // Messages sent during CreateWindowExW find no user data yet, and later ones no icon until the
    // test attaches it; both fall through to DefWindowProcW.
    if (self && self->icon && self->icon->HandleMessage(m, w, l)) return 0;
    return DefWindowProcW(h, m, w, l);
  }
  Window() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"VrTrayTest";
    RegisterClassW(&wc);
    h = CreateWindowExW(0, L"VrTrayTest", L"tray test", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                        nullptr);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Window() { DestroyWindow(h); }
};

using vr::testsupport::Pump;

}  // namespace

TEST(TrayIcon, AddsCutsTheHintAndComesBackWithTheTaskbar) {
  Window w;
  ASSERT_NE(w.h, nullptr);
  TrayIcon icon(w.h, 1, kCallback);
  w.icon = &icon;
  icon.SetIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)));  // IDI_APPLICATION
  icon.SetActive(true);
  ASSERT_TRUE(icon.Active());

  std::wstring longHint(300, L'x');
  icon.SetHint(longHint);
  // The platform's tip field holds 128 characters with the ending null, so 300 are cut to 127.
  EXPECT_EQ(TrayIcon::CutHint(longHint).size(), 127u);
  EXPECT_EQ(icon.Hint(), longHint);  // kept whole; only the platform's copy is cut

  UINT mouse = 0;
  icon.OnMouse = [&](UINT m) { mouse = m; };
  // wParam carries the icon's id, lParam the mouse message.
  SendMessageW(w.h, kCallback, 1, WM_RBUTTONUP);
  EXPECT_EQ(mouse, static_cast<UINT>(WM_RBUTTONUP));
  SendMessageW(w.h, kCallback, 2, WM_LBUTTONUP);  // another icon's message
  EXPECT_EQ(mouse, static_cast<UINT>(WM_RBUTTONUP));

  // A new taskbar: the icon is added again (deleting it first shows that it really is).
  NOTIFYICONDATAW d{};
  d.cbSize = sizeof(d);
  d.hWnd = w.h;
  d.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));
  // The same string gives the same message number in every program, so this stands in for the
  // taskbar's own broadcast.
  SendMessageW(w.h, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(icon.Active());
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));  // it was there again
  Pump();
}

TEST(TrayServices, StopByNameAndRunningTest) {
  RegisteredTestService svc;
  ASSERT_TRUE(svc.ok());
  // The name is plain ASCII, so widening it char by char is exact.
  std::wstring name(svc.Name.begin(), svc.Name.end());
  EXPECT_FALSE(vr::win::IsServiceRunning(L"", name));
  EXPECT_FALSE(vr::win::StopServiceByName(L"", name));  // not running: the stop is refused

  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceW(scm, name.c_str(), SERVICE_START | SERVICE_QUERY_STATUS);
  ASSERT_TRUE(StartServiceW(s, 0, nullptr));
  SERVICE_STATUS st{};
  // The service stays in START_PENDING for about 300 ms; the wait is bounded at 100 × 50 ms, about
  // 5 s.
  for (int i = 0; i < 100 && QueryServiceStatus(s, &st) && st.dwCurrentState != SERVICE_RUNNING; ++i) Sleep(50);
  EXPECT_TRUE(vr::win::IsServiceRunning(L"", name));

  EXPECT_TRUE(vr::win::StopServiceByName(L"", name));
  // The last query leaves in st the state checked next.
  for (int i = 0; i < 100 && QueryServiceStatus(s, &st) && st.dwCurrentState != SERVICE_STOPPED; ++i) Sleep(50);
  EXPECT_EQ(st.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_FALSE(vr::win::IsServiceRunning(L"", name));
  // A deleted service disappears only once its last handle is closed, so these go before svc
  // deletes it.
  CloseServiceHandle(s);
  CloseServiceHandle(scm);

  EXPECT_FALSE(vr::win::StopServiceByName(L"", L"VrNoSuchService_tray"));
  EXPECT_FALSE(vr::win::IsServiceRunning(L"", L"VrNoSuchService_tray"));
}
