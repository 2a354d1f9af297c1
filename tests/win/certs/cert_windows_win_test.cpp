// The certificate windows on a small host window standing in for the options
// window's tab sheets: the two sheets are made as its children with their
// controls bound to the presenters; the DNS dialog shows the record and answers
// "Done" or "Not yet"; the log reaches both memos.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "acme/win/window_dispatcher.hpp"
#include "certs/win/cert_dialogs_ids.h"
#include "certs/win/cert_windows.hpp"
#include "platform/strings.hpp"
#include "platform/win/ui/hints.hpp"
#include "platform/win/wstr.hpp"
#include "certs/openssl_folder_fake.hpp"
#include "win/support/screenshots.hpp"

using namespace vr::certs;
using namespace vr::certs::win;
namespace fs = std::filesystem;

namespace {

std::u16string Text(HWND h) {
  wchar_t buf[4096] = {};
  GetWindowTextW(h, buf, 4096);
  return vr::win::U(buf);
}

// A plain top-level window with a child panel where the sheets go.
class Host {
 public:
  Host() {
    vr::ui::LoadCommonControls();
    window_ = CreateWindowExW(0, L"STATIC", L"Certificate sheets host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 900, 520, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    sheet_ = CreateWindowExW(WS_EX_CONTROLPARENT, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 880, 480, window_, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  }
  ~Host() { DestroyWindow(window_); }
  HWND Sheet() const { return sheet_; }

 private:
  HWND window_ = nullptr, sheet_ = nullptr;
};

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Runs `action` on the dialog titled `title` once it is up (polled from a timer inside the modal loop, bounded).
struct DialogDriver {
  static inline std::wstring title;
  static inline std::function<void(HWND)> action;
  static inline int ticks = 0;
  static inline int times = 1;  // dialogs to answer
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindWindowW(L"#32770", title.c_str());
    if (dialog && IsWindowVisible(dialog)) {
      if (--times <= 0) KillTimer(nullptr, id);
      action(dialog);
    } else if (++ticks > 200) {
      KillTimer(nullptr, id);
      // Gave up: end whatever modal loop is running.
      if (dialog) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  }
  static void Arm(const wchar_t* t, std::function<void(HWND)> a, int count = 1) {
    title = t;
    action = std::move(a);
    ticks = 0;
    times = count;
    SetTimer(nullptr, 0, 25, Tick);
  }
};

}  // namespace

TEST(CertWindows, OrderSheetIsAChildOfTheHostSheetAndBindsItsControls) {
  // Run at another display scale, the program must see it (no vacuous pass).
  if (const char* dpi = std::getenv("VR_UI_EXPECT_DPI")) {
    EXPECT_EQ(GetDpiForSystem(), static_cast<UINT>(std::atoi(dpi)));
  }
  Host host;
  auto dispatcher = std::make_shared<vr::acme::win::TWindowDispatcher>();
  TCertOrderOptions options;
  options.httpAddress = "127.0.0.1";
  options.httpPort = 0;
  auto openSSLFiles = std::make_shared<vr::certs::testing::OpenSSLFolderFake>();
  options.openSSLFiles = openSSLFiles;
  // The memo that holds the certificate is another page's (the Options tab's): a memo of the host here.
  HWND memo = CreateWindowExW(0, L"EDIT", L"Warning", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 100, 40, host.Sheet(),
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  CertOrderSheet sheet(dispatcher, options, [memo] { return memo; });
  ASSERT_TRUE(sheet.Create(host.Sheet()));
  EXPECT_EQ(GetParent(sheet.Handle()), host.Sheet());
  EXPECT_TRUE(GetWindowLongW(sheet.Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(Text(GetDlgItem(sheet.Handle(), IDC_STATUS_LOG)), u"Status");
  EXPECT_TRUE(sheet.HttpChallengesChecked());
  EXPECT_FALSE(sheet.DnsChallengesChecked());
  EXPECT_EQ(sheet.ModeIndex(), 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet.Handle(), IDC_FINALIZE)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet.Handle(), IDC_SAVE)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet.Handle(), IDC_RENEW)));

  SetDlgItemTextW(sheet.Handle(), IDC_DOMAIN, L"vantorel.test");
  SetDlgItemTextW(sheet.Handle(), IDC_SANS, L"www.vantorel.test\r\napi.vantorel.test\r\n");
  EXPECT_EQ(sheet.DomainName(), u"vantorel.test");
  EXPECT_EQ(sheet.SubjectAltNames(), (std::vector<std::u16string>{u"www.vantorel.test", u"api.vantorel.test"}));
  EXPECT_EQ(sheet.CertificateLines(), std::vector<std::u16string>{u"Warning"});
  sheet.SetCertificateLines({u"-----BEGIN CERTIFICATE-----", u"AAAA", u"-----END CERTIFICATE-----"});
  EXPECT_EQ(Text(memo), u"-----BEGIN CERTIFICATE-----\r\nAAAA\r\n-----END CERTIFICATE-----\r\n");
  EXPECT_EQ(sheet.CertificateLines().size(), 3u);
  sheet.AddStatus(u"line two");
  EXPECT_EQ(Text(GetDlgItem(sheet.Handle(), IDC_STATUS_LOG)), u"Status\r\nline two");
  // "Verify OpenSSL" with an empty OpenSSL folder offers the install in a task dialog with the
  // buttons No and OK; No fetches nothing.
  std::vector<std::u16string> texts;
  DialogDriver::Arm(L"Vantorel", [&](HWND d) {
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) texts.push_back(Text(c));
    vr::testsupport::ShotWindow(d, "verify-openssl-offer");
    PostMessageW(d, TDM_CLICK_BUTTON, IDNO, 0);
  });
  SendMessageW(GetDlgItem(sheet.Handle(), IDC_VERIFY_OPENSSL), BM_CLICK, 0, 0);
  auto has = [&](std::u16string_view t) {
    for (const auto& s : texts)
      if (s.find(t) != std::u16string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(u"libeay32.dll: File Not Found"));
  EXPECT_TRUE(has(u"Voulez vous installer la librairie openssl?"));
  EXPECT_TRUE(has(u"No"));
  EXPECT_TRUE(has(u"OK"));
  EXPECT_EQ(openSSLFiles->fetches, 0);
  // The HTTP box drives the presenter's challenge event.
  SendMessageW(GetDlgItem(sheet.Handle(), IDC_HTTP), BM_CLICK, 0, 0);
  EXPECT_FALSE(sheet.HttpChallengesChecked());
  EXPECT_FALSE(sheet.Presenter().Acme().OnHttpChallenge);
  Pump();
}

TEST(CertWindows, DnsDialogShowsTheRecordAndAnswersDoneOrNotYet) {
  const TDnsChallengeText text = MakeDnsChallengeText(u"www.vantorel.test", u"dIgEsT");
  std::u16string entry, value, zone;
  DialogDriver::Arm(L"DNS Challenge", [&](HWND d) {
    entry = Text(GetDlgItem(d, IDC_DNS_ENTRY));
    value = Text(GetDlgItem(d, IDC_DNS_VALUE));
    zone = Text(GetDlgItem(d, IDC_DNS_ZONE));
    SendMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_TRUE(DnsChallengeDialog::Execute(nullptr, text));
  EXPECT_EQ(entry, u"_acme-challenge.www");
  EXPECT_EQ(value, u"dIgEsT");
  EXPECT_EQ(zone, u"_acme-challenge.www IN TXT \"dIgEsT\"");
  DialogDriver::Arm(L"DNS Challenge", [](HWND d) { SendMessageW(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); });
  EXPECT_FALSE(DnsChallengeDialog::Execute(nullptr, text));
}

TEST(CertWindows, PasswordPromptGivesTheTypedTextOnlyOnOK) {
  DialogDriver::Arm(L"Domain Key", [](HWND d) {
    SetDlgItemTextW(d, IDC_PW_EDIT, L"s3cret");
    SendMessageW(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
  });
  std::u16string value;
  EXPECT_TRUE(AskPassword(nullptr, u"Domain Key", u"Domain password", value));
  EXPECT_EQ(value, u"s3cret");
  DialogDriver::Arm(L"Domain Key", [](HWND d) {
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(d, IDC_PW_EDIT), GWL_STYLE) & ES_PASSWORD);
    SetDlgItemTextW(d, IDC_PW_EDIT, L"other");
    SendMessageW(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
  });
  EXPECT_FALSE(AskPassword(nullptr, u"Domain Key", u"Domain password", value));
  EXPECT_EQ(value, u"s3cret");
}

TEST(CertWindows, SelfSignedSheetPagesFormAndLogs) {
  Host host;
  CertLogWindow logWindow;
  ASSERT_TRUE(logWindow.Create(nullptr));
  EXPECT_FALSE(IsWindowVisible(logWindow.Handle()));
  TCertLog log;
  const fs::path work = fs::temp_directory_path() / ("vr-certs-sheet-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(work);
  SelfSignedSheet sheet(log, work.u16string(), work.u16string(), &logWindow);
  ASSERT_TRUE(sheet.Create(host.Sheet()));
  EXPECT_EQ(GetParent(sheet.Handle()), host.Sheet());
  HWND tabs = GetDlgItem(sheet.Handle(), IDC_SS_TABS);
  EXPECT_EQ(TabCtrl_GetItemCount(tabs), 4);
  // The two console buttons say which store they open.
  const std::pair<int, const char16_t*> consoleHints[] = {
      {IDC_MANAGE_LU, u"Manage the certificates of the local user"},
      {IDC_MANAGE_LM, u"Manage the certificates of the local computer"}};
  for (const auto& [id, hint] : consoleHints) {
    HWND button = nullptr;
    for (HWND child = GetWindow(sheet.Handle(), GW_CHILD); child && !button; child = GetWindow(child, GW_HWNDNEXT))
      button = GetDlgItem(child, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(vr::ui::HintOf(button), hint) << id;
  }

  // The form goes to the controls and comes back unchanged.
  TSelfSignedForm form;
  form.CommonName = u"www.vantorel.test";
  form.PrivKeyPassword = u"pw";
  form.PrivKeyCipher = 5;
  form.PrivKeyType = 3;
  form.SerNumType = 1;
  form.SignDigest = 6;
  form.Country = u"FR";
  form.Validity = u"30";
  form.SanRows[0] = {u"alt.vantorel.test", u"C:\\well-known\\"};
  form.SanRows[8] = {u"last.vantorel.test", u""};
  form.CACertFile = u"C:\\ca.pfx";
  form.LabelOwnCA = u"CA Information";
  sheet.Write(form);
  const TSelfSignedForm back = sheet.Read();
  EXPECT_EQ(back.CommonName, form.CommonName);
  EXPECT_EQ(back.PrivKeyCipher, 5);
  EXPECT_EQ(back.PrivKeyType, 3);
  EXPECT_EQ(back.SerNumType, 1);
  EXPECT_EQ(back.SignDigest, 6);
  EXPECT_EQ(back.Validity, u"30");
  ASSERT_EQ(back.SanRows.size(), 9u);
  EXPECT_EQ(back.SanRows[0].Name, u"alt.vantorel.test");
  EXPECT_EQ(back.SanRows[0].Folder, u"C:\\well-known\\");
  EXPECT_EQ(back.SanRows[8].Name, u"last.vantorel.test");
  EXPECT_EQ(back.CACertFile, u"C:\\ca.pfx");

  // A refused name through the sheet's own button: message shown, fields reset.
  form.CommonName = u"nodot";
  sheet.Write(form);
  std::vector<std::u16string> shown;
  DialogDriver::Arm(
      L"Vantorel",
      [&](HWND d) {
        shown.push_back(Text(GetDlgItem(d, 0xFFFF)));
        PostMessageW(d, WM_COMMAND, IDOK, 0);
      },
      2);
  sheet.Presenter().doCASignCertClick();  // two message boxes, answered by the driver
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], u"Incorrect domain name");
  EXPECT_TRUE(sheet.Read().CommonName.empty());

  // The log reaches the Verify Log page and the Certificates Log window once each.
  log.Clear();
  log.AddLog(u"one line");
  log.AddLog(u"two\r\nlines");
  HWND verify = nullptr;
  for (HWND child = GetWindow(sheet.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (HWND v = GetDlgItem(child, IDC_VERIFY_LOG)) verify = v;
  ASSERT_NE(verify, nullptr);
  EXPECT_EQ(Text(verify), u"one line\r\ntwo\r\nlines");
  EXPECT_EQ(Text(GetDlgItem(logWindow.Handle(), IDC_CERT_LOG_MEMO)), u"one line\r\ntwo\r\nlines");
  // One page shown at a time.
  ShowWindow(sheet.Handle(), SW_SHOW);
  sheet.ShowPage(3);
  EXPECT_TRUE(IsWindowVisible(GetParent(verify)));
  HWND cn = nullptr;
  for (HWND child = GetWindow(sheet.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (HWND c = GetDlgItem(child, IDC_CN)) cn = c;
  ASSERT_NE(cn, nullptr);
  EXPECT_FALSE(IsWindowVisible(cn));
  sheet.ShowPage(0);
  EXPECT_TRUE(IsWindowVisible(cn));
  EXPECT_FALSE(IsWindowVisible(verify));
  Pump();
  fs::remove_all(work);
}
