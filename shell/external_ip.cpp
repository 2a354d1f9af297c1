/*
 * Asks a web service for the outside address and turns a failed request, an empty body or an
 * exception into one fixed text.
 */
#include "shell/external_ip.hpp"

#include "platform/strings.hpp"

namespace vr::shell {

std::u16string GetExternalIp(IHttpClient& http, std::u16string_view host, uint16_t port) {
  try {
    HttpResponse r = http.Get(host, port, kExternalIpPath, u"", u"", true);
    if (!r.ok || r.body.empty()) return std::u16string(kServiceIpNotAvailable);
    return Utf8ToUtf16(r.body);
  } catch (...) {
    return std::u16string(kServiceIpNotAvailable);
  }
}

}  // namespace vr::shell
