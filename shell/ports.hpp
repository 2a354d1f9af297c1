// Small interfaces through which the tray shell's core reaches the platform.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vr::shell {

// Message boxes of the tray shell (centred, one OK button).
class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  virtual void ShowErrorBox(const std::u16string& text) = 0;
  virtual void ShowWarningBox(const std::u16string& text) = 0;
};

// Registry values under HKEY_CURRENT_USER. Every call opens the key (creating it when it is
// missing) and closes it again; a key that cannot be opened makes reads empty and writes fail.
enum class RegType { None, String, DWord, Binary, Other };

struct RegValue {
  RegType type = RegType::None;
  std::u16string text;         // String
  uint32_t number = 0;         // DWord
  std::vector<uint8_t> bytes;  // Binary
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // Opens (creating) the key; false when it cannot be opened.
  virtual bool OpenKey(std::u16string_view key) = 0;
  // The value, or nullopt when the key or the value is missing.
  virtual std::optional<RegValue> Read(std::u16string_view key, std::u16string_view name) = 0;
  virtual bool Write(std::u16string_view key, std::u16string_view name, const RegValue& value) = 0;
  virtual bool Delete(std::u16string_view key, std::u16string_view name) = 0;
};

// The platform's data protection for the current user (secrets kept at rest).
class IDataProtection {
 public:
  virtual ~IDataProtection() = default;
  virtual std::optional<std::vector<uint8_t>> Protect(const std::vector<uint8_t>& clear) = 0;
  virtual std::optional<std::vector<uint8_t>> Unprotect(const std::vector<uint8_t>& blob) = 0;
};

// One HTTP GET. Implementations bound in time how long the host may stay silent.
struct HttpResponse {
  bool ok = false;               // the request was sent and a response came back
  int status = 0;                // the HTTP status code, 0 when unknown
  bool hasContentLength = false;
  uint64_t contentLength = 0;
  std::string body;              // bytes as received
};

// Called on the caller's thread once the answer's head came and whenever body bytes arrived:
// the announced length (0 when none) and the bytes received so far. False stops the transfer
// there: its handles are closed and the request fails.
using HttpProgress = std::function<bool(uint64_t announced, uint64_t received)>;

class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  virtual HttpResponse Get(std::u16string_view host, uint16_t port, std::u16string_view path,
                           std::u16string_view userName, std::u16string_view password, bool tls) = 0;
  // The same, reporting the body's progress as it arrives (here: once, at the end).
  virtual HttpResponse GetWithProgress(std::u16string_view host, uint16_t port, std::u16string_view path,
                                       std::u16string_view userName, std::u16string_view password, bool tls,
                                       const HttpProgress& progress) {
    HttpResponse r = Get(host, port, path, userName, password, tls);
    if (progress && r.ok) progress(r.hasContentLength ? r.contentLength : 0, r.body.size());
    return r;
  }
};

}  // namespace vr::shell
