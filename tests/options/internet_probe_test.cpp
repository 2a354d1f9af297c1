/*
 * Checks how the result of an online probe updates the global IPv4 and IPv6 flags, and which host
 * is probed. The flags are globals, so each round sets both before applying a result.
 */
#include <gtest/gtest.h>

#include "fakes/memory_registry.hpp"
#include "options/internet_probe.hpp"
#include "options/options_form.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;

TEST(InternetProbeResult, OnlineSetsOfflineClearsNotTestedLeaves) {
  struct Case {
    int before;
    AliveStatus status;
    int after;
  } cases[] = {
      {0, AliveStatus::Online, 1},    {1, AliveStatus::Offline, 0},   {1, AliveStatus::NotTested, 1},
      {0, AliveStatus::NotTested, 0}, {1, AliveStatus::Online, 1},    {0, AliveStatus::Offline, 0},
  };
  for (const auto& c : cases) {
    InternetOnlineIPv4 = c.before;
    // The other flag starts at the opposite value, so a write to the wrong one shows. With before
    // 1 and IPv4 Offline, IPv4 goes from 1 to 0 while IPv6 stays 0.
    InternetOnlineIPv6 = 1 - c.before;
    ApplyAliveResult(c.status, AliveStatus::NotTested);
    EXPECT_EQ(InternetOnlineIPv4, c.after) << Utf16ToUtf8(std::u16string(AliveStatusText(c.status)));
    EXPECT_EQ(InternetOnlineIPv6, 1 - c.before);
    InternetOnlineIPv4 = 1 - c.before;
    InternetOnlineIPv6 = c.before;
    ApplyAliveResult(AliveStatus::NotTested, c.status);
    EXPECT_EQ(InternetOnlineIPv6, c.after);
    EXPECT_EQ(InternetOnlineIPv4, 1 - c.before);
  }
  EXPECT_EQ(AliveStatusText(AliveStatus::NotTested), u"Not Tested");
}

TEST(InternetProbeHost, TheSettingOrTheDefault) {
  fakes::MemoryRegistry registry;
  fakes::FakeProtection protection;
  shell::SettingsStore store(registry, protection, u"Vantorel");
  EXPECT_EQ(AliveHost(store), kDefaultAliveHost);
  // A setting of blanks counts as not set and gives the default host.
  store.WriteString(u"Update", kAliveHostValue, u"  ");
  EXPECT_EQ(AliveHost(store), kDefaultAliveHost);
  store.WriteString(u"Update", kAliveHostValue, u"127.0.0.1");
  EXPECT_EQ(AliveHost(store), u"127.0.0.1");
}
