#include "options/win/https_download_win.hpp"

#include "shell/win/shell_win.hpp"

namespace vr::options::win {

std::optional<std::string> HttpsDownload(std::u16string_view host, uint16_t port, std::u16string_view path,
                                         uint64_t maxBytes, uint32_t timeoutMs, std::u16string_view agent) {
  if (host.empty()) return std::nullopt;
  shell::win::WinInetHttpClient http(timeoutMs, std::u16string(agent));
  shell::HttpResponse r = http.Get(host, port, path, u"", u"", true);
  if (!r.ok || r.body.size() > maxBytes) return std::nullopt;
  if (r.hasContentLength && r.contentLength != r.body.size()) return std::nullopt;
  return std::move(r.body);
}

}  // namespace vr::options::win
