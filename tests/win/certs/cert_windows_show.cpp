// Shows one certificate window for a screenshot, then ends by itself:
//   vr_cert_windows_show order|selfsigned0..3|dns|log|password [seconds]
// The sheets sit on a host window of the options window's client size. With
// VR_SHOT_DIR set it saves the window's picture (every page of "selfsigned") and ends.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "acme/win/window_dispatcher.hpp"
#include "certs/win/cert_dialogs_ids.h"
#include "certs/win/cert_windows.hpp"
#include "win/support/screenshots.hpp"

using namespace vr::certs;
using namespace vr::certs::win;

namespace {

// The timer callbacks get no context argument, so what they need lives here. wmain sets the first
// two before any window or timer exists.
int seconds = 20;
bool shots = false;
std::wstring modalTitle;
// Only the pointer is kept, so the name must outlive the dialog; the callers pass literals. The
// title above is copied.
const char* modalShot = "";

void CALLBACK Quit(HWND, UINT, UINT_PTR, DWORD) {
  // Ends a modal loop too: every dialog of the thread gets a Cancel.
  EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM) -> BOOL { PostMessageW(h, WM_COMMAND, IDCANCEL, 0); return TRUE; }, 0);
  // WM_QUIT is delivered only once the queue holds no posted messages, so the Cancels posted above
  // are handled first.
  PostQuitMessage(0);
}

// Saves the picture of the modal dialog once it is up, then closes it (bounded).
void CALLBACK ShotModal(HWND, UINT, UINT_PTR id, DWORD) {
  // Counts only the ticks that found no visible dialog: at 50 ms each, the 100th comes after about
  // 5 seconds and falls through to stop the timer.
  static int tries = 0;
  HWND dialog = FindWindowW(L"#32770", modalTitle.c_str());
  if ((!dialog || !IsWindowVisible(dialog)) && ++tries < 100) return;
  // Modal drops SetTimer's result, so the id handed to the callback is what identifies this
  // windowless timer.
  KillTimer(nullptr, id);
  if (dialog) {
    vr::testsupport::ShotWindow(dialog, modalShot);
    // Posted, not sent, so the dialog closes from its own loop after this callback has returned.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

// Call this before opening the dialog: the opening call blocks until the dialog closes, and the
// dialog's own message loop is what delivers the timer's ticks.
void Modal(const wchar_t* title, const char* name) {
  if (shots) {
    modalTitle = title;
    modalShot = name;
    SetTimer(nullptr, 0, 50, ShotModal);
  } else {
    SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, Quit);
  }
}


// Pumps until the window shows on the screen (its middle is no longer black; bounded).
void WaitShown(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  HDC screen = GetDC(nullptr);
  // At most 300 rounds with 10 ms sleeps, so about 3 seconds or a little more. Each round empties
  // the queue first, because the window can paint only when its messages are dispatched.
  for (int i = 0; i < 300; ++i) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    // The point is half way across and a third of the way down: a window from (10, 10) to (886,
    // 410) is sampled at (448, 143). A point off the screen reads as CLR_INVALID, which is not
    // black either and ends the wait.
    if (GetPixel(screen, (r.left + r.right) / 2, r.top + (r.bottom - r.top) / 3) != RGB(0, 0, 0)) break;
    Sleep(10);
  }
  ReleaseDC(nullptr, screen);
}

// With shots on, the window must be given; it is pictured and the call returns without waiting for
// the timer. Otherwise both arguments go unused and the loop runs until Quit.
void Loop(HWND shot = nullptr, const char* name = "") {
  if (shots) {
    WaitShown(shot);
    vr::testsupport::ShotWindow(shot, name);
    return;
  }
  SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, Quit);
  MSG msg;
  // Stops on WM_QUIT (0) and also on an error (-1).
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (vr::ui::PreTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  const std::wstring what = argc > 1 ? argv[1] : L"order";
  // Text that is not a number gives 0, which SetTimer raises to its minimum, so the window closes
  // almost at once.
  if (argc > 2) seconds = _wtoi(argv[2]);
  const char* shotDir = std::getenv("VR_SHOT_DIR");
  // An empty VR_SHOT_DIR counts as unset.
  shots = shotDir && *shotDir;
  vr::ui::LoadCommonControls();
  const UINT dpi = GetDpiForSystem();
  // Scales sizes meant for 96 dpi: at 144 dpi, 876 becomes 1314.
  auto px = [&](int v) { return MulDiv(v, static_cast<int>(dpi), 96); };
  HWND host = CreateWindowExW(0, L"STATIC", L"Vantorel", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 10, 10, px(876), px(400),
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND sheetParent = CreateWindowExW(WS_EX_CONTROLPARENT, L"STATIC", L"", WS_CHILD | WS_VISIBLE, px(4), px(4), px(864), px(376), host,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  const std::u16string work = std::filesystem::temp_directory_path().u16string();
  if (what == L"order") {
    auto dispatcher = std::make_shared<vr::acme::win::TWindowDispatcher>();
    TCertOrderOptions options;
    CertOrderSheet sheet(dispatcher, options);
    sheet.Create(sheetParent);
    ShowWindow(sheet.Handle(), SW_SHOW);
    SetDlgItemTextW(sheet.Handle(), IDC_DOMAIN, L"vantorel.example.com");
    SetDlgItemTextW(sheet.Handle(), IDC_CONTACT, L"admin@example.com");
    SetDlgItemTextW(sheet.Handle(), IDC_SANS, L"www.vantorel.example.com\r\nmail.vantorel.example.com");
    sheet.AddStatus(u"/.well-known/acme-challenge/Xq3kT9w");
    sheet.AddStatus(u"Challenge for vantorel.example.com : Xq3kT9w.p7Yh2");
    Loop(host, "cert-order");
  } else if (what.rfind(L"selfsigned", 0) == 0) {
    // The log window and the log are declared before the sheet that is handed both, so they are
    // destroyed after it.
    CertLogWindow logWindow;
    logWindow.Create(nullptr);
    TCertLog log;
    SelfSignedSheet sheet(log, work, work, &logWindow);
    sheet.Create(sheetParent);
    ShowWindow(sheet.Handle(), SW_SHOW);
    // Starting from what the controls hold keeps the fields not set below as they are.
    TSelfSignedForm form = sheet.Read();
    form.CommonName = u"www.harbexserver.local";
    form.Country = u"FR";
    form.Organization = u"Harbex";
    form.Locality = u"Lyon";
    form.Validity = u"366";
    form.SanRows[0].Name = u"www.harbexserver.local";
    form.SanRows[1].Name = u"api.harbexserver.local";
    form.CACertFile = u"C:\\Harbex\\bin\\certificats\\HarbexServer CA.pfx";
    sheet.Write(form);
    log.AddLog(u"SSL/TLS DLL: OpenSSL 3.0.20 (loaded from C:\\Harbex)");
    log.AddLog(u"Generating RSA 2048 bits private key");
    log.AddLog(u"Updated Own Certificate Authority database");
    if (shots) {
      const char* names[] = {"self-signed-domain", "self-signed-properties", "self-signed-create", "self-signed-log"};
      WaitShown(host);
      for (int i = 0; i < 4; ++i) {
        sheet.ShowPage(i);
        vr::testsupport::ShotWindow(host, names[i]);
      }
    } else {
      // The digit follows the 10 letters of "selfsigned": "selfsigned2" opens page 2, the bare
      // word page 0.
      sheet.ShowPage(what.size() > 10 ? what[10] - L'0' : 0);
      Loop();
    }
  } else if (what == L"dns") {
    Modal(L"DNS Challenge", "dns-challenge");
    DnsChallengeDialog::Execute(host, MakeDnsChallengeText(u"*.www.vantorel.example.com", u"gfj9Xq-Ud3uZ8TqjSOI2fZXzPQvq6EWzk2yX3Hp1N0M"));
  } else if (what == L"password") {
    Modal(L"Protect your key with a password", "password-prompt");
    std::u16string value;
    AskPassword(host, u"Protect your key with a password", u"Password for C:\\Harbex\\bin\\certificats\\account.key", value);
  } else if (what == L"log") {
    CertLogWindow logWindow;
    logWindow.Create(nullptr);
    TCertLog log;
    // There is no sheet here, so the log gets only the window's memo.
    log.SetMemos(nullptr, &logWindow.Memo());
    log.AddLog(u"SSL/TLS DLL: OpenSSL 3.0.20 (loaded from C:\\Harbex)");
    log.AddLog(u"Loaded Own Certificate Authority: HarbexServer CA");
    log.AddLog(u"Created certificate www.harbexserver.local, sha256, 366 days\r\nSaved certificate file: C:\\Harbex\\bin\\certificats\\www.harbexserver.local-cert.pem");
    logWindow.ShowLog();
    Loop(logWindow.Handle(), "certificates-log");
  }
  // The sheets were locals of the branches above, so they are already gone when their parent is
  // destroyed.
  DestroyWindow(host);
  return 0;
}
