// The internet-alive probe of every configuration load: one ICMP echo to the host of the
// setting over IPv4 (IcmpSendEcho2) and one over IPv6 (Icmp6SendEcho2), sent on a worker
// thread; the GUI thread never waits for them. The result comes back to the thread that
// started the probe and sets InternetOnlineIPv4 and InternetOnlineIPv6.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "options/internet_probe.hpp"
#include "platform/win/ui/window.hpp"

namespace vr::options::win {

// Resolves host to an IPv4 address and sends one echo; Online when a reply came within
// timeoutMs, Offline otherwise (also when the host cannot be resolved). Under Wine, whose ICMP
// echo can stop the prefix's device host, a TCP connection to the host's port 80, accepted or
// refused, counts as the answer instead.
AliveStatus PingIPv4(const std::u16string& host, uint32_t timeoutMs);
// The same over IPv6 (Offline also when the host has no IPv6 address). Where the system has
// no ICMPv6 echo, a TCP connection to the host's port 80, accepted or refused, counts as the
// answer.
AliveStatus PingIPv6(const std::u16string& host, uint32_t timeoutMs);

class WinInternetProbe : private ui::Window {
 public:
  // Must be created and destroyed on the GUI thread.
  WinInternetProbe();
  ~WinInternetProbe();
  WinInternetProbe(const WinInternetProbe&) = delete;
  WinInternetProbe& operator=(const WinInternetProbe&) = delete;

  // Starts one check; its result arrives later through the GUI thread's messages, is applied
  // (ApplyAliveResult) and then handed to onResult. A check started while one runs replaces
  // the earlier one's result.
  void Start(const std::u16string& host, uint32_t timeoutMs = 3000);
  std::function<void(AliveStatus ipv4, AliveStatus ipv6)> onResult;
  bool Running() const { return running_; }

 private:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  std::shared_ptr<std::atomic<unsigned>> generation_;
  bool running_ = false;
};

}  // namespace vr::options::win
