/*
 * Carries out registry backup and restore, file writing and the autostart's tasks and downloads
 * through Win32. The registry methods each open a key for the one call through Key, which closes
 * it on every way out. The task methods build an argument list and hand it to StartSystemTool,
 * which runs schtasks hidden from the system folder, while regedit is started separately because
 * it lives in the Windows folder. The download path fetches into memory, compares digests and only
 * then touches the local program. Failures are reported by return values: false, nullopt or an
 * error code.
 */
#include "options/win/backup_autostart_win.hpp"
#include "options/win/options_win.hpp"

#include <bcrypt.h>
#include <shellapi.h>

#include <fstream>
#include <sstream>

#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

using vr::win::W;
using vr::win::U;

namespace {

// Strips leading backslashes, since the registry functions expect a subkey path relative to the
// root: "\Software\X" becomes "Software\X". A path of backslashes alone becomes empty, which
// DeleteTree relies on to recognise a whole root.
std::wstring KeyPath(std::u16string_view path) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  return W(path);
}

// Owns one open registry key for the length of a scope. A failed open shows only as a null get(),
// so callers test that before use. Copying is disabled because two owners would close the same
// handle.
class Key {
 public:
  Key(RegRoot root, std::u16string_view path, REGSAM access, bool create) {
    HKEY r = RootKey(root);
    if (!r) return;
    std::wstring p = KeyPath(path);
    // Creating also opens a key that already exists and makes missing parent keys; opening fails
    // when the key is absent.
    LONG rc = create ? RegCreateKeyExW(r, p.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr)
                     : RegOpenKeyExW(r, p.c_str(), 0, access, &key_);
    if (rc != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::wstring SystemFolder() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  // A result of MAX_PATH or more is the buffer size needed, not a length, and buf then holds no
  // path, so the text is left empty.
  return std::wstring(buf, n < MAX_PATH ? n : 0);
}

}  // namespace

// A root outside the list gives a null handle, which leaves Key closed and makes the calling
// method report failure.
HKEY RootKey(RegRoot root) {
  switch (root) {
    case RegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegRoot::Users: return HKEY_USERS;
    case RegRoot::PerformanceData: return HKEY_PERFORMANCE_DATA;
    case RegRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case RegRoot::DynData: return HKEY_DYN_DATA;
    default: return nullptr;
  }
}

// nullopt means the key could not be opened; a key without values gives an empty list.
std::optional<std::vector<std::u16string>> WinRegistryTree::ValueNames(RegRoot root, std::u16string_view path) {
  Key key(root, path, KEY_READ, false);
  if (!key.get()) return std::nullopt;
  std::vector<std::u16string> names;
  // Value names can have up to 16383 characters, so this holds the longest one with its
  // terminator.
  std::vector<wchar_t> buf(16384);
  for (DWORD i = 0;; ++i) {
    // The length goes in as the buffer's capacity and comes out as the name's length without
    // terminator, so it has to be set again in each round.
    DWORD len = static_cast<DWORD>(buf.size());
    LONG rc = RegEnumValueW(key.get(), i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    names.push_back(U(std::wstring_view(buf.data(), len)));
  }
  return names;
}

std::optional<std::vector<std::u16string>> WinRegistryTree::SubkeyNames(RegRoot root, std::u16string_view path) {
  Key key(root, path, KEY_READ, false);
  if (!key.get()) return std::nullopt;
  std::vector<std::u16string> names;
  // A key name has at most 255 characters, plus the terminator.
  wchar_t buf[256];
  for (DWORD i = 0;; ++i) {
    DWORD len = 256;
    LONG rc = RegEnumKeyExW(key.get(), i, buf, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) break;
    names.push_back(U(std::wstring_view(buf, len)));
  }
  return names;
}

std::optional<RegValueData> WinRegistryTree::ReadValue(RegRoot root, std::u16string_view path,
                                                       std::u16string_view name) {
  Key key(root, path, KEY_READ, false);
  if (!key.get()) return std::nullopt;
  std::wstring n = W(name);
  // Binary and other data are read whole, their size taken from the registry.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // The size is asked first and the data read second. Another process may enlarge the value in
    // between, which gives ERROR_MORE_DATA and starts over with a fresh size; after four such
    // rounds the read is given up.
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), n.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    RegValueData v;
    v.type = type;
    v.data.resize(size);
    LONG rc = RegQueryValueExW(key.get(), n.c_str(), nullptr, &type, size ? v.data.data() : nullptr, &size);
    if (rc == ERROR_MORE_DATA) continue;  // changed in between
    if (rc != ERROR_SUCCESS) return std::nullopt;
    v.type = type;
    // The value may have shrunk since the size was asked: if 100 bytes were reserved and 60 read,
    // the 40 left over are cut off.
    v.data.resize(size);
    return v;
  }
  return std::nullopt;
}

bool WinRegistryTree::CreateKey(RegRoot root, std::u16string_view path) {
  // Succeeds for a key that already exists, too.
  Key key(root, path, KEY_WRITE, true);
  return key.get() != nullptr;
}

bool WinRegistryTree::SetValue(RegRoot root, std::u16string_view path, std::u16string_view name,
                               const RegValueData& value) {
  Key key(root, path, KEY_WRITE, true);
  if (!key.get()) return false;
  std::wstring n = W(name);
  // An empty name stands for the key's default value, passed as null. The data is stored with the
  // type it came with, so a value from ReadValue can be written back unchanged.
  return RegSetValueExW(key.get(), n.empty() ? nullptr : n.c_str(), 0, value.type,
                        value.data.empty() ? nullptr : value.data.data(),
                        static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

bool WinRegistryTree::DeleteValue(RegRoot root, std::u16string_view path, std::u16string_view name) {
  // Opened without creating, so that deleting from a missing key fails instead of leaving a new
  // empty key behind.
  Key key(root, path, KEY_WRITE, false);
  if (!key.get()) return false;
  std::wstring n = W(name);
  return RegDeleteValueW(key.get(), n.empty() ? nullptr : n.c_str()) == ERROR_SUCCESS;
}

bool WinRegistryTree::DeleteTree(RegRoot root, std::u16string_view path) {
  HKEY r = RootKey(root);
  std::wstring p = KeyPath(path);
  if (!r || p.empty()) return false;  // never a whole root
  return RegDeleteTreeW(r, p.c_str()) == ERROR_SUCCESS;  // the key itself goes as well
}

bool WinFileWriter::WriteWholeFile(std::u16string_view fileName, std::string_view bytes) {
  // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others from opening it until
  // the handle is closed.
  HANDLE h = CreateFileW(W(fileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  // A write that succeeds but stores fewer bytes than given, as on a full disk, counts as a
  // failure too.
  return ok && written == bytes.size();
}

uint32_t WinRegistryEditor::ImportFile(std::u16string_view fileName) {
  std::wstring params = W(QuoteCommandLineArgument(fileName));
  auto rc = reinterpret_cast<INT_PTR>(
      ShellExecuteW(owner_, L"open", L"regedit", params.c_str(), nullptr, SW_SHOWDEFAULT));
  // ShellExecuteW signals success with a value above 32, which becomes 0 here. A failure code is
  // passed on: 2, file not found, is returned as 2.
  return rc > 32 ? 0 : static_cast<uint32_t>(rc);
}

std::optional<DWORD> StartSystemTool(std::u16string_view exeName, std::u16string_view verb,
                                     const std::vector<std::u16string>& args, DWORD waitMs) {
  // The full path keeps the search path from choosing another program of the same name. The
  // strings are kept in locals because sei holds only pointers to them, which must stay valid
  // until the call returns.
  std::wstring file = SystemFolder() + L"\\" + W(exeName);
  std::wstring v = W(verb);
  std::wstring params = W(JoinCommandLine(args));
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  // The first flag asks for the process handle, which this function then has to close; the second
  // suppresses the shell's own error boxes.
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = v.c_str();
  sei.lpFile = file.c_str();
  sei.lpParameters = params.c_str();
  sei.nShow = SW_HIDE;
  if (!ShellExecuteExW(&sei)) return std::nullopt;
  DWORD code = 0;
  // The shell can succeed without handing over a process, in which case the result stays 0.
  if (sei.hProcess) {
    if (waitMs) {
      // A tool that overruns waitMs is not ended, only no longer waited for, and the result is
      // WAIT_TIMEOUT (258) in place of an exit code.
      if (WaitForSingleObject(sei.hProcess, waitMs) != WAIT_OBJECT_0 || !GetExitCodeProcess(sei.hProcess, &code))
        code = WAIT_TIMEOUT;
    }
    CloseHandle(sei.hProcess);
  }
  return code;
}

// /S makes regedit import without asking. A run longer than timeoutMs gives WAIT_TIMEOUT, not
// nullopt, which is kept for a start that failed or gave no process to wait for.
std::optional<DWORD> WinRegistryEditor::ImportFileSilently(std::u16string_view fileName, DWORD timeoutMs) {
  // regedit lives in the Windows folder, not the system folder.
  wchar_t buf[MAX_PATH];
  UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
  std::u16string exe = U(std::wstring_view(buf, n < MAX_PATH ? n : 0)) + u"\\regedit.exe";
  std::wstring params = W(JoinCommandLine({u"/S", std::u16string(fileName)}));
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = L"open";
  std::wstring file = W(exe);
  sei.lpFile = file.c_str();
  sei.lpParameters = params.c_str();
  sei.nShow = SW_HIDE;
  if (!ShellExecuteExW(&sei) || !sei.hProcess) return std::nullopt;
  // Set beforehand so that a wait that ends without the process finishing returns this value;
  // regedit itself keeps running.
  DWORD code = WAIT_TIMEOUT;
  if (WaitForSingleObject(sei.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(sei.hProcess, &code);
  CloseHandle(sei.hProcess);
  return code;
}

std::optional<DWORD> WinRegistryEditor::ExportWithRegedit(std::u16string_view fileName, std::u16string_view key,
                                                          DWORD timeoutMs) {
  wchar_t buf[MAX_PATH];
  UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
  std::wstring file = std::wstring(buf, n < MAX_PATH ? n : 0) + L"\\regedit.exe";
  // Each argument is quoted separately, so spaces in the file name or the key do not split it.
  std::wstring params = W(JoinCommandLine({u"/E", std::u16string(fileName), std::u16string(key)}));
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = L"open";
  sei.lpFile = file.c_str();
  sei.lpParameters = params.c_str();
  sei.nShow = SW_HIDE;
  if (!ShellExecuteExW(&sei) || !sei.hProcess) return std::nullopt;
  // As in ImportFileSilently, the value returned when regedit has not finished in time.
  DWORD code = WAIT_TIMEOUT;
  if (WaitForSingleObject(sei.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(sei.hProcess, &code);
  CloseHandle(sei.hProcess);
  return code;
}

bool WinLogonTaskTool::CreateLogonTask(std::u16string_view name, std::u16string_view programPath) {
  auto args = CreateLogonTaskArguments(name, programPath);
  // No arguments means there is no command to run, so schtasks is not started.
  if (args.empty()) return false;
  auto rc = StartSystemTool(u"schtasks.exe", u"runas", args, waitMs_);
  // With waitMs_ at 0, StartSystemTool returns 0 as soon as schtasks has started, so true then
  // says nothing about the task itself. With a wait, true means exit code 0.
  return rc && *rc == 0;
}

bool WinLogonTaskTool::DeleteLogonTask(std::u16string_view name) {
  auto args = DeleteLogonTaskArguments(name);
  if (args.empty()) return false;
  auto rc = StartSystemTool(u"schtasks.exe", u"open", args, waitMs_);
  return rc && *rc == 0;
}

bool WinLogonTaskTool::CreateLogonTaskFromXml(std::u16string_view name, std::u16string_view programPath) {
  wchar_t folder[MAX_PATH], file[MAX_PATH];
  // GetTempFileNameW with 0 as its number also creates the file, so it has to be deleted at the
  // end even when the writing fails.
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"vlt", 0, file)) return false;
  std::u16string xml = LogonTaskXml(programPath);
  // The file is UTF-16 little endian: first the byte order mark FF FE, then each unit with its low
  // byte first, so "A" (0x0041) becomes 41 00.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : xml) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  bool ok = false;
  if (WinFileWriter().WriteWholeFile(U(file), bytes)) {
    auto args = CreateTaskFromXmlArguments(name, U(file));
    // Waits 30 seconds whatever waitMs_ says, because schtasks must have read the XML before the
    // file is deleted below.
    auto rc = args.empty() ? std::nullopt : StartSystemTool(u"schtasks.exe", u"runas", args, 30000);
    ok = rc && *rc == 0;
  }
  ::DeleteFileW(file);
  return ok;
}

bool WinLogonTaskTool::TaskFileExists(std::u16string_view name) {
  std::wstring p = SystemFolder() + L"\\Tasks\\" + W(name);
  DWORD a = GetFileAttributesW(p.c_str());
  // A folder of that name is not a task.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool WinAutostartPlatform::FileExists(std::u16string_view path) {
  DWORD a = GetFileAttributesW(W(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void WinAutostartPlatform::DeleteFile(std::u16string_view path) { ::DeleteFileW(W(path).c_str()); }

std::optional<std::string> Sha256Hex(std::string_view bytes) {
  std::string digest = WinDigest().Sha256Hex(bytes);
  // An empty digest stands for a failed computation and becomes nullopt, so callers cannot mistake
  // it for a value to compare.
  if (digest.empty()) return std::nullopt;
  return digest;
}

std::optional<std::string> WinAutostartPlatform::FileSha256(std::u16string_view path) {
  std::string bytes;
  // Reads the whole file into memory before the digest is computed.
  if (!shell::win::WinFilePort().ReadAll(std::u16string(path), bytes)) return std::nullopt;
  return Sha256Hex(bytes);
}

// Downloads into memory first, so a failed, empty or unexpected answer never reaches the disk.
// Nothing is reported back; a caller that needs the outcome has to look at the target file.
void WinAutostartPlatform::FetchNewer(std::u16string_view host, std::u16string_view path,
                                      std::u16string_view targetFolder) {
  if (host.empty()) return;
  shell::win::WinInetHttpClient http(60000, u"WebCopy");
  shell::HttpResponse r = http.Get(host, 443, path, u"", u"", true);
  if (!r.ok || r.body.empty()) return;
  // Computed from the received bytes before anything is written. The comparison ignores case, and
  // with no expected digest every download is dropped.
  auto digest = Sha256Hex(r.body);
  // Whatever is not the expected program leaves the local copy as it is.
  if (!digest || expectedSha256_.empty() || AsciiLowerCase(*digest) != AsciiLowerCase(expectedSha256_)) return;
  // The program name is appended as it is, so targetFolder has to end with a backslash.
  std::u16string target = std::u16string(targetFolder) + std::u16string(kAutostartProgram);
  // nullopt when there is no readable local copy, which leads to the write just as a differing
  // digest does.
  auto local = FileSha256(target);
  if (local && *local == *digest) return;  // the same program is already here
  shell::win::WinFilePort().WriteAtomic(target, r.body);
}

std::optional<std::u16string> WinAutostartPlatform::ReadStackInstallFolder() {
  HKEY key = nullptr;
  // Asks for the 64-bit view of the registry, whatever the bitness of this process.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(kStackUninstallKey).c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::u16string> out;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, L"InstallLocation", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // One zeroed element more than the stored size ends the text even if the registry value has no
    // terminator.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, 0);
    if (RegQueryValueExW(key, L"InstallLocation", nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size) ==
        ERROR_SUCCESS)
      out = U(std::wstring_view(buf.data()));
  }
  RegCloseKey(key);
  return out;
}

}  // namespace vr::options::win
