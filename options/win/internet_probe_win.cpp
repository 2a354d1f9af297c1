#include "options/win/internet_probe_win.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <thread>
#include <vector>

#include "platform/win/wstr.hpp"

namespace vr::options::win {

namespace {
constexpr UINT WM_VR_PROBE_RESULT = WM_APP + 1;
constexpr wchar_t kProbeClass[] = L"VantorelInternetProbe";
}  // namespace

AliveStatus PingIPv4(const std::u16string& host, uint32_t timeoutMs) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return AliveStatus::Offline;
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  ADDRINFOW* found = nullptr;
  AliveStatus status = AliveStatus::Offline;
  if (GetAddrInfoW(vr::win::W(host).c_str(), nullptr, &hints, &found) == 0 && found) {
    IPAddr target = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    FreeAddrInfoW(found);
    HANDLE icmp = IcmpCreateFile();
    if (icmp != INVALID_HANDLE_VALUE) {
      char payload[32] = "Vantorel internet-alive probe";
      std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + sizeof payload + 8 + 64);
      // No event and no routine: the call waits here, on the worker.
      DWORD n = IcmpSendEcho2(icmp, nullptr, nullptr, nullptr, target, payload, sizeof payload, nullptr,
                              reply.data(), static_cast<DWORD>(reply.size()), timeoutMs);
      if (n > 0 && reinterpret_cast<ICMP_ECHO_REPLY*>(reply.data())->Status == IP_SUCCESS)
        status = AliveStatus::Online;
      IcmpCloseHandle(icmp);
    }
  }
  WSACleanup();
  return status;
}

WinInternetProbe::WinInternetProbe() : generation_(std::make_shared<std::atomic<unsigned>>(0)) {
  // A message-only window of the creating thread receives the worker's result.
  Spec winSpec;
  winSpec.className = kProbeClass;
  winSpec.style = 0;
  winSpec.parent = HWND_MESSAGE;
  winSpec.centre = false;
  Create(winSpec);
}

WinInternetProbe::~WinInternetProbe() {
  ++*generation_;  // a result still on its way is dropped
  Destroy();
}

void WinInternetProbe::Start(const std::u16string& host, uint32_t timeoutMs) {
  HWND target = Handle();
  if (!target) return;
  running_ = true;
  unsigned mine = ++*generation_;
  auto generation = generation_;
  // The worker owns copies of what it uses; it posts its result and ends.
  std::thread([host, timeoutMs, target, mine, generation] {
    AliveStatus s = PingIPv4(host, timeoutMs);
    if (generation->load() == mine) PostMessageW(target, WM_VR_PROBE_RESULT, static_cast<WPARAM>(s), mine);
  }).detach();
}

LRESULT WinInternetProbe::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_VR_PROBE_RESULT) {
    if (static_cast<unsigned>(lp) == generation_->load()) {
      auto status = static_cast<AliveStatus>(wp);
      // The result handler: the IPv4 status; IPv6 is not tested. Then the probe stops.
      ApplyAliveResult(status, AliveStatus::NotTested);
      running_ = false;
      if (onResult) onResult(status);
    }
    return 0;
  }
  return Window::HandleMessage(msg, wp, lp);
}

}  // namespace vr::options::win
