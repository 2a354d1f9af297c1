// One bounded HTTPS download with the server's certificate verified.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vr::options::win {

// The body of https://host:port/path, or nullopt on any failure, a body above maxBytes or an
// announced length that the body does not match.
std::optional<std::string> HttpsDownload(std::u16string_view host, uint16_t port, std::u16string_view path,
                                         uint64_t maxBytes, uint32_t timeoutMs, std::u16string_view agent);

}  // namespace vr::options::win
