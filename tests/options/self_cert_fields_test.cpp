/*
 * Checks how the self-signed certificate window's fields travel to and from the SelfCert section
 * of a settings store, and which addresses are offered as its web IP. Each fixture test writes to
 * the store, by closing a filled form or by setting single values, and then loads a form and
 * compares. The same in-memory registry lies under both directions, so a value that is not stored
 * or not read back shows up as a difference. The address list is tested apart, from a table of
 * fake network adapters.
 */
#include <gtest/gtest.h>

#include "fakes/fake_network.hpp"
#include "fakes/memory_registry.hpp"
#include "options/options_form.hpp"
#include "options/self_cert_fields.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;

namespace {

// The store is built from the registry and the protection, so it has to be declared after them:
// members are initialised in the order of declaration.
struct SelfCertFields : ::testing::Test {
  fakes::MemoryRegistry registry;
  fakes::FakeProtection protection;
  shell::SettingsStore store{registry, protection, u"Vantorel"};

  // Gives each field a value that can be told from what a fresh window shows, for example
  // SignDigest 4 where the default is 2, so a lost or reset field cannot pass unnoticed.
  static certs::TSelfSignedForm Filled() {
    certs::TSelfSignedForm f;
    f.CommonName = u"www.example.org";
    f.PrivKeyPassword = u"key secret";
    f.CAPkeyPw = u"ca secret";
    f.CACertFile = u"C:\\certs\\ca.crt";
    f.CAPkeyFile = u"C:\\certs\\ca.key";
    f.Address = u"1 Main Street";
    f.ContactEmail = u"admin@example.org";
    f.Country = u"FR";
    f.Locality = u"Lyon";
    f.Organization = u"Example, Inc.";
    f.OrganizationalUnit = u"Web";
    f.State = u"Rhone";
    f.Validity = u"730";
    f.OAuthWebIP = u"192.168.1.20";
    f.SerNumType = 1;
    f.SignDigest = 4;
    f.PrivKeyCipher = 3;
    f.PrivKeyType = 2;
    f.SanRows[0].Name = u"www.example.org";
    // A name of two characters, which the stored list leaves out.
    f.SanRows[1].Name = u"ab";
    f.SanRows[2].Name = u"mail example";
    return f;
  }
};

}  // namespace

TEST_F(SelfCertFields, ClosingKeepsTheFieldsButNotThePassPhrasesAndShowingStartsAFreshCertificate) {
  // These go in before the close, so that an overwrite by "ca secret" or "key secret" would be
  // seen below.
  store.WriteSelfCertText(u"CAPkeyPw_Text", u"stored ca phrase");
  store.WriteSelfCertText(u"PrivKeyPassword_Text", u"stored key phrase");
  StoreSelfCertFields(registry, store, Filled());

  // Three rows give two entries: "ab" is dropped, and the name with a blank in it is put in
  // quotes.
  EXPECT_EQ(store.ReadString(u"SelfCert", u"CertSANGrid"), u"www.example.org,\"mail example\"");
  EXPECT_EQ(store.ReadString(u"SelfCert", u"CertCommonName_Text"), u"www.example.org");
  EXPECT_EQ(store.ReadString(u"SelfCert", u"OAuthWebIP_Text"), u"192.168.1.20");
  EXPECT_EQ(store.ReadInteger(u"SelfCert", u"CertSignDigestType_ItemIndex"), 4);
  // The pass phrases typed into the window are not stored: the store keeps its own.
  EXPECT_EQ(store.ReadSelfCertText(u"CAPkeyPw_Text"), u"stored ca phrase");
  EXPECT_EQ(store.ReadSelfCertText(u"PrivKeyPassword_Text"), u"stored key phrase");

  certs::TSelfSignedForm shown;
  LoadSelfCertFields(registry, store, shown);
  // Built anew, so the expectations do not depend on the form that was stored.
  const certs::TSelfSignedForm kept = Filled();
  // Kept from the last window.
  EXPECT_EQ(shown.CAPkeyFile, kept.CAPkeyFile);
  EXPECT_EQ(shown.Address, kept.Address);
  EXPECT_EQ(shown.ContactEmail, kept.ContactEmail);
  EXPECT_EQ(shown.Country, kept.Country);
  EXPECT_EQ(shown.Locality, kept.Locality);
  EXPECT_EQ(shown.Organization, kept.Organization);
  EXPECT_EQ(shown.OrganizationalUnit, kept.OrganizationalUnit);
  EXPECT_EQ(shown.State, kept.State);
  EXPECT_EQ(shown.Validity, kept.Validity);
  EXPECT_EQ(shown.SerNumType, 1);
  EXPECT_EQ(shown.SignDigest, 4);
  EXPECT_EQ(shown.PrivKeyCipher, 3);
  EXPECT_EQ(shown.PrivKeyType, 2);
  // What every window starts with.
  EXPECT_EQ(shown.CommonName, u"");
  EXPECT_EQ(shown.PrivKeyPassword, u"");
  EXPECT_EQ(shown.CAPkeyPw, u"");
  // The CA certificate's path starts empty although the path of its key, checked above, is kept.
  EXPECT_EQ(shown.CACertFile, u"");
  EXPECT_EQ(shown.OAuthWebIP, u"127.0.0.1");
  EXPECT_EQ(shown.LabelOwnCA, kOwnCALabelAtShow);
  // The stored names themselves do not come back into the rows.
  for (const auto& row : shown.SanRows) EXPECT_EQ(row.Name, u"");
}

// The grid has a row for each stored name and ten more, so a list longer than the grid's
// first rows can still be entered and kept.
TEST_F(SelfCertFields, TheGridGetsARowPerStoredNameAndTenMore) {
  // The comma inside quotes does not separate, so the third list has 3 entries and gets 3 + 10 =
  // 13 rows. The empty list counts as 0 entries, not as one empty name.
  const struct {
    const char16_t* stored;
    size_t rows;
  } cases[] = {
      {u"", 10},
      {u"www.example.org", 11},
      {u"a.example,b.example,\"c, example\"", 13},
      {u"n1.example,n2.example,n3.example,n4.example,n5.example,n6.example,n7.example,n8.example,n9.example,"
       u"n10.example,n11.example,n12.example",
       22},
  };
  for (const auto& c : cases) {
    store.WriteString(u"SelfCert", u"CertSANGrid", c.stored);
    certs::TSelfSignedForm shown;
    LoadSelfCertFields(registry, store, shown);
    EXPECT_EQ(shown.SanRows.size(), c.rows) << Utf16ToUtf8(c.stored);
    for (const auto& row : shown.SanRows) EXPECT_EQ(row.Name, u"");
  }
  // Twelve names typed into the grid are all kept by the next close.
  certs::TSelfSignedForm typed;
  // The store still holds the twelve names of the last case, so this form has 22 rows and the
  // indices 0 to 11 below are in range.
  LoadSelfCertFields(registry, store, typed);
  // The names run from hosta.example to hostl.example, all different.
  for (size_t i = 0; i < 12; ++i) typed.SanRows[i].Name = u"host" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".example";
  StoreSelfCertFields(registry, store, typed);
  EXPECT_EQ(CertSanGridEntryCount(store.ReadString(u"SelfCert", u"CertSANGrid")), 12);
  // A key that cannot be opened leaves the grid's rows as they are.
  registry.failOpen = true;
  certs::TSelfSignedForm unread;
  LoadSelfCertFields(registry, store, unread);
  // Compared with a newly constructed form, because the load must not resize the grid when nothing
  // could be read.
  EXPECT_EQ(unread.SanRows.size(), certs::TSelfSignedForm{}.SanRows.size());
}

TEST_F(SelfCertFields, AMistypedOrMissingValueKeepsTheFieldAndAKeyThatCannotBeOpenedChangesNothingStored) {
  store.WriteString(u"SelfCert", u"CertCountry_Text", u"DE");
  // Text where a number is expected, and on the next line a number where text is expected.
  store.WriteString(u"SelfCert", u"PrivKeyType_ItemIndex", u"not a number");
  store.WriteInteger(u"SelfCert", u"CertState_Text", 7);
  certs::TSelfSignedForm shown;
  // Set before the load, so that a field left alone can be told from one reset to a default.
  shown.PrivKeyType = 3;
  shown.State = u"Rhone";
  LoadSelfCertFields(registry, store, shown);
  EXPECT_EQ(shown.Country, u"DE");
  EXPECT_EQ(shown.PrivKeyType, 3);
  EXPECT_EQ(shown.State, u"Rhone");
  EXPECT_EQ(shown.SignDigest, 2);  // missing: the window's own default

  registry.failOpen = true;
  // Filled() has the country FR while the store has DE, so a write that got through would show at
  // the end.
  certs::TSelfSignedForm closed = Filled();
  StoreSelfCertFields(registry, store, closed);
  certs::TSelfSignedForm unopened = Filled();
  LoadSelfCertFields(registry, store, unopened);
  EXPECT_EQ(unopened.Country, u"FR");        // nothing read
  EXPECT_EQ(unopened.CommonName, u"");       // still a fresh certificate
  // The key has to open again before the stored country can be read.
  registry.failOpen = false;
  EXPECT_EQ(store.ReadString(u"SelfCert", u"CertCountry_Text"), u"DE");  // nothing written
}

namespace {

// The IPv4 entries are written as address=mask, the IPv6 entries as the address alone.
TAdapter WithAddresses(std::vector<std::u16string> v4, std::vector<std::u16string> v6) {
  TAdapter a;
  a.IPv4Address = std::move(v4);
  a.IPv6Address = std::move(v6);
  return a;
}

}  // namespace

TEST(SelfCertWebIp, LoopbackOnTopThenEachAdaptersIPv4ThenEachAdaptersIPv6NothingMerged) {
  struct Case {
    const char* name;
    std::vector<TAdapter> adapters;
    std::vector<std::u16string> listed;
  };
  const Case cases[] = {
      {"none", {}, {u"127.0.0.1"}},
      {"loopback listed again in its place",
       {WithAddresses({u"127.0.0.1=255.0.0.0"}, {u"::1"}), WithAddresses({u"192.168.1.20=255.255.255.0"}, {u"fe80::1"})},
       {u"127.0.0.1", u"127.0.0.1", u"192.168.1.20", u"::1", u"fe80::1"}},
      {"0.0.0.0 left out, no IPv4 an empty entry, no IPv6 nothing",
       {WithAddresses({u"0.0.0.0=0.0.0.0"}, {u"fe80::9"}), WithAddresses({}, {u"2001:db8::5", u"fe80::2"}),
        WithAddresses({u"10.0.0.2=255.0.0.0", u"10.0.0.3=255.0.0.0"}, {})},
       {u"127.0.0.1", u"", u"10.0.0.2,10.0.0.3", u"fe80::9", u"2001:db8::5,fe80::2"}},
      {"the same address on two adapters twice",
       {WithAddresses({u"10.1.1.1=255.0.0.0"}, {}), WithAddresses({u"10.1.1.1=255.0.0.0"}, {})},
       {u"127.0.0.1", u"10.1.1.1", u"10.1.1.1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakeNetwork network;
    network.adapters = c.adapters;
    EXPECT_EQ(WebIpAddresses(network), c.listed);
  }
}
