// Defaults of the hosts the program asks (settings in the Update subkey): placeholders
// until a user sets their own.
#pragma once

#include <string_view>

namespace vr::shell {

inline constexpr std::u16string_view kDefaultUpdateHost = u"update.harbex.example";
inline constexpr std::u16string_view kDefaultExternalIpHost = u"ip.harbex.example";
inline constexpr std::u16string_view kDefaultDownloadHost = u"download.harbex.example";

}  // namespace vr::shell
