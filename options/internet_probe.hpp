// The internet-alive probe that every configuration load starts: one ICMP echo on IPv4 and one
// on IPv6 to a host that is a setting (Update\InternetAliveHost). Its result sets InternetOnlineIPv4 and
// InternetOnlineIPv6, which the options window reads when it is created.
#pragma once

#include <string>
#include <string_view>

#include "shell/settings_store.hpp"

namespace vr::options {

enum class AliveStatus { NotTested, Offline, Online };

// "Not Tested", "Offline", "Online".
std::u16string_view AliveStatusText(AliveStatus status);

// The result handler: "Online" sets the flag to 1, "Offline" to 0, "Not Tested" leaves it.
void ApplyAliveResult(AliveStatus ipv4, AliveStatus ipv6);

inline constexpr std::u16string_view kAliveHostValue = u"InternetAliveHost";
inline constexpr std::u16string_view kDefaultAliveHost = u"www.msftconnecttest.com";
// The host the probe pings: the setting, or the default when it is missing or empty.
std::u16string AliveHost(shell::SettingsStore& store);

}  // namespace vr::options
