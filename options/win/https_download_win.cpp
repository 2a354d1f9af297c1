/*
 * Downloads over HTTPS into memory or into a file, with a size limit. Both entry points refuse an
 * empty host, make one GET and pass the response through the same completeness test. The file
 * variant first turns the target's write time into a request header, so the server can answer that
 * nothing newer exists.
 */
#include "options/win/https_download_win.hpp"

#include <windows.h>
#include <wininet.h>

#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

namespace {

bool Complete(const shell::HttpResponse& r, uint64_t maxBytes) {
  if (!r.ok || r.body.size() > maxBytes) return false;
  return !(r.hasContentLength && r.contentLength != r.body.size());
}

// "If-Modified-Since: <date>" CR LF from the file's last write time; empty without a file.
std::u16string IfModifiedSince(const std::u16string& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(W(file).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return {};
  SYSTEMTIME st{};
  if (!FileTimeToSystemTime(&data.ftLastWriteTime, &st)) return {};
  wchar_t date[INTERNET_RFC1123_BUFSIZE + 1] = {};
  // The size argument is in bytes, not characters, hence sizeof.
  if (!InternetTimeFromSystemTimeW(&st, INTERNET_RFC1123_FORMAT, date, sizeof date)) return {};
  return u"If-Modified-Since: " + U(date) + u"\r\n";
}

}  // namespace

std::optional<std::string> HttpsDownload(std::u16string_view host, uint16_t port, std::u16string_view path,
                                         uint64_t maxBytes, uint32_t timeoutMs, std::u16string_view agent) {
  if (host.empty()) return std::nullopt;
  shell::win::WinInetHttpClient http(timeoutMs, std::u16string(agent), maxBytes);
  shell::HttpResponse r = http.Get(host, port, path, u"", u"", true);
  if (!Complete(r, maxBytes)) return std::nullopt;
  return std::move(r.body);
}

FetchResult FetchNewerFile(std::u16string_view host, uint16_t port, std::u16string_view path,
                           const std::u16string& target, uint64_t maxBytes, uint32_t silenceMs,
                           std::u16string_view agent, const std::u16string& into) {
  if (host.empty()) return FetchResult::Failed;
  shell::win::WinInetHttpClient http(silenceMs, std::u16string(agent), maxBytes);
  // The date comes from target even when the answer goes to into. Without a target the header is
  // empty and the request unconditional.
  http.SetHeaders(IfModifiedSince(target));
  shell::HttpResponse r = http.Get(host, port, path, u"", u"", true);
  // Tested before the 200 check below, which would turn this answer into Failed.
  if (r.ok && r.status == 304) return FetchResult::NotNewer;
  if (r.status != 200 || !Complete(r, maxBytes)) return FetchResult::Failed;
  try {
    // A write that throws is reported as Failed, like a network error.
    shell::win::WinFilePort().WriteAtomic(into.empty() ? target : into, r.body);
  } catch (const std::exception&) {
    return FetchResult::Failed;
  }
  return FetchResult::Fetched;
}

}  // namespace vr::options::win
