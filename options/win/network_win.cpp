/*
 * Takes snapshots of the network adapters, reads traffic counters, reports interface changes and
 * puts interface text on the clipboard or in message boxes. RefreshData rebuilds the adapter list
 * and the best interface index together, while TrafficCounters asks the system afresh at each
 * call. Change callbacks come on a system thread and are posted to a hidden window, so the handler
 * runs on the thread that created the notifier. winsock2.h must stay ahead of windows.h, which
 * could otherwise bring in the older, conflicting winsock.h.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <vector>

#include "options/win/options_win.hpp"
#include "platform/win/clipboard_win.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

namespace {

// A null address or a family other than IPv4 and IPv6 gives an empty text. The IPv6 form carries
// no zone: a link-local address appears as fe80::1, without %12 after it.
std::u16string AddressText(const SOCKET_ADDRESS& sa) {
  if (!sa.lpSockaddr) return {};
  wchar_t buf[INET6_ADDRSTRLEN + 8] = {};
  if (sa.lpSockaddr->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(sa.lpSockaddr);
    InetNtopW(AF_INET, const_cast<IN_ADDR*>(&in->sin_addr), buf, ARRAYSIZE(buf));
  } else if (sa.lpSockaddr->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa.lpSockaddr);
    InetNtopW(AF_INET6, const_cast<IN6_ADDR*>(&in6->sin6_addr), buf, ARRAYSIZE(buf));
  }
  return U(buf);
}

bool IsV4(const SOCKET_ADDRESS& sa) { return sa.lpSockaddr && sa.lpSockaddr->sa_family == AF_INET; }

// Appends the addresses of a linked list, split by family.
template <typename T>
void AddByFamily(const T* first, std::vector<std::u16string>& v4, std::vector<std::u16string>& v6) {
  // The gateway, DNS and WINS nodes are different types that share Next and Address, hence the
  // template. The system's order is kept within each family.
  for (const T* p = first; p; p = p->Next) (IsV4(p->Address) ? v4 : v6).push_back(AddressText(p->Address));
}

}  // namespace

// The old snapshot is dropped first, so a failed query leaves no adapters and no best interface
// rather than stale ones.
void WinNetworkConfiguration::RefreshData() {
  adapters_.clear();
  best_.reset();
  ULONG flags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_INCLUDE_WINS_INFO | GAA_FLAG_SKIP_ANYCAST |
                GAA_FLAG_SKIP_MULTICAST;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buf;
  ULONG r = ERROR_BUFFER_OVERFLOW;
  // A buffer that is too small makes the call write the needed size into size, and the next round
  // uses it. The need can grow between two calls, hence several tries with a limit.
  for (int tries = 0; tries < 4 && r == ERROR_BUFFER_OVERFLOW; ++tries) {
    buf.resize(size);
    r = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
  }
  if (r != NO_ERROR) return;  // an empty snapshot
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
    TAdapter t;
    t.Name = a->Description ? U(a->Description) : std::u16string();
    t.Alias = a->FriendlyName ? U(a->FriendlyName) : std::u16string();
    t.MACAddress = MacAddressText(a->PhysicalAddress, a->PhysicalAddressLength);
    // All bits set means the speed is unknown; it is stored as 0, and the MTU below is treated the
    // same way.
    t.MaxSpeed = a->TransmitLinkSpeed == ~0ull ? 0 : a->TransmitLinkSpeed;
    t.MTU = a->Mtu == ~0u ? 0 : a->Mtu;
    t.Typ = AdapterTypeFromIfType(a->IfType);
    t.OperStatus = OperStatusFromIfOperStatus(a->OperStatus);
    t.DHCPEnabled = (a->Flags & IP_ADAPTER_DHCP_ENABLED) != 0;
    // IfIndex is 0 on an adapter without IPv4, and the IPv6 index then stands in.
    t.IntfIdx = a->IfIndex ? a->IfIndex : a->Ipv6IfIndex;
    t.DNSSuffix = a->DnsSuffix ? U(a->DnsSuffix) : std::u16string();
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      // IPv4 entries hold address and mask in one string joined by "="; IPv6 entries hold the
      // address alone.
      if (IsV4(u->Address))
        t.IPv4Address.push_back(AddressText(u->Address) + u"=" + PrefixLengthToMask(u->OnLinkPrefixLength));
      else
        t.IPv6Address.push_back(AddressText(u->Address));
    }
    AddByFamily(a->FirstGatewayAddress, t.Gateways_v4, t.Gateways_v6);
    AddByFamily(a->FirstDnsServerAddress, t.DNSServers_v4, t.DNSServers_v6);
    AddByFamily(a->FirstWinsServerAddress, t.PrimaryWINS_v4, t.PrimaryWINS_v6);
    if (a->Dhcpv4Server.lpSockaddr) t.DHCPServers_v4.push_back(AddressText(a->Dhcpv4Server));
    if (a->Dhcpv6Server.lpSockaddr) t.DHCPServers_v6.push_back(AddressText(a->Dhcpv6Server));
    // The adapter record has no administrative status, so it is looked up by index. The row is
    // zeroed because a non-zero LUID would be used instead of the index. A failed lookup gives 0.
    MIB_IF_ROW2 row{};
    row.InterfaceIndex = t.IntfIdx;
    t.AdminStatus = GetIfEntry2(&row) == NO_ERROR ? static_cast<uint8_t>(row.AdminStatus) : 0;
    adapters_.push_back(std::move(t));
  }
  // The interface of the route towards a public address.
  sockaddr_in dest{};
  dest.sin_family = AF_INET;
  InetPtonW(AF_INET, L"8.8.8.8", &dest.sin_addr);
  DWORD idx = 0;
  // This only consults the routing table and sends nothing to the address. Without a route the
  // call fails and best_ stays empty.
  if (GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&dest), &idx) == NO_ERROR) best_ = idx;
}

bool WinNetworkConfiguration::TrafficCounters(uint32_t intfIdx, uint64_t& received, uint64_t& sent) const {
  MIB_IF_ROW2 row{};
  row.InterfaceIndex = intfIdx;
  // On failure both output values are left untouched.
  if (GetIfEntry2(&row) != NO_ERROR) return false;
  received = row.InOctets;
  sent = row.OutOctets;
  return true;
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr UINT kChangeMessage = WM_APP + 61;
const wchar_t kNotifierClass[] = L"VantorelNetworkChangeNotifier";

// Runs on a system worker thread, so it does no more than post a message.
void CALLBACK OnIpChange(PVOID context, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE) {
  static_cast<WinNetworkChangeNotifier*>(context)->PostChange();
}
}  // namespace

intptr_t __stdcall WinNetworkChangeNotifier::WndProc(void* hwnd, unsigned msg, uintptr_t wp, intptr_t lp) {
  HWND h = static_cast<HWND>(hwnd);
  if (msg == kChangeMessage) {
    auto* self = reinterpret_cast<WinNetworkChangeNotifier*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    // Runs on the window's thread, once for each posted message; several changes in a row are not
    // merged.
    if (self && self->onChange_) self->onChange_();
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

WinNetworkChangeNotifier::WinNetworkChangeNotifier(std::function<void()> onChange) : onChange_(std::move(onChange)) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = reinterpret_cast<WNDPROC>(&WinNetworkChangeNotifier::WndProc);
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kNotifierClass;
  RegisterClassW(&wc);  // already registered by an earlier notifier is fine
  // A message-only window is never shown and gets no broadcasts. The creating thread must run a
  // message loop for the handler to be called.
  HWND h = CreateWindowExW(0, kNotifierClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  window_ = h;
  if (!h) return;
  // The window and its user data are ready before the registration, because a callback can come as
  // soon as that succeeds. FALSE asks for no initial notification.
  SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  HANDLE n = nullptr;
  if (NotifyIpInterfaceChange(AF_UNSPEC, &OnIpChange, this, FALSE, &n) == NO_ERROR) {
    registered_ = true;
    handle_ = n;  // Wine answers success with no handle (and never calls back)
  }
}

WinNetworkChangeNotifier::~WinNetworkChangeNotifier() {
  // CancelMibChangeNotify2 waits for a running callback, so none reaches a freed object.
  if (handle_) CancelMibChangeNotify2(static_cast<HANDLE>(handle_));
  // Destroyed only after the callbacks have stopped, since they post to it. Messages still queued
  // are dropped with the window, so none reaches the freed object. DestroyWindow works only on the
  // thread that created the window, so the notifier must be destroyed there.
  if (window_) DestroyWindow(static_cast<HWND>(window_));
}

void WinNetworkChangeNotifier::PostChange() {
  if (window_) PostMessageW(static_cast<HWND>(window_), kChangeMessage, 0, 0);
}

// ---------------------------------------------------------------------------------------------

ClipboardResult WinIntfClipboard::PutText(const std::u16string& text) { return vr::win::PutClipboardText(nullptr, text); }
void WinIntfClipboard::ShowPlain(const std::u16string& text) { vr::ui::ProgramMessageBox(nullptr, text, u"", MB_OK); }
void WinIntfClipboard::ShowInformation(const std::u16string& text) {
  vr::ui::ProgramMessageBox(nullptr, text, u"Vantorel", MB_OK | MB_ICONINFORMATION);
}

}  // namespace vr::options::win
