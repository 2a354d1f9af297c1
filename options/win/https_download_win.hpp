// Bounded HTTPS downloads with the server's certificate verified.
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

enum class FetchResult { Fetched, NotNewer, Failed };

// Fetches https://host:port/path into the file target unless the local file is at least as new
// as the server's (asked with If-Modified-Since from the file's time). The file is replaced
// only by a complete answer of status 200. silenceMs bounds how long the host may stay silent.
// With `into`, the answer is written there instead and target stays as it is.
FetchResult FetchNewerFile(std::u16string_view host, uint16_t port, std::u16string_view path,
                           const std::u16string& target, uint64_t maxBytes, uint32_t silenceMs,
                           std::u16string_view agent, const std::u16string& into = {});

}  // namespace vr::options::win
