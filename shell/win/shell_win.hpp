// Win32 adapters of the tray shell's ports and its system routines.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ini.hpp"
#include "shell/ports.hpp"

namespace vr::shell::win {

// The registry under HKEY_CURRENT_USER. Each key is opened (created) once and kept open
// while this object lives: opening a key is a round trip to the registry server, and a
// configuration load reads a few hundred values. A key deleted meanwhile by someone else
// is opened (created) again by the next call.
class WinRegistry : public IRegistry {
 public:
  WinRegistry() = default;
  ~WinRegistry() override;
  WinRegistry(const WinRegistry&) = delete;
  WinRegistry& operator=(const WinRegistry&) = delete;
  bool OpenKey(std::u16string_view key) override;
  std::optional<RegValue> Read(std::u16string_view key, std::u16string_view name) override;
  bool Write(std::u16string_view key, std::u16string_view name, const RegValue& value) override;
  bool Delete(std::u16string_view key, std::u16string_view name) override;

 private:
  // The open key (an HKEY), opened again when fresh; nullptr when it cannot be opened.
  void* KeyHandle(std::u16string_view key, bool fresh);
  std::map<std::u16string, void*, std::less<>> keys_;
};

// CryptProtectData for the current user, without any user interface.
class WinDataProtection : public IDataProtection {
 public:
  std::optional<std::vector<uint8_t>> Protect(const std::vector<uint8_t>& clear) override;
  std::optional<std::vector<uint8_t>> Unprotect(const std::vector<uint8_t>& blob) override;
};

// Files: the temporary file is flushed to disk before it replaces the target.
class WinFilePort : public IFilePort {
 public:
  bool ReadAll(const std::u16string& path, std::string& bytes) override;
  void WriteAtomic(const std::u16string& path, std::string_view bytes) override;
};

// WinInet GET with short connect, send and receive timeouts; the whole request is bounded by
// timeoutMs on a worker thread, the calling thread processing window messages meanwhile.
// timeoutMs bounds how long the host may stay silent (connecting, or between two pieces of
// the body), not the whole transfer; a body above maxBytes fails the request.
class WinInetHttpClient : public IHttpClient {
 public:
  explicit WinInetHttpClient(uint32_t timeoutMs = 5000, std::u16string agent = u"TVerifyUpdate",
                             uint64_t maxBytes = 256u << 20)
      : timeoutMs_(timeoutMs), agent_(std::move(agent)), maxBytes_(maxBytes) {}
  HttpResponse Get(std::u16string_view host, uint16_t port, std::u16string_view path, std::u16string_view userName,
                   std::u16string_view password, bool tls) override;
  HttpResponse GetWithProgress(std::u16string_view host, uint16_t port, std::u16string_view path,
                               std::u16string_view userName, std::u16string_view password, bool tls,
                               const HttpProgress& progress) override;
  // Extra request header lines, each ending in CR LF (for example If-Modified-Since).
  void SetHeaders(std::u16string headers) { headers_ = std::move(headers); }

 private:
  uint32_t timeoutMs_;
  std::u16string agent_;
  uint64_t maxBytes_;
  std::u16string headers_;
};

// Centred error and warning boxes with one OK button.
class WinMessageBoxes : public IMessageBoxes {
 public:
  void ShowErrorBox(const std::u16string& text) override;
  void ShowWarningBox(const std::u16string& text) override;
};

// The Windows version text (also fills the program-wide version texts).
std::u16string GetWindowsVersionText();

// Runs program with its arguments (no command interpreter) and returns what it wrote to
// standard output and standard error, converted from the system code page once at the end.
// The wait is bounded by timeoutMs: a program still running then is ended and EOSError
// raised. A program that cannot be started gives an empty text.
std::u16string RunCaptured(const std::u16string& program, const std::vector<std::u16string>& args,
                           const std::u16string& workingFolder, uint32_t timeoutMs = 60000);

// InternetGetConnectedState; False when the call fails.
bool IsInternetConnected();

// The running executable's full path, and its version resource's FileVersion text.
std::u16string ExecutablePath();
std::u16string ExecutableFileVersion();

// A system colour (negative colour value) as 00BBGGRR.
uint32_t SystemColor(int32_t color);

bool FolderExists(const std::u16string& path);
std::u16string TempFolder();

}  // namespace vr::shell::win
