// The loader and the shared OpenSSL folder (common application data + ICS-OpenSSL\lib-openssl),
// on real files of the prefix: an unsigned library there is loaded only when no one but this
// user, the administrators and the system can change it or the folders it lies in; a refused
// one is told in the status text ("Failed to Load - " and why), and "Verify OpenSSL" asking the
// same rule gets the same answer and the folder at fault. Each case loads in a fresh
// process: a copy of this program in a folder of its own, without a library beside it. The
// cases fill the prefix's OpenSSL folder, where every program of the prefix looks first: this
// program runs alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "acme/openssl_loader.hpp"
#include "acme/win/openssl_loader_win.hpp"
#include "file_rights.hpp"

using namespace vr::ossl;
using vr::testsupport::Plus;
using vr::testsupport::Readable;
using vr::testsupport::TRight;

namespace {

std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
std::u16string Narrow16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

std::wstring ThisProgram() {
  wchar_t buf[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return buf;
}

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

bool IsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Runs the copy of this program as the child below; its report, or empty.
std::string RunChild(const std::wstring& exe, const std::wstring& report) {
  DeleteFileW(report.c_str());
  SetEnvironmentVariableW(L"VR_LOADER_REPORT", report.c_str());
  std::wstring cmd = L"\"" + exe + L"\" --gtest_filter=OpenSSLSharedFolderChild.Report";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, FolderOf(exe).c_str(), &si, &pi);
  SetEnvironmentVariableW(L"VR_LOADER_REPORT", nullptr);
  if (!started) return {};
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 9);
    ADD_FAILURE() << "the child did not end";
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::ifstream in(report.c_str(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Utf8(const std::u16string& s) {
  const std::wstring w = Wide(s);
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

// The child: loads OpenSSL and writes "<loaded 0/1>\n<folder>\n<status text>" to the report file.
TEST(OpenSSLSharedFolderChild, Report) {
  const char* report = std::getenv("VR_LOADER_REPORT");
  if (!report) GTEST_SKIP() << "run by the cases below";
  const bool loaded = LoadOpenSSL();
  std::ofstream out(report, std::ios::binary);
  out << (loaded ? "1" : "0") << "\n" << Utf8(OpenSSLLoadedFolder()) << "\n" << Utf8(OpenSSLStatusText());
}

TEST(OpenSSLSharedFolder, AnUnsignedLibraryLoadsOnlyWhenNoOneElseCanChangeIt) {
  const std::wstring shared = Wide(win::OpenSSLFilesFolder());  // ...\ICS-OpenSSL\lib-openssl\ (with the backslash)
  const std::wstring sharedFolder = shared.substr(0, shared.size() - 1);
  const std::wstring icsFolder = FolderOf(sharedFolder).substr(0, FolderOf(sharedFolder).size() - 1);
  const std::wstring library = shared + Wide(win::CryptoLibraryName());
  ASSERT_EQ(GetFileAttributesW(library.c_str()), INVALID_FILE_ATTRIBUTES) << "the prefix's OpenSSL folder must hold no library";
  // Empty folders that an earlier program left in this prefix go; a folder with anything in
  // it stays, and the test stops.
  RemoveDirectoryW(sharedFolder.c_str());
  RemoveDirectoryW(icsFolder.c_str());
  ASSERT_FALSE(IsFolder(icsFolder)) << "the prefix's ICS-OpenSSL folder must not exist";
  // Each case on a fresh folder and library: Wine keeps rights as the files' Unix permissions,
  // and a descriptor set on a file only adds to them.
  auto fresh = [&] {
    DeleteFileW(library.c_str());
    RemoveDirectoryW(sharedFolder.c_str());
    RemoveDirectoryW(icsFolder.c_str());
    return CreateDirectoryW(icsFolder.c_str(), nullptr) && CreateDirectoryW(sharedFolder.c_str(), nullptr) &&
           CopyFileW((FolderOf(ThisProgram()) + Wide(win::CryptoLibraryName())).c_str(), library.c_str(), FALSE);
  };

  // The child program alone in a folder: no library beside it to fall back on.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring childFolder = std::wstring(temp) + L"vr_loader_child_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(childFolder.c_str(), nullptr);
  const std::wstring child = childFolder + L"\\loader_child.exe";
  ASSERT_TRUE(CopyFileW(ThisProgram().c_str(), child.c_str(), FALSE));
  const std::wstring report = childFolder + L"\\report.txt";

  const std::vector<TRight> everyoneWrites = Plus(Readable(), {TRight::Everyone, FILE_GENERIC_WRITE});
  struct Case {
    const char* what;
    const std::wstring* changed;  // the file or folder everyone is given write rights on; none: as made
    bool refused;
  } cases[] = {
      {"as made: this user and the system change them, everyone reads them", nullptr, false},
      {"everyone may write the library", &library, true},
      {"everyone may add files to the OpenSSL folder", &sharedFolder, true},
      {"everyone may replace the OpenSSL folder in the one above", &icsFolder, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fresh()) << c.what;
    if (c.changed) ASSERT_TRUE(vr::testsupport::SetRights(*c.changed, everyoneWrites)) << c.what;
    const std::string out = RunChild(child, report);
    ASSERT_FALSE(out.empty()) << c.what << ": the child wrote no report";
    const std::string loaded = out.substr(0, out.find('\n'));
    const std::string rest = out.substr(out.find('\n') + 1);
    const std::string folder = rest.substr(0, rest.find('\n'));
    const std::string status = rest.substr(rest.find('\n') + 1);
    // The same rule, asked as "Verify OpenSSL" asks it for a file it installed: the loader's
    // answer, and the folder at fault (the library's own for the library itself).
    const TFileVerdict verdict = win::JudgeFile(Narrow16(library));
    if (!c.refused) {
      EXPECT_EQ(loaded, "1") << c.what << ": " << status;
      EXPECT_EQ(folder, Utf8(Narrow16(shared))) << c.what;
      EXPECT_EQ(verdict.kind, TFileVerdict::TKind::Accepted) << c.what << ": " << Utf8(verdict.reason);
    } else {
      EXPECT_EQ(verdict.kind, TFileVerdict::TKind::ChangeableByOthers) << c.what;
      const std::wstring atFault = c.changed == &library ? shared : *c.changed + L"\\";
      EXPECT_EQ(verdict.folder, Narrow16(atFault)) << c.what;
      EXPECT_EQ(verdict.who, u"Everyone (S-1-1-0) may change it") << c.what;
      EXPECT_EQ(status, "Failed to Load - " + Utf8(verdict.reason)) << c.what;
      EXPECT_EQ(loaded, "0") << c.what << ": " << status;
      EXPECT_EQ(status.rfind("Failed to Load - " + Utf8(Narrow16(library)) + ": not signed", 0), 0u) << c.what << ": " << status;
      EXPECT_NE(status.find("(" + Utf8(Narrow16(*c.changed)) + ": Everyone (S-1-1-0) may change it)"), std::string::npos)
          << c.what << ": " << status;
    }
  }

  // Back as it was: the library and the folders this test made go.
  DeleteFileW(library.c_str());
  RemoveDirectoryW(sharedFolder.c_str());
  RemoveDirectoryW(icsFolder.c_str());
  DeleteFileW(child.c_str());
  DeleteFileW(report.c_str());
  RemoveDirectoryW(childFolder.c_str());
}
