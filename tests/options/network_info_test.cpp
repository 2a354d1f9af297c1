/*
 * Checks how adapter data becomes the text of the network list and of the interface dialog, using
 * a fake network in place of the system's. Ethernet() supplies one fully filled adapter, which the
 * tests copy and alter. List rows are built first and their traffic cells filled by a second call,
 * matched through the interface index. The dialog takes a fresh snapshot when it is shown, so
 * several tests deal with adapters that moved, appeared or vanished between the list's snapshot
 * and the dialog's.
 */
#include "options/network_info.hpp"

#include <gtest/gtest.h>

#include <map>

#include "fakes/fake_network.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;

namespace {

using vr::fakes::FakeNetwork;

// IntfIdx 4 ties this adapter to the best route and to the counters in the tests below, so a copy
// that is meant to be another adapter needs its own index.
TAdapter Ethernet() {
  TAdapter a;
  a.Name = u"Intel(R) Ethernet";
  a.Alias = u"Ethernet 2";
  a.MACAddress = u"00-11-22-33-44-55";
  a.MaxSpeed = 1000000000;
  a.MTU = 1500;
  a.Typ = 1;
  a.AdminStatus = 1;
  a.OperStatus = 5;
  a.DHCPEnabled = true;
  // Each entry is "address=mask". The list and the dialog split it at the equals sign and show the
  // two halves in separate cells.
  a.IPv4Address = {u"192.168.1.10=255.255.255.0", u"10.0.0.2=255.0.0.0"};
  a.IPv6Address = {u"fe80::1%4", u"2001:db8::5"};
  a.Gateways_v4 = {u"192.168.1.1"};
  a.DNSServers_v4 = {u"192.168.1.1", u"8.8.8.8"};
  a.DNSSuffix = u"lan";
  a.IntfIdx = 4;
  return a;
}

}  // namespace

// Codes beyond the last known one give an empty text, not an error: type 12 is the last with a
// name, and 13 is blank.
TEST(NetworkTexts, CodedFieldsAndByteTexts) {
  EXPECT_EQ(AdapterTypeText(0), u"Other");
  EXPECT_EQ(AdapterTypeText(7), u"IEEE 802.11 wireless");
  EXPECT_EQ(AdapterTypeText(12), u"Mobile broadband for CDMA");
  EXPECT_EQ(AdapterTypeText(13), u"");
  EXPECT_EQ(OperStatusText(5), u"Operational");
  EXPECT_EQ(OperStatusText(6), u"");
  EXPECT_EQ(AdminStatusText(3), u"Testing");
  EXPECT_EQ(AdminStatusText(200), u"");
  // The unit is chosen before rounding: 1048575 is still below 1048576, so it is divided by 1024
  // and its 1023.999 prints as 1024.00 KB. GB is the largest unit, so 5 * 2^40 bytes show as
  // 5120.00 GB.
  struct Case {
    uint64_t n;
    const char16_t* text;
  } cases[] = {{0, u"0.00 B"},           {1023, u"1023.00 B"},      {1024, u"1.00 KB"},
               {1536, u"1.50 KB"},       {1048575, u"1024.00 KB"},  {1048576, u"1.00 MB"},
               {1073741823, u"1024.00 MB"}, {1073741824, u"1.00 GB"}, {5497558138880ull, u"5120.00 GB"}};
  for (const auto& c : cases) EXPECT_EQ(ByteText(c.n), c.text) << c.n;
  EXPECT_EQ(ByteText(1536, u','), u"1,50 KB");
  // The numbers passed in are Windows interface types, a different numbering from the adapter type
  // codes above. A type without its own mapping, such as 53, falls back to Other.
  EXPECT_EQ(AdapterTypeText(AdapterTypeFromIfType(6)), u"Ethernet");
  EXPECT_EQ(AdapterTypeText(AdapterTypeFromIfType(24)), u"Loopback");
  EXPECT_EQ(AdapterTypeText(AdapterTypeFromIfType(244)), u"Mobile broadband for CDMA");
  EXPECT_EQ(AdapterTypeText(AdapterTypeFromIfType(53)), u"Other");
  EXPECT_EQ(OperStatusText(OperStatusFromIfOperStatus(1)), u"Operational");
  EXPECT_EQ(OperStatusText(OperStatusFromIfOperStatus(2)), u"Disconnected");
  EXPECT_EQ(PrefixLengthToMask(24), u"255.255.255.0");
  EXPECT_EQ(PrefixLengthToMask(0), u"0.0.0.0");
  // Lengths above 32 are cut to the full mask.
  EXPECT_EQ(PrefixLengthToMask(33), u"255.255.255.255");
  // Nine bits fill the first octet and set the top bit of the second, hence 255.128.0.0.
  EXPECT_EQ(PrefixLengthToMask(9), u"255.128.0.0");
  const uint8_t mac[] = {0, 0x1a, 0xff, 3};
  EXPECT_EQ(MacAddressText(mac, 4), u"00-1A-FF-03");
  // An item with a space, comma or quote is put in quotes, and a quote inside it is doubled. The
  // empty last item adds nothing but its comma.
  EXPECT_EQ(CommaText({u"a", u"b c", u"d,e", u"f\"g", u""}), u"a,\"b c\",\"d,e\",\"f\"\"g\",");
}

TEST(NetworkList, RowsColumnsBestRouteAndTraffic) {
  FakeNetwork nc;
  TAdapter down = Ethernet();
  down.Name = u"Wi-Fi";
  down.Typ = 7;
  down.OperStatus = 2;
  down.IntfIdx = 9;
  // A copy of Ethernet() keeps OperStatus 5, so this adapter counts as connected; its cells stay
  // blank only because both of its counters are zero.
  TAdapter idle = Ethernet();
  idle.Name = u"Loopback";
  idle.IntfIdx = 1;
  nc.adapters = {Ethernet(), down, idle};
  nc.best = 4;
  nc.counters = {{4, {1536, 1073741824}}, {9, {5000, 6000}}, {1, {0, 0}}};
  auto rows = BuildAdapterRows(nc);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].caption, u"Intel(R) Ethernet");
  // The first two cells belong to the traffic figures and stay empty until UpdateTrafficCells
  // runs. Speed is shown in millions of bits per second, so 1000000000 becomes 1000.
  EXPECT_EQ(rows[0].subItems,
            (std::vector<std::u16string>{u"", u"", u"192.168.1.10,10.0.0.2", u"fe80::1%4,2001:db8::5",
                                         u"255.255.255.0,255.0.0.0", u"00-11-22-33-44-55", u"Ethernet", u"Operational",
                                         u"Up", u"1000", u"1500"}));
  EXPECT_TRUE(rows[0].bestRoute);
  EXPECT_FALSE(rows[1].bestRoute);
  // The caption fills the first column, so there is one more heading than there are subitems.
  EXPECT_EQ(AdapterListColumns().size(), rows[0].subItems.size() + 1);

  UpdateTrafficCells(nc, rows, u',');
  EXPECT_EQ(rows[0].subItems[0], u"1,50 KB");
  EXPECT_EQ(rows[0].subItems[1], u"1,00 GB");
  EXPECT_EQ(rows[1].subItems[0], u"");  // disconnected: no counters shown
  EXPECT_EQ(rows[2].subItems[0], u"");  // connected, nothing moved yet
  EXPECT_EQ(rows[2].subItems[1], u"");

  nc.best.reset();
  for (const auto& r : BuildAdapterRows(nc)) EXPECT_FALSE(r.bestRoute);
}

TEST(NetworkDialog, TwentyOneRowsAndClipboardText) {
  auto rows = BuildInterfaceRows(Ethernet());
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(rows[4].property, u"Link speed");
  EXPECT_EQ(rows[4].value, u"1000 Mbps");
  EXPECT_EQ(rows[7].value, u"True");
  EXPECT_EQ(rows[8].value, u"255.255.255.0,255.0.0.0");
  EXPECT_EQ(rows[9].property, u"IPv4 Adress");
  EXPECT_EQ(rows[12].value, u"192.168.1.1,8.8.8.8");
  EXPECT_EQ(rows[20].value, u"Operational");
  std::u16string text = InterfaceClipboardText(rows);
  // The heading and first value take 29 characters and the line feed is the 30th, so the carriage
  // return sits at index 30. The separator is "\n\r", in that order.
  EXPECT_EQ(text.substr(0, 30), u"Interface : Intel(R) Ethernet\n");
  EXPECT_EQ(text[30], u'\r');
  size_t seps = 0;
  // Stepping by two moves past the whole separator. Twenty of them lie between 21 rows, with none
  // after the last.
  for (size_t p = text.find(u"\n\r"); p != std::u16string::npos; p = text.find(u"\n\r", p + 2)) ++seps;
  EXPECT_EQ(seps, 20u);
  EXPECT_EQ(text.find(u"\r\n"), std::u16string::npos);
  EXPECT_EQ(text.substr(text.size() - 25), u"Oper Status : Operational");
}

namespace {
class FakeClip : public IIntfClipboard {
 public:
  ClipboardResult answer;  // nothing: the copy happens
  std::vector<std::u16string> puts;
  std::u16string plain, info;
  ClipboardResult PutText(const std::u16string& t) override {
    puts.push_back(t);
    return answer;
  }
  void ShowPlain(const std::u16string& t) override { plain = t; }
  void ShowInformation(const std::u16string& t) override { info = t; }
};
}  // namespace

// The success text only after a copy that happened; each failed step is shown plainly with
// its text and the system's.
TEST(NetworkDialog, CopyReportsEachFailureAndSaysDoneOnlyWhenCopied) {
  auto rows = BuildInterfaceRows(Ethernet());
  FakeClip ok;
  CopyInterfaceRows(ok, rows);
  EXPECT_EQ(ok.puts, std::vector<std::u16string>{InterfaceClipboardText(rows)});
  EXPECT_EQ(ok.info, u"All values are copied to the clipboard.");
  EXPECT_EQ(ok.plain, u"");

  // Each clipboard step fails in turn. The message must join the step's own text, a space and the
  // system's text, and the success message must stay unset.
  for (ClipboardStep step : {ClipboardStep::Alloc, ClipboardStep::Lock, ClipboardStep::Open, ClipboardStep::Empty,
                             ClipboardStep::Set}) {
    FakeClip failing;
    failing.answer = MakeClipboardFailure(step, 5, u"Access is denied.");
    CopyInterfaceRows(failing, rows);
    SCOPED_TRACE(Utf16ToUtf8(ClipboardStepText(step)));
    EXPECT_EQ(failing.puts.size(), 1u);
    EXPECT_EQ(failing.plain, ClipboardStepText(step) + u" Access is denied.");
    EXPECT_EQ(failing.info, u"");
  }
}

TEST(NetworkDialog, SnapshotPerShowingAndSecondAdapterWhileOpen) {
  int made = 0;
  std::vector<TAdapter> current = {Ethernet()};
  // Runs once for each showing that really opens the dialog, which is what the made counter
  // proves. It reads current at that moment, so later changes to the vector reach only the next
  // showing.
  TIntfDialogModel dlg([&] {
    ++made;
    auto nc = std::make_unique<FakeNetwork>();
    nc->adapters = current;
    return nc;
  });
  EXPECT_FALSE(dlg.Show(std::nullopt));  // no row selected: nothing happens
  EXPECT_FALSE(dlg.Visible());
  EXPECT_TRUE(dlg.Show(0));
  EXPECT_EQ(dlg.Rows()[0].value, u"Intel(R) Ethernet");
  TAdapter other = Ethernet();
  other.Name = u"Second";
  current.push_back(other);
  // Show on an open dialog returns true but neither takes a snapshot nor changes the rows, even
  // though another row is asked for.
  EXPECT_TRUE(dlg.Show(1));  // brought forward only
  EXPECT_EQ(dlg.Rows()[0].value, u"Intel(R) Ethernet");
  EXPECT_EQ(made, 1);
  dlg.Close();
  EXPECT_TRUE(dlg.Show(1));
  EXPECT_EQ(dlg.Rows()[0].value, u"Second");
  EXPECT_EQ(made, 2);
  dlg.Close();
  current.clear();  // the adapter went away before the dialog was shown again
  // Row 1 no longer exists in the new snapshot: the dialog still opens, with no rows.
  EXPECT_TRUE(dlg.Show(1));
  EXPECT_TRUE(dlg.Rows().empty());
}

TEST(NetworkDialog, TheDialogFindsTheListsAdapterByInterfaceIndex) {
  // The list was built from an older snapshot: Ethernet (4) then Wi-Fi (9). The fresh snapshot
  // lists them the other way round and a new adapter first; row 1 must still show Wi-Fi.
  TAdapter wifi = Ethernet();
  wifi.Name = u"Wi-Fi";
  wifi.IntfIdx = 9;
  TAdapter vpn = Ethernet();
  vpn.Name = u"VPN";
  vpn.IntfIdx = 12;
  auto fresh = std::make_unique<FakeNetwork>();
  fresh->adapters = {vpn, wifi, Ethernet()};
  // Taken before the move; it stays usable because aligned then owns the same object.
  FakeNetwork* freshView = fresh.get();
  // The second argument holds the interface indexes of the list's rows in row order. Adapter(i)
  // looks up the i-th index in the fresh snapshot, so the VPN adapter, which is not in the list,
  // is left out and the count stays 3.
  RowAlignedConfiguration aligned(std::move(fresh), {4, 9, 30});
  aligned.RefreshData();
  EXPECT_EQ(freshView->refreshes, 1);
  ASSERT_EQ(aligned.AdapterCount(), 3);
  EXPECT_EQ(aligned.Adapter(0).Name, u"Intel(R) Ethernet");
  EXPECT_EQ(aligned.Adapter(1).Name, u"Wi-Fi");
  EXPECT_EQ(aligned.Adapter(2).Name, u"");  // gone since the list was built
  // A vanished adapter keeps its row with only the index filled in, so the rows after it would not
  // shift.
  EXPECT_EQ(aligned.Adapter(2).IntfIdx, 30u);

  FakeNetwork list;
  list.adapters = {Ethernet(), wifi};
  std::vector<std::unique_ptr<INetworkConfiguration>> made;
  TIntfDialogModel model([&] {
    auto f = std::make_unique<FakeNetwork>();
    f->adapters = {vpn, wifi, Ethernet()};
    return std::make_unique<RowAlignedConfiguration>(std::move(f), InterfaceIndexes(list));
  });
  ASSERT_TRUE(model.Show(1));
  EXPECT_EQ(model.Rows()[0].value, u"Wi-Fi");
}

TEST(NetworkPoll, SnapshotsCompareByWhatTheListShows) {
  FakeNetwork a, b;
  a.adapters = b.adapters = {Ethernet()};
  a.counters[4] = {1, 2};
  b.counters[4] = {900, 900};  // traffic alone is no change
  EXPECT_TRUE(SameAdapterList(a, b));
  b.adapters[0].OperStatus = 2;
  EXPECT_FALSE(SameAdapterList(a, b));
  b.adapters = a.adapters;
  b.adapters[0].IPv4Address.push_back(u"172.16.0.1=255.255.0.0");
  EXPECT_FALSE(SameAdapterList(a, b));
  b.adapters = a.adapters;
  b.best = 4;
  EXPECT_FALSE(SameAdapterList(a, b));
  b.best.reset();
  // The other fields were made equal again above, so the number of adapters is the only difference
  // left.
  b.adapters.push_back(Ethernet());
  EXPECT_FALSE(SameAdapterList(a, b));
}
