#include "options/win/internet_probe_win.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/win/wstr.hpp"

namespace vr::options::win {

namespace {
constexpr UINT WM_VR_PROBE_RESULT = WM_APP + 1;
constexpr wchar_t kProbeClass[] = L"VantorelInternetProbe";

// Windows sockets for the life of one probe.
struct Winsock {
  bool ok;
  Winsock() {
    WSADATA wsa;
    ok = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  }
  ~Winsock() {
    if (ok) WSACleanup();
  }
};

// The host's first address of the family (AF_INET, AF_INET6); false when it has none.
bool Resolve(const std::u16string& host, int family, sockaddr_storage& address) {
  ADDRINFOW hints{};
  hints.ai_family = family;
  ADDRINFOW* found = nullptr;
  if (GetAddrInfoW(vr::win::W(host).c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  const bool fits = found->ai_addrlen <= sizeof address;
  if (fits) std::memcpy(&address, found->ai_addr, found->ai_addrlen);
  FreeAddrInfoW(found);
  return fits;
}

constexpr char kPayload[32] = "Vantorel internet-alive probe";

// Whether something answers at an address: a TCP connection to port 80 accepted or refused
// (a refusal comes from the host itself) within timeoutMs.
bool ReachableOverTcp(const sockaddr* target, int targetSize, uint32_t timeoutMs) {
  // Windows sends nothing to 0.0.0.0/8 or to the unspecified IPv6 address; Linux, under
  // Wine, connects them to this machine, whose refusal would count as an answer.
  if (target->sa_family == AF_INET &&
      (ntohl(reinterpret_cast<const sockaddr_in*>(target)->sin_addr.s_addr) >> 24) == 0)
    return false;
  if (target->sa_family == AF_INET6 && IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(target)->sin6_addr))
    return false;
  SOCKET s = socket(target->sa_family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  sockaddr_storage to{};
  std::memcpy(&to, target, targetSize);
  reinterpret_cast<sockaddr_in*>(&to)->sin_port = htons(80);  // the same place in sockaddr_in6
  bool reached = false;
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), targetSize) == 0) {
    reached = true;
  } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    if (select(0, nullptr, &writable, &failed, &tv) > 0) {
      int error = 0;
      int size = sizeof error;
      getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
      reached = FD_ISSET(s, &writable) || error == WSAECONNREFUSED;
    }
  } else {
    reached = WSAGetLastError() == WSAECONNREFUSED;
  }
  closesocket(s);
  return reached;
}

// Whether this runs under Wine (ntdll exports wine_get_version there). Wine 8's nsiproxy.sys
// completes an ICMP echo while holding its own lock and takes that lock again in the echo's
// cancel routine, which the device host's dispatch thread calls holding the IRP completion
// lock: an echo whose thread or process ends at the moment its reply or timeout comes
// deadlocks winedevice.exe, and with it the mount manager (drive types, shell icons) and every
// network table for all programs of the prefix until Wine restarts. The probe's worker is
// detached, so a program that ends while its probe runs can set that off.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

AliveStatus PingIPv4(const std::u16string& host, uint32_t timeoutMs) {
  Winsock winsock;
  sockaddr_storage address{};
  if (!winsock.ok || !Resolve(host, AF_INET, address)) return AliveStatus::Offline;
  if (UnderWine()) {
    // A stand-in under Wine alone: Wine's ICMP echo can stop the device host that also serves
    // the mount manager and the network tables (see UnderWine); the host's web port answers
    // instead, as it does for IPv6 where there is no ICMPv6 echo. Windows sends the echo.
    return ReachableOverTcp(reinterpret_cast<const sockaddr*>(&address), sizeof(sockaddr_in), timeoutMs)
               ? AliveStatus::Online
               : AliveStatus::Offline;
  }
  const IPAddr target = reinterpret_cast<const sockaddr_in*>(&address)->sin_addr.s_addr;
  HANDLE icmp = IcmpCreateFile();
  if (icmp == INVALID_HANDLE_VALUE) return AliveStatus::Offline;
  char payload[sizeof kPayload];
  std::memcpy(payload, kPayload, sizeof payload);
  std::vector<char> reply(sizeof(ICMP_ECHO_REPLY) + sizeof payload + 8 + 64);
  // No event and no routine: the call waits here, on the worker.
  const DWORD n = IcmpSendEcho2(icmp, nullptr, nullptr, nullptr, target, payload, sizeof payload, nullptr,
                                reply.data(), static_cast<DWORD>(reply.size()), timeoutMs);
  const bool answered = n > 0 && reinterpret_cast<ICMP_ECHO_REPLY*>(reply.data())->Status == IP_SUCCESS;
  IcmpCloseHandle(icmp);
  return answered ? AliveStatus::Online : AliveStatus::Offline;
}

namespace {

// The reply of an ICMPv6 echo (the SDK's ICMPV6_ECHO_REPLY, which mingw-w64 does not declare).
#pragma pack(push, 1)
struct Ipv6AddressEx {
  USHORT port;
  ULONG flowInfo;
  USHORT address[8];
  ULONG scopeId;
};
#pragma pack(pop)
struct Icmpv6EchoReply {
  Ipv6AddressEx address;
  ULONG status;
  unsigned int roundTripTime;
};

}  // namespace

AliveStatus PingIPv6(const std::u16string& host, uint32_t timeoutMs) {
  Winsock winsock;
  sockaddr_storage address{};
  if (!winsock.ok || !Resolve(host, AF_INET6, address)) return AliveStatus::Offline;
  sockaddr_in6 target = *reinterpret_cast<const sockaddr_in6*>(&address);
  // Under Wine the echo goes to the same device host as the IPv4 one (see UnderWine).
  HANDLE icmp = UnderWine() ? INVALID_HANDLE_VALUE : Icmp6CreateFile();
  if (icmp == INVALID_HANDLE_VALUE) {
    // A system without ICMPv6 echo (Wine has none): the host's web port tells instead.
    return ReachableOverTcp(reinterpret_cast<const sockaddr*>(&target), sizeof target, timeoutMs) ? AliveStatus::Online
                                                                                               : AliveStatus::Offline;
  }
  sockaddr_in6 source{};
  source.sin6_family = AF_INET6;
  char payload[sizeof kPayload];
  std::memcpy(payload, kPayload, sizeof payload);
  std::vector<char> reply(sizeof(Icmpv6EchoReply) + sizeof payload + 8 + 64);
  const DWORD n = Icmp6SendEcho2(icmp, nullptr, nullptr, nullptr, &source, &target, payload, sizeof payload, nullptr,
                                 reply.data(), static_cast<DWORD>(reply.size()), timeoutMs);
  const bool answered = n > 0 && reinterpret_cast<Icmpv6EchoReply*>(reply.data())->status == IP_SUCCESS;
  IcmpCloseHandle(icmp);
  return answered ? AliveStatus::Online : AliveStatus::Offline;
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
    const AliveStatus v4 = PingIPv4(host, timeoutMs);
    if (generation->load() != mine) return;
    const AliveStatus v6 = PingIPv6(host, timeoutMs);
    const WPARAM both = static_cast<WPARAM>(v4) | (static_cast<WPARAM>(v6) << 8);
    if (generation->load() == mine) PostMessageW(target, WM_VR_PROBE_RESULT, both, mine);
  }).detach();
}

LRESULT WinInternetProbe::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_VR_PROBE_RESULT) {
    if (static_cast<unsigned>(lp) == generation_->load()) {
      const auto v4 = static_cast<AliveStatus>(wp & 0xFF);
      const auto v6 = static_cast<AliveStatus>((wp >> 8) & 0xFF);
      // The result handler: both statuses; then the probe stops.
      ApplyAliveResult(v4, v6);
      running_ = false;
      if (onResult) onResult(v4, v6);
    }
    return 0;
  }
  return Window::HandleMessage(msg, wp, lp);
}

}  // namespace vr::options::win
