/*
 * Turns probe results into display text and the global online flags, and picks the host to ping.
 */
#include "options/internet_probe.hpp"

#include "options/options_form.hpp"
#include "platform/strings.hpp"

namespace vr::options {

std::u16string_view AliveStatusText(AliveStatus status) {
  switch (status) {
    case AliveStatus::Online: return u"Online";
    case AliveStatus::Offline: return u"Offline";
    // Leaves for the shared return, which also covers a value outside the enum.
    case AliveStatus::NotTested: break;
  }
  return u"Not Tested";
}

namespace {
void Apply(AliveStatus s, int& flag) {
  if (s == AliveStatus::Online) flag = 1;
  else if (s == AliveStatus::Offline) flag = 0;
}
}  // namespace

void ApplyAliveResult(AliveStatus ipv4, AliveStatus ipv6) {
  Apply(ipv4, InternetOnlineIPv4);
  Apply(ipv6, InternetOnlineIPv6);
}

std::u16string AliveHost(shell::SettingsStore& store) {
  // Trimmed before the empty test, so a setting that TrimCtl leaves nothing of gets the default
  // too.
  std::u16string host(TrimCtl(store.ReadString(u"Update", kAliveHostValue)));
  return host.empty() ? std::u16string(kDefaultAliveHost) : host;
}

}  // namespace vr::options
