#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include "platform/ini.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "shell/external_ip.hpp"
#include "shell/ini_sections.hpp"
#include "shell/settings_store.hpp"
#include "shell/win/shell_win.hpp"
#include "shell/windows_version.hpp"
#include "win/support/waiting.hpp"

using namespace vr;
using namespace vr::shell;
namespace sw = vr::shell::win;

namespace {

std::u16string BinFolder() {
  std::u16string exe = sw::ExecutablePath();
  return exe.substr(0, exe.find_last_of(u'\\') + 1);
}

std::u16string UniqueName(const char16_t* stem) {
  return stem + Utf8ToUtf16(std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount()));
}

}  // namespace

TEST(WinShell, RegistryAdapterKeepsTypes) {
  sw::WinRegistry reg;
  std::u16string key = u"Software\\" + UniqueName(u"vr_shell_test_") + u"\\Custom";
  ASSERT_TRUE(reg.OpenKey(key));
  EXPECT_FALSE(reg.Read(key, u"Missing"));
  EXPECT_TRUE(reg.Write(key, u"Text", RegValue{RegType::String, u"caf\u00e9", 0, {}}));
  EXPECT_TRUE(reg.Write(key, u"Number", RegValue{RegType::DWord, u"", 0xFFFFFFFEu, {}}));
  EXPECT_TRUE(reg.Write(key, u"Bytes", RegValue{RegType::Binary, u"", 0, {1, 0, 2}}));
  auto t = reg.Read(key, u"TEXT");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->type, RegType::String);
  EXPECT_EQ(t->text, u"caf\u00e9");
  auto n = reg.Read(key, u"Number");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->type, RegType::DWord);
  EXPECT_EQ(static_cast<int32_t>(n->number), -2);
  auto b = reg.Read(key, u"Bytes");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->bytes, (std::vector<uint8_t>{1, 0, 2}));
  EXPECT_TRUE(reg.Delete(key, u"Text"));
  EXPECT_FALSE(reg.Read(key, u"Text"));
  RegDeleteTreeW(HKEY_CURRENT_USER, vr::win::W(key.substr(0, key.rfind(u'\\'))).c_str());
}

TEST(WinShell, PassPhrasesProtectedForTheUser) {
  sw::WinRegistry reg;
  sw::WinDataProtection prot;
  std::u16string base = UniqueName(u"vr_shell_pw_");
  SettingsStore store(reg, prot, base);
  store.WriteSelfCertText(u"CAPkeyPw_Text", u"s3cret phrase");
  auto raw = reg.Read(store.KeyPath(u"SelfCert"), u"CAPkeyPw_Text");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, RegType::Binary);
  std::string bytes(raw->bytes.begin(), raw->bytes.end());
  EXPECT_EQ(bytes.find(std::string("s\0" "3\0c\0r", 7)), std::string::npos);
  EXPECT_EQ(store.ReadSelfCertText(u"CAPkeyPw_Text"), u"s3cret phrase");
  RegDeleteTreeW(HKEY_CURRENT_USER, vr::win::W(u"Software\\" + base + u"64").c_str());
}

namespace {

// The files (not folders) of dir matching pattern.
std::vector<WIN32_FIND_DATAW> FilesIn(const std::u16string& dir, const wchar_t* pattern) {
  std::vector<WIN32_FIND_DATAW> found;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(vr::win::W(dir + u"\\").append(pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.push_back(fd);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return found;
}

}  // namespace

TEST(WinShell, IniSavedAtomicallyBesideItself) {
  std::u16string dir = sw::TempFolder() + UniqueName(u"vr_ini_");
  ASSERT_TRUE(CreateDirectoryW(vr::win::W(dir).c_str(), nullptr));
  std::u16string path = dir + u"\\Vantorel.ini";
  sw::WinFilePort files;
  files.WriteAtomic(path, "\xEF\xBB\xBF; mine\r\n[Config]\r\nCaption=\xC3\xA9\r\n");
  {
    MemIniFile ini(path, files);
    ApplyConfigurationLoadWrites(ini, u"3.2.8.0", sw::GetWindowsVersionText());
  }
  std::string back;
  ASSERT_TRUE(files.ReadAll(path, back));
  EXPECT_EQ(back.substr(0, 36), "\xEF\xBB\xBF; mine\r\n[Config]\r\nCaption=\xC3\xA9\r\n\r\n[");
  MemIniFile again(path, files);
  EXPECT_EQ(again.ReadString(u"Options", u"Vantorel Version", u""), u"3.2.8.0");
  // Only the file itself is left in the folder.
  EXPECT_EQ(FilesIn(dir, L"*").size(), 1u);
  std::string none;
  EXPECT_FALSE(files.ReadAll(dir + u"\\missing.ini", none));
  DeleteFileW(vr::win::W(path).c_str());
  RemoveDirectoryW(vr::win::W(dir).c_str());
}

// Another program reading the file (a scanner, an editor) while the program replaces it.
TEST(WinShell, ASaveWaitsForAReaderOfTheFileAndGivesUpWithTheFileIntact) {
  std::u16string dir = sw::TempFolder() + UniqueName(u"vr_held_");
  ASSERT_TRUE(CreateDirectoryW(vr::win::W(dir).c_str(), nullptr));
  std::u16string path = dir + u"\\Vantorel.ini";
  sw::WinFilePort files;
  files.WriteAtomic(path, "old\r\n");
  auto reader = [&] {
    return CreateFileW(vr::win::W(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  auto filesIn = [&](const wchar_t* pattern) { return FilesIn(dir, pattern); };
  std::string back;

  // Held for longer than the save waits: the save fails, the file keeps its bytes and no
  // temporary file is left.
  HANDLE held = reader();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_THROW(files.WriteAtomic(path, "new\r\n"), EFCreateError);
  CloseHandle(held);
  ASSERT_TRUE(files.ReadAll(path, back));
  EXPECT_EQ(back, "old\r\n");
  EXPECT_EQ(filesIn(L"*").size(), 1u);

  // Released while the save waits: the save succeeds.
  held = reader();
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  bool saved = false;
  std::thread save([&] {
    try {
      files.WriteAtomic(path, "new\r\n");
      saved = true;
    } catch (const Exception&) {
    }
  });
  // The new text is written beside the file: from then on the save only waits for the reader.
  EXPECT_TRUE(vr::testsupport::WaitUntil(
      [&] {
        auto tmp = filesIn(L"*.tmp");
        return !tmp.empty() && tmp[0].nFileSizeLow == 5;
      },
      5000));
  CloseHandle(held);
  save.join();
  EXPECT_TRUE(saved);
  ASSERT_TRUE(files.ReadAll(path, back));
  EXPECT_EQ(back, "new\r\n");
  EXPECT_EQ(filesIn(L"*").size(), 1u);
  DeleteFileW(vr::win::W(path).c_str());
  RemoveDirectoryW(vr::win::W(dir).c_str());
}

TEST(WinShell, CapturedOutputOfCmdEcho) {
  EXPECT_EQ(sw::RunCaptured(u"cmd", {u"/c", u"echo", u"hello"}, u""), u"hello\r\n");
  EXPECT_EQ(sw::RunCaptured(u"C:\\no\\such\\program.exe", {}, u""), u"");
  // 600 bytes come back whole.
  std::u16string out = sw::RunCaptured(BinFolder() + u"vr_shell_probe.exe", {u"emit", u"600"}, BinFolder());
  EXPECT_EQ(out, std::u16string(600, u'x'));
}

namespace {
int RunningCopies(const wchar_t* exeName) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  int n = 0;
  for (BOOL ok = Process32FirstW(snap, &e); ok; ok = Process32NextW(snap, &e))
    if (_wcsicmp(e.szExeFile, exeName) == 0) ++n;
  CloseHandle(snap);
  return n;
}
}  // namespace

// A program that does not end in time is ended, and the caller is told: its partial
// output is not returned as if it were the whole. The probe runs as a copy of a name of its
// own: other tests that run at the same time start vr_shell_probe.exe too, and their copies
// are not this one.
TEST(WinShell, CapturedRunThatDoesNotEndInTimeIsEndedAndReported) {
  const std::u16string hang = BinFolder() + u"vr_shell_probe_hang.exe";
  ASSERT_TRUE(CopyFileW(vr::win::W(BinFolder() + u"vr_shell_probe.exe").c_str(), vr::win::W(hang).c_str(), FALSE));
  // A copy an earlier run left may still be on its way out.
  ASSERT_TRUE(vr::testsupport::WaitUntil([] { return RunningCopies(L"vr_shell_probe_hang.exe") == 0; }, 15000))
      << RunningCopies(L"vr_shell_probe_hang.exe") << " copies still running";
  try {
    sw::RunCaptured(hang, {u"hang", u"60000"}, BinFolder(), 1500);
    ADD_FAILURE() << "no error";
  } catch (const EOSError& e) {
    EXPECT_NE(e.Message().find(u"vr_shell_probe_hang.exe\" did not end within 1500 ms"), std::u16string::npos)
        << Utf16ToUtf8(e.Message());
  }
  EXPECT_EQ(RunningCopies(L"vr_shell_probe_hang.exe"), 0);  // ended before the call returned
  DeleteFileW(vr::win::W(hang).c_str());
}

TEST(WinShell, WindowsVersionTextInItsForm) {
  std::string text = Utf16ToUtf8(sw::GetWindowsVersionText());
  std::cout << text << std::endl;
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(Windows (NT|2000|XP|2003|Vista|7|8|8\.1|10|11)( \[Version: [^\]]+\])? \[Build: \d+(\.\d+)?\] (64|32) Bits Edition)")))
      << text;
  EXPECT_EQ(Utf16ToUtf8(WindowsVersionText), text);
  EXPECT_EQ(WindowsBitnessText, u" 64 Bits Edition");
}

// An external-address service out of reach (a port nobody listens on) answers "not
// available" within the request's time limit. It is not a lost connection: the connection
// state is the system's, not the service's, and the system reports this machine connected
// (Wine reports a LAN connection).
TEST(WinShell, UnreachableExternalAddressServiceAnswersQuickly) {
  sw::WinInetHttpClient http(3000, u"Vantorel");
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(GetExternalIp(http, u"127.0.0.1", 1), kServiceIpNotAvailable);
  EXPECT_LT(GetTickCount64() - start, 4000u);
  EXPECT_TRUE(sw::IsInternetConnected());
}

// A quit asked for while an update check waits for the host is kept for the program's
// loop (the wait ends early), as the service waits keep it.
TEST(WinShell, AQuitDuringAnHttpWaitEndsTheWaitAndIsKept) {
  WSADATA wsa;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  // A host that takes the connection and never answers.
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  int len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const uint16_t port = ntohs(addr.sin_port);

  sw::WinInetHttpClient http(20000, u"Vantorel");
  PostQuitMessage(9);  // the program is asked to end while the page is fetched
  const HttpResponse r = http.Get(u"127.0.0.1", port, u"/webupdatesq.html", u"", u"", false);
  EXPECT_FALSE(r.ok);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit was lost";
  EXPECT_EQ(msg.wParam, 9u);
  closesocket(listener);
  WSACleanup();
}

// A progress callback that answers false stops the transfer there: the rest of the body, which
// the host sends only once the callback ran, is never read, and the request fails.
TEST(WinShell, AProgressThatSaysStopEndsTheTransfer) {
  WSADATA wsa;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  int len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const uint16_t port = ntohs(addr.sin_port);
  HANDLE rest = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const std::string half(1000, 'x');
  std::thread host([&] {
    SOCKET c = accept(listener, nullptr, nullptr);
    if (c == INVALID_SOCKET) return;
    std::string request;
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int got = recv(c, buf, sizeof buf, 0);
      if (got <= 0) break;
      request.append(buf, static_cast<size_t>(got));
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\nConnection: close\r\n\r\n" + half;
    send(c, head.data(), static_cast<int>(head.size()), 0);
    WaitForSingleObject(rest, 30000);  // bounded: the test below sets it or fails
    send(c, half.data(), static_cast<int>(half.size()), 0);
    closesocket(c);
  });
  sw::WinInetHttpClient http(20000, u"Vantorel");
  int calls = 0;
  const HttpResponse r = http.GetWithProgress(u"127.0.0.1", port, u"/big", u"", u"", false,
                                              [&](uint64_t, uint64_t received) {
                                                ++calls;
                                                if (received < half.size()) return true;
                                                SetEvent(rest);
                                                return false;
                                              });
  SetEvent(rest);
  host.join();
  closesocket(listener);
  CloseHandle(rest);
  WSACleanup();
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.body.empty());
  EXPECT_GE(calls, 1);
}

// The adapter keeps its keys open: a key deleted behind its back (a registry restore, the
// user in regedit) is created again by the next write, and reads see the new key.
TEST(WinShell, RegistryAdapterFollowsAKeyDeletedMeanwhile) {
  sw::WinRegistry reg;
  const std::u16string base = u"Software\\" + UniqueName(u"vr_shell_deleted_");
  const std::u16string key = base + u"\\Custom";
  ASSERT_TRUE(reg.Write(key, u"Kept", RegValue{RegType::String, u"before", 0, {}}));
  ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, vr::win::W(base).c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(reg.Read(key, u"Kept"));
  EXPECT_TRUE(reg.Write(key, u"Written", RegValue{RegType::DWord, u"", 7, {}}));
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, vr::win::W(key).c_str(), L"Written", RRF_RT_REG_DWORD, nullptr, &value,
                         &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  auto back = reg.Read(key, u"Written");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->number, 7u);
  RegDeleteTreeW(HKEY_CURRENT_USER, vr::win::W(base).c_str());
}
