/*
 * Turns snapshots of the network adapters into the texts and rows that the options window shows,
 * and decides when those rows are out of date. Raw platform numbers first become small codes, and
 * the codes then index fixed text tables. BuildAdapterRows fills the list and leaves two blank
 * traffic cells, which UpdateTrafficCells fills later by row position. That is why
 * RowAlignedConfiguration puts a fresh snapshot into the order of the rows already shown. The
 * dialog model takes a snapshot of its own and finds its adapter through the program-wide selected
 * index.
 */
#include "options/network_info.hpp"

#include <cstdio>

#include "platform/strings.hpp"
#include "shell/name_value_lists.hpp"

namespace vr::options {

int SelectedAdapterIndex = 0;

namespace {

// A code past the end of its table gives an empty text, so an unknown value shows as a blank cell
// and the table is not read out of bounds.
std::u16string Coded(const std::vector<const char16_t*>& texts, uint8_t v) {
  return v < texts.size() ? std::u16string(texts[v]) : std::u16string();
}

std::u16string Dec(uint64_t v) { return Utf8ToUtf16(std::to_string(v)); }

}  // namespace

// The position of each text is the code that AdapterTypeFromIfType returns, so an entry may only
// be inserted or moved together with that switch.
std::u16string AdapterTypeText(uint8_t typ) {
  static const std::vector<const char16_t*> t = {
      u"Other", u"Ethernet", u"Token Ring", u"FDDI", u"PPP", u"Loopback", u"ATM", u"IEEE 802.11 wireless",
      u"Tunnel encapsulation", u"IEEE 1394 (Firewire) high performance serial bus", u"Mobile broadband for WiMax",
      u"Mobile broadband for GSM", u"Mobile broadband for CDMA"};
  return Coded(t, typ);
}

std::u16string OperStatusText(uint8_t s) {
  static const std::vector<const char16_t*> t = {u"Non Operational", u"Unreachable", u"Disconnected",
                                                 u"Connecting",      u"Connected",   u"Operational"};
  return Coded(t, s);
}

std::u16string AdminStatusText(uint8_t s) {
  static const std::vector<const char16_t*> t = {u"Unknown", u"Up", u"Down", u"Testing"};
  return Coded(t, s);
}

// The results are positions in the table of AdapterTypeText: interface type 71 gives 7, which
// reads "IEEE 802.11 wireless". A type without a case gives 0, "Other".
uint8_t AdapterTypeFromIfType(uint32_t t) {
  switch (t) {
    case 6: return 1;    // ethernetCsmacd
    case 9: return 2;    // iso88025TokenRing
    case 15: return 3;   // fddi
    case 23: return 4;   // ppp
    case 24: return 5;   // softwareLoopback
    case 37: return 6;   // atm
    case 71: return 7;   // ieee80211
    case 131: return 8;  // tunnel
    case 144: return 9;  // ieee1394
    case 237: return 10; // ieee80216WMAN
    case 243: return 11; // wwanPP (GSM)
    case 244: return 12; // wwanPP2 (CDMA)
    default: return 0;
  }
}

// The results index the table of OperStatusText, and UpdateTrafficCells also compares them with 3.
// Up gives 5, the one result here whose traffic is read; testing and dormant both read
// "Connecting".
uint8_t OperStatusFromIfOperStatus(uint32_t s) {
  switch (s) {
    case 1: return 5;  // up: operational
    case 2: return 2;  // down: disconnected
    case 3: return 3;  // testing
    case 5: return 3;  // dormant: waiting to connect
    case 7: return 1;  // lower layer down: unreachable
    default: return 0; // unknown, not present
  }
}

std::u16string PrefixLengthToMask(uint32_t len) {
  if (len > 32) len = 32;
  uint32_t m = len == 0 ? 0 : 0xFFFFFFFFu << (32 - len);
  return Dec(m >> 24) + u"." + Dec((m >> 16) & 255) + u"." + Dec((m >> 8) & 255) + u"." + Dec(m & 255);
}

std::u16string MacAddressText(const uint8_t* b, size_t n) {
  static const char16_t* hex = u"0123456789ABCDEF";
  std::u16string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += u'-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 15];
  }
  return out;
}

// The units are powers of 1024 and the largest that fits is taken: 1536 is at least 1024, so it
// becomes 1536 / 1024 = "1.50 KB", while 1023 stays "1023.00 B".
std::u16string ByteText(uint64_t x, char16_t sep) {
  char buf[64];
  const char* unit = "B";
  double v = static_cast<double>(x);
  if (x >= 1073741824ull) {
    v /= 1073741824.0;
    unit = "GB";
  } else if (x >= 1048576ull) {
    v /= 1048576.0;
    unit = "MB";
  } else if (x >= 1024ull) {
    v /= 1024.0;
    unit = "KB";
  }
  std::snprintf(buf, sizeof buf, "%1.2f %s", v, unit);
  std::u16string out = Utf8ToUtf16(buf);
  // snprintf writes the decimal point of the current C locale, so the dot is looked for before it
  // is replaced by the caller's separator.
  size_t dot = out.find(u'.');
  if (dot != std::u16string::npos) out[dot] = sep;
  return out;
}

std::u16string CommaText(const std::vector<std::u16string>& lines) {
  std::u16string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += u',';
    const auto& s = lines[i];
    // An entry without a blank, comma or quote goes in bare, and an empty entry adds nothing but
    // its comma. The entry a"b is written as "a""b".
    if (s.find_first_of(u" ,\"") == std::u16string::npos) {
      out += s;
      continue;
    }
    out += u'"';
    for (char16_t c : s) {
      if (c == u'"') out += u'"';
      out += c;
    }
    out += u'"';
  }
  return out;
}

// The first column shows the row's caption; the other eleven must stay in the order of the
// sub-items that BuildAdapterRows writes.
const std::vector<ListColumn>& AdapterListColumns() {
  static const std::vector<ListColumn> cols = {
      {u"Interface", 300, false}, {u"Download", 75, true},     {u"Upload", 75, true},
      {u"IPv4", 100, false},      {u"IPv6", 100, false},       {u"Mask", 100, false},
      {u"MAC Address", 120, false}, {u"Type", 150, false},     {u"Operational", 100, false},
      {u"Admin", 50, false},      {u"Speed [Mbps]", 80, true}, {u"MTU [B]", 50, true}};
  return cols;
}

std::vector<AdapterRow> BuildAdapterRows(const INetworkConfiguration& nc) {
  std::vector<AdapterRow> rows;
  auto best = nc.BestInterfaceIndex();
  int n = nc.AdapterCount();
  for (int i = 0; i < n; ++i) {
    TAdapter a = nc.Adapter(i);
    AdapterRow r;
    r.caption = a.Name;
    // The two empty texts hold the places of Download and Upload. UpdateTrafficCells writes to
    // positions 0 and 1 without checking the size, so they must exist from the start.
    r.subItems = {u"",
                  u"",
                  shell::JoinNames(a.IPv4Address),
                  CommaText(a.IPv6Address),
                  shell::JoinValues(a.IPv4Address),
                  a.MACAddress,
                  AdapterTypeText(a.Typ),
                  OperStatusText(a.OperStatus),
                  AdminStatusText(a.AdminStatus),
                  Dec(a.MaxSpeed / 1000000),
                  Dec(a.MTU)};
    // Without a route to the internet the optional is empty and no row is marked.
    r.bestRoute = best && *best == a.IntfIdx;
    rows.push_back(std::move(r));
  }
  return rows;
}

// Adapter i is written to row i with no check that they belong together, so the configuration
// passed in must list its adapters in row order. The loop ends at the shorter of the two.
void UpdateTrafficCells(const INetworkConfiguration& nc, std::vector<AdapterRow>& rows, char16_t sep) {
  int n = nc.AdapterCount();
  for (int i = 0; i < n && i < static_cast<int>(rows.size()); ++i) {
    TAdapter a = nc.Adapter(i);
    // Only codes 4 and 5, "Connected" and "Operational", go on. A skipped adapter keeps the texts
    // its cells already had, and so does one whose counters cannot be read.
    if (a.OperStatus <= 3) continue;
    uint64_t in = 0, out = 0;
    if (!nc.TrafficCounters(a.IntfIdx, in, out)) continue;
    // A count of zero shows as a blank cell, not as "0.00 B".
    rows[i].subItems[0] = in ? ByteText(in, sep) : std::u16string();
    rows[i].subItems[1] = out ? ByteText(out, sep) : std::u16string();
  }
}

// The IPv4 list serves two rows: its values are the masks and its names the addresses. The speed
// is divided as an integer, so 1,500,000 bits per second reads "1 Mbps".
std::vector<PropertyRow> BuildInterfaceRows(const TAdapter& a) {
  using shell::JoinNames;
  using shell::JoinValues;
  return {
      {u"Interface", a.Name},
      {u"Alias", a.Alias},
      {u"MAC Address", a.MACAddress},
      {u"MTU", Dec(a.MTU)},
      {u"Link speed", Dec(a.MaxSpeed / 1000000) + u" Mbps"},
      {u"Type", AdapterTypeText(a.Typ)},
      {u"DNS connection suffix", a.DNSSuffix},
      {u"DHCP Enabled", a.DHCPEnabled ? u"True" : u"False"},
      {u"IPv4 Mask", JoinValues(a.IPv4Address)},
      {u"IPv4 Adress", JoinNames(a.IPv4Address)},
      {u"IPv4 DHCP Servers", JoinNames(a.DHCPServers_v4)},
      {u"IPv4 Default Gateway", JoinNames(a.Gateways_v4)},
      {u"IPv4 DNS Servers", JoinNames(a.DNSServers_v4)},
      {u"IPv4 WINS Servers", JoinNames(a.PrimaryWINS_v4)},
      {u"IPv6", JoinNames(a.IPv6Address)},
      {u"IPv6 DHCP Servers", JoinNames(a.DHCPServers_v6)},
      {u"IPv6 Default Gateway", JoinNames(a.Gateways_v6)},
      {u"IPv6 DNS Servers", JoinNames(a.DNSServers_v6)},
      {u"IPv6 WINS Servers", JoinNames(a.PrimaryWINS_v6)},
      {u"Admin Status", AdminStatusText(a.AdminStatus)},
      {u"Oper Status", OperStatusText(a.OperStatus)},
  };
}

std::u16string InterfaceClipboardText(const std::vector<PropertyRow>& rows) {
  std::u16string out;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out += u"\n\r";
    out += rows[i].ClipboardLine();
  }
  return out;
}

void CopyInterfaceRows(IIntfClipboard& clip, const std::vector<PropertyRow>& rows) {
  if (auto failed = clip.PutText(InterfaceClipboardText(rows))) {
    clip.ShowPlain(failed->message);
    return;
  }
  clip.ShowInformation(u"All values are copied to the clipboard.");
}

bool TIntfDialogModel::Show(std::optional<int> selectedIndex) {
  if (!selectedIndex) return false;
  // The program-wide index follows the selection even when the dialog is already open and its rows
  // stay as they are. The next opening after Close builds rows from a new snapshot.
  SelectedAdapterIndex = *selectedIndex;
  if (visible_) return true;  // brought forward; keeps showing its adapter
  auto nc = make_();
  nc->RefreshData();
  rows_.clear();
  int i = SelectedAdapterIndex;
  // An index past the new snapshot (an adapter that went away) shows an empty dialog.
  if (i >= 0 && i < nc->AdapterCount()) rows_ = BuildInterfaceRows(nc->Adapter(i));
  visible_ = true;
  return true;
}

// Searches the fresh snapshot for the interface index remembered for this row. When it is gone,
// the empty record still carries that index, and its status of 0 makes UpdateTrafficCells pass
// over the row.
TAdapter RowAlignedConfiguration::Adapter(int index) const {
  TAdapter gone;
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return gone;
  const uint32_t wanted = rows_[static_cast<size_t>(index)];
  for (int i = 0; i < fresh_->AdapterCount(); ++i) {
    TAdapter a = fresh_->Adapter(i);
    if (a.IntfIdx == wanted) return a;
  }
  gone.IntfIdx = wanted;
  return gone;
}

// Gives the list that RowAlignedConfiguration takes as its row order, so it has to come from the
// same snapshot the rows were built from.
std::vector<uint32_t> InterfaceIndexes(const INetworkConfiguration& nc) {
  std::vector<uint32_t> out;
  for (int i = 0; i < nc.AdapterCount(); ++i) out.push_back(nc.Adapter(i).IntfIdx);
  return out;
}

// Compares the built rows, so a change in a field the list does not show, such as the alias or the
// DNS servers, does not count as a difference. The same adapters in another order do.
bool SameAdapterList(const INetworkConfiguration& a, const INetworkConfiguration& b) {
  if (a.AdapterCount() != b.AdapterCount() || a.BestInterfaceIndex() != b.BestInterfaceIndex()) return false;
  auto rows = [](const INetworkConfiguration& nc) {
    std::vector<AdapterRow> r = BuildAdapterRows(nc);
    for (auto& row : r) {
      if (row.subItems.size() >= 2) row.subItems[0].clear(), row.subItems[1].clear();
    }
    return r;
  };
  auto ra = rows(a), rb = rows(b);
  // The equal adapter counts checked at the top make it possible to index both row lists with one
  // counter.
  for (size_t i = 0; i < ra.size(); ++i)
    if (ra[i].caption != rb[i].caption || ra[i].subItems != rb[i].subItems || ra[i].bestRoute != rb[i].bestRoute)
      return false;
  return true;
}

}  // namespace vr::options
