// The external-address query: the address the outside world sees, asked of a web service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/ports.hpp"

namespace vr::shell {

inline constexpr std::u16string_view kExternalIpPath = u"/get_an_external_ip_address.php";
inline constexpr std::u16string_view kServiceIpNotAvailable = u"Service IP not available";
// GET over TLS; the body as text, or "Service IP not available" on any failure.
std::u16string GetExternalIp(IHttpClient& http, std::u16string_view host, uint16_t port);

}  // namespace vr::shell
