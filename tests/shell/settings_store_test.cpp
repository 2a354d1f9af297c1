/*
 * Runs the settings store over an in-memory registry and a fake data protection, and checks both
 * the raw registry values and what the store reads back. The default writers fill in only what is
 * missing, the resets overwrite, and loading copies the look into global Custom... variables.
 * Those globals outlive a test, so a test must load or preset them before it relies on their
 * content. A load needs its values present, so the defaults are written before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "fakes/memory_registry.hpp"
#include "shell/settings_store.hpp"

using namespace vr;
using namespace vr::shell;

namespace {

// Each test gets a new fixture and so an empty registry. The store works on reg and prot
// themselves, not on copies, so setting failOpen or fail later changes how it behaves. Both must
// be declared before store, which is built from them.
struct Store : ::testing::Test {
  fakes::MemoryRegistry reg;
  fakes::FakeProtection prot;
  SettingsStore store{reg, prot, u"Vantorel"};
  std::u16string custom = u"Software\\Vantorel64\\Custom";
  std::u16string selfCert = u"Software\\Vantorel64\\SelfCert";
  std::u16string update = u"Software\\Vantorel64\\Update";

  // The value must exist, since the result of Read is dereferenced unchecked. To test that a value
  // is absent, call reg.Read directly.
  RegValue Get(const std::u16string& key, std::u16string_view name) { return *reg.Read(key, name); }
};

}  // namespace

TEST_F(Store, FirstStartWritesEveryDefaultAndNothingElse) {
  store.WriteCustomDefaults();
  store.WriteSelfCertDefaults();
  // The exact totals catch a default that is added or lost without being named in the table below.
  // A deliberate change to the set of defaults has to change these numbers too.
  EXPECT_EQ(reg.Count(custom), 110u);
  EXPECT_EQ(reg.Count(selfCert), 32u);
  EXPECT_EQ(reg.Count(update), 0u);
  EXPECT_FALSE(reg.Read(custom, u"QuietMode"));
  EXPECT_FALSE(reg.Read(custom, u"LastCheck"));

  // The type decides which of text and number is compared; the other is only a filler.
  struct Case { std::u16string_view name; RegType type; std::u16string_view text; uint32_t number; };
  // A colour is kept twice, as text and as a number under a Read... name, and each has its own
  // default. $00D7911C equals 14127388, the number of ReadColorStart, but $00ECD0AE equals
  // 15519918 while ReadColorEndLeft starts as 14968347. Neither can be derived from the other.
  const Case cases[] = {
      {u"HColorStart", RegType::String, u"$00D7911C", 0},
      {u"ReadColorStart", RegType::DWord, u"", 14127388},
      {u"HColorEndLeft", RegType::String, u"$00ECD0AE", 0},
      {u"ReadColorEndLeft", RegType::DWord, u"", 14968347},
      {u"ReadGradientSeparatorEnd", RegType::DWord, u"", 16711680},
      {u"StyleLineSeparatorLeft", RegType::DWord, u"", 2},
      {u"StyleMenuItems", RegType::DWord, u"", 2},
      {u"LeftBarVisible", RegType::DWord, u"", 0},
      {u"RightBarVisible", RegType::DWord, u"", 1},
      {u"RightCaptionBarText", RegType::String, u"Vantorel Right Bar", 0},
      {u"ReadRightColorBarEnd", RegType::DWord, u"", 15519918},
      {u"ReadSpinEditRightBarWidth", RegType::DWord, u"", 32},
      {u"LeftSeparatorFontSize", RegType::DWord, u"", 8},
      {u"SchedulerStartOnOff", RegType::String, u"False", 0},
      {u"ReadSpinEditNbDays", RegType::DWord, u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    RegValue v = Get(custom, c.name);
    EXPECT_EQ(v.type, c.type);
    if (c.type == RegType::String) EXPECT_EQ(v.text, c.text);
    else EXPECT_EQ(v.number, c.number);
  }
  // In this section the days of validity and the check marks are kept as text, while sizes and
  // item indexes are numbers.
  EXPECT_EQ(Get(selfCert, u"CertValidity_Text").text, u"366");
  EXPECT_EQ(Get(selfCert, u"CertSignDigestType_ItemIndex").number, 2u);
  EXPECT_EQ(Get(selfCert, u"Width").number, 879u);
  EXPECT_EQ(Get(selfCert, u"CertOutFmtSep_Checked").text, u"False");
}

TEST_F(Store, ExistingValuesAreNeverTouchedByTheDefaultWriters) {
  store.WriteString(u"Custom", u"HColorStart", u"$00112233");
  store.WriteString(u"Custom", u"ReadColorStart", u"");  // malformed: wrong type, stays
  // What counts is whether a value exists, not its type, so the wrongly typed one stays as it is.
  // A later load of the look throws on such a value.
  store.WriteCustomDefaults();
  EXPECT_EQ(Get(custom, u"HColorStart").text, u"$00112233");
  EXPECT_EQ(Get(custom, u"ReadColorStart").type, RegType::String);
}

TEST_F(Store, ResetsOverwriteWithTheirOwnValues) {
  store.WriteCustomDefaults();
  store.WriteString(u"Custom", u"HColorStart", u"$00112233");
  store.WriteString(u"Custom", u"RightCaptionBarText", u"mine");
  // The two resets overlap but differ: this one sets RightColorBarStart to $00EEEEEE,
  // WriteDefaultBarSettings sets it to $00D7911C. Whichever runs last decides, so the order of the
  // calls matters.
  store.WriteDefaultCustomColors();
  EXPECT_EQ(Get(custom, u"HColorStart").text, u"$00D7911C");
  EXPECT_EQ(Get(custom, u"RightColorBarStart").text, u"$00EEEEEE");
  EXPECT_EQ(Get(custom, u"ReadRightColorBarEnd").number, 15658734u);
  EXPECT_EQ(Get(custom, u"ReadLeftColorBarEnd").number, 14968347u);
  EXPECT_EQ(Get(custom, u"RightCaptionBarText").text, u"mine");  // not a colour
  // Unlike the colour reset, this one also puts back the bar's caption text.
  store.WriteDefaultBarSettings();
  EXPECT_EQ(Get(custom, u"RightColorBarStart").text, u"$00D7911C");
  EXPECT_EQ(Get(custom, u"ReadLeftColorBarEnd").number, 15519918u);
  EXPECT_EQ(Get(custom, u"RightCaptionBarText").text, u"Vantorel Right Bar");
}

TEST_F(Store, LoadCustomSettingsFillsTheLookVariables) {
  store.WriteCustomDefaults();
  store.WriteInteger(u"Custom", u"ReadSpinEditLeftBarWidth", 48);
  store.LoadCustomSettings();
  EXPECT_EQ(CustomHColorStart, u"$00D7911C");
  EXPECT_EQ(CustomReadSpinEditLeftBarWidth, 48);
  EXPECT_TRUE(CustomRightBarVisible);
  EXPECT_FALSE(CustomLeftBarVisible);
  EXPECT_EQ(CustomRightFontName, u"Tahoma");
  // Loading has no fallback for a missing value: it throws. That is why the default writers have
  // to run first.
  reg.Delete(custom, u"StyleMenuItems");
  EXPECT_THROW(store.LoadCustomSettings(), ERegistryException);
}

// A side-bar width the menus cannot draw is refused when the look is read, by both
// readers, with a message naming the value; widths from 0 to 2000 pixels are taken.
TEST_F(Store, BarWidthsTheMenusCannotDrawAreRefusedWhenRead) {
  struct Case {
    const char16_t* name;
    uint32_t value;  // as the registry keeps it
    const char16_t* message;  // empty: taken
  };
  // The registry holds unsigned numbers, but the width is judged as a signed one: 0xFFFFFFFF
  // becomes -1 and is refused by the lower limit, and 0x7FFFFFFF stays 2147483647 and is refused
  // by the upper. The rows 2000 and 2001 stand on either side of that limit.
  const Case cases[] = {
      {u"ReadSpinEditRightBarWidth", 0, u""},
      {u"ReadSpinEditLeftBarWidth", 2000, u""},
      {u"ReadSpinEditLeftBarWidth", 2001, u"Invalid value 2001 for 'ReadSpinEditLeftBarWidth': 0 to 2000 pixels"},
      {u"ReadSpinEditRightBarWidth", 0x7FFFFFFF,
       u"Invalid value 2147483647 for 'ReadSpinEditRightBarWidth': 0 to 2000 pixels"},
      {u"ReadSpinEditRightBarWidth", 0xFFFFFFFF, u"Invalid value -1 for 'ReadSpinEditRightBarWidth': 0 to 2000 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name) + " " + std::to_string(c.value));
    for (bool onePass : {false, true}) {
      fakes::MemoryRegistry r;
      SettingsStore s{r, prot, u"Vantorel"};
      // With every default in place, the width written next is the only value that can make the
      // load throw.
      s.WriteCustomDefaults();
      RegValue v;
      v.type = RegType::DWord;
      v.number = c.value;
      r.Write(custom, c.name, v);
      std::u16string error;
      try {
        if (onePass) s.WriteDefaultsAndLoadLook();
        else s.LoadCustomSettings();
      } catch (const ERegistryException& e) {
        error = e.Message();
      }
      EXPECT_EQ(error, c.message) << (onePass ? "load" : "LoadCustomSettings");
      // The global is checked only for accepted widths. After a refusal it says nothing about this
      // row, as earlier rows may have set it.
      if (error.empty()) {
        // The name is wrapped in a string so that its characters are compared, not two pointers.
        EXPECT_EQ(std::u16string(c.name) == u"ReadSpinEditLeftBarWidth" ? CustomReadSpinEditLeftBarWidth
                                                                         : CustomReadSpinEditRightBarWidth,
                  int32_t(c.value));
      }
    }
  }
}

// A configuration load writes the look and certificate defaults and loads the look in one
// pass that reads each value once: the registry, the look variables and the error end as
// the three steps one after another leave them.
TEST(StoreLoad, OnePassEndsAsTheThreeSteps) {
  struct Case {
    const char* name;
    // Prepares the registry before either pass. It is run once on each of the two stores, so both
    // start from the same content.
    std::function<void(SettingsStore&)> before;
    bool throws;
  };
  const Case cases[] = {
      {"fresh registry", [](SettingsStore&) {}, false},
      {"the user's own values",
       [](SettingsStore& s) {
         s.WriteString(u"Custom", u"HColorStart", u"$00112233");
         s.WriteInteger(u"Custom", u"ReadColorStart", 0x332211);
         s.WriteInteger(u"Custom", u"ReadColorEndLeft", 0x445566);
         s.WriteInteger(u"Custom", u"ReadSpinEditLeftBarWidth", 48);
         s.WriteBool(u"Custom", u"LeftBarVisible", true);
         s.WriteString(u"SelfCert", u"CertValidity_Text", u"30");
       },
       false},
      {"an integer kept as text", [](SettingsStore& s) { s.WriteString(u"Custom", u"StyleMenuItems", u"2"); }, true},
      {"a text kept as a number", [](SettingsStore& s) { s.WriteInteger(u"Custom", u"RightFontName", 7); }, true},
  };
  // A snapshot of some look variables, taken after the first pass because the second writes to the
  // same globals. The defaulted comparison covers each member.
  struct Look {
    std::u16string hColorStart, rightFontName;
    int32_t readColorStart, leftBarWidth, styleMenuItems;
    bool leftBarVisible;
    bool operator==(const Look&) const = default;
  };
  auto look = [] {
    return Look{CustomHColorStart, CustomRightFontName, CustomReadColorStart, CustomReadSpinEditLeftBarWidth,
                CustomStyleMenuItems, CustomLeftBarVisible};
  };
  // Flattens a registry into maps that can be compared. A DWord 48 becomes its type paired with
  // the text "/48/", so a value with equal content but another type still counts as a difference.
  auto values = [](const fakes::MemoryRegistry& r) {
    std::map<std::u16string, std::map<std::u16string, std::pair<int, std::u16string>>> out;
    for (const auto& [key, names] : r.keys)
      for (const auto& [name, v] : names)
        out[key][name] = {int(v.type), v.text + u"/" + Utf8ToUtf16(std::to_string(v.number)) + u"/" +
                                           std::u16string(v.bytes.begin(), v.bytes.end())};
    return out;
  };
  // The integer twins of the colours' texts: those the look does not read itself are loaded
  // with their texts, so each ends as its registry holds it.
  struct Twin {
    std::u16string name;
    int32_t* value;
  };
// Builds one Twin from a colour pair and ignores the text name t. For an i of ReadColorStart it
// gives the name u"ReadColorStart" and the address of CustomReadColorStart, so a pair added to
// VR_COLOUR_PAIRS is tested without a change here.
#define VR_TWIN(t, i) Twin{u"" #i, &Custom##i},
  const Twin twins[] = {VR_COLOUR_PAIRS(VR_TWIN)};
#undef VR_TWIN
  // Puts a marker into every twin before a pass. Without it the second pass could succeed on
  // numbers the first one left in the globals.
  auto forgetTwins = [&] {
    for (const Twin& t : twins) *t.value = -7;
  };
  // ASSERT_TRUE leaves only this lambda, not the test, so the remaining comparisons of the row
  // still run.
  auto expectTwinsAsStored = [&](fakes::MemoryRegistry& r, SettingsStore& s, const char* pass) {
    for (const Twin& t : twins) {
      const auto v = r.Read(s.KeyPath(u"Custom"), t.name);
      ASSERT_TRUE(v && v->type == RegType::DWord) << Utf16ToUtf8(t.name);
      EXPECT_EQ(*t.value, int32_t(v->number)) << pass << " " << Utf16ToUtf8(t.name);
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two registries keep the passes apart: in a shared one the second pass would find the
    // defaults already written by the first.
    fakes::MemoryRegistry stepsReg, onceReg;
    fakes::FakeProtection prot;
    SettingsStore steps{stepsReg, prot, u"Vantorel"}, once{onceReg, prot, u"Vantorel"};
    c.before(steps);
    c.before(once);
    CustomHColorStart = CustomRightFontName = u"unset";
    forgetTwins();
    bool stepsThrew = false, onceThrew = false;
    try {
      steps.WriteCustomDefaults();
      steps.WriteSelfCertDefaults();
      steps.LoadCustomSettings();
    } catch (const ERegistryException&) {
      stepsThrew = true;
    }
    const Look stepsLook = look();
    // Skipped after a throw, because a load that stopped midway need not have reached every twin.
    if (!stepsThrew) expectTwinsAsStored(stepsReg, steps, "steps");
    CustomHColorStart = CustomRightFontName = u"unset";
    forgetTwins();
    try {
      once.WriteDefaultsAndLoadLook();
    } catch (const ERegistryException&) {
      onceThrew = true;
    }
    if (!onceThrew) expectTwinsAsStored(onceReg, once, "one pass");
    EXPECT_EQ(stepsThrew, c.throws);
    EXPECT_EQ(onceThrew, stepsThrew);
    // Compared even when both passes threw: the one pass must leave these variables just as the
    // steps do, including those that had not been loaded yet.
    EXPECT_TRUE(look() == stepsLook);
    // In the three steps all defaults are written before the load can throw. The one pass must
    // therefore also have written every default when it reports a wrongly typed value.
    EXPECT_EQ(values(onceReg), values(stepsReg));
  }
}

TEST_F(Store, SwitchesAreExactlyTrue) {
  EXPECT_FALSE(store.IsQuietMode());
  store.SetQuietMode(true);
  EXPECT_TRUE(store.IsQuietMode());
  store.WriteString(u"Custom", u"QuietMode", u"true");
  EXPECT_FALSE(store.IsQuietMode());
  // Switching quiet mode off deletes the value instead of writing "False", so the registry ends as
  // it was before the first switch.
  store.SetQuietMode(false);
  EXPECT_FALSE(reg.Read(custom, u"QuietMode"));
  store.SetCheckUpdate(true);
  EXPECT_TRUE(store.IsCheckUpdate());
  EXPECT_EQ(Get(update, u"CheckUpdate").text, u"True");
  // The stored text is still "True", but a key that cannot be opened reads as off.
  reg.failOpen = true;
  EXPECT_FALSE(store.IsCheckUpdate());
  store.WriteCustomDefaults();  // does nothing, raises nothing
}

TEST_F(Store, PassPhrasesAreStoredProtected) {
  store.WriteSelfCertDefaults();
  RegValue v = Get(selfCert, u"PrivKeyPassword_Text");
  ASSERT_EQ(v.type, RegType::Binary);
  std::string raw(v.bytes.begin(), v.bytes.end());
  // Looks for the start of the pass phrase as it would stand in UTF-16 bytes, a zero after each
  // letter. The length 5 is needed because a plain literal would end at its first zero.
  EXPECT_EQ(raw.find(std::string("q\0u\0i", 5)), std::string::npos);
  EXPECT_EQ(store.ReadSelfCertText(u"PrivKeyPassword_Text"), u"quirtanv");
  EXPECT_EQ(store.ReadSelfCertText(u"CAPkeyPw_Text"), u"");
  store.WriteSelfCertText(u"CAPkeyPw_Text", u"s3cret");
  EXPECT_EQ(Get(selfCert, u"CAPkeyPw_Text").type, RegType::Binary);
  EXPECT_EQ(store.ReadSelfCertText(u"CAPkeyPw_Text"), u"s3cret");
  // A pass phrase left in the clear by an older version is read and then kept protected.
  reg.Write(selfCert, u"CAPkeyPw_Text", RegValue{RegType::String, u"old", 0, {}});
  // This read also writes: the clear text is returned and the stored value is replaced by a
  // protected, binary one.
  EXPECT_EQ(store.ReadSelfCertText(u"CAPkeyPw_Text"), u"old");
  EXPECT_EQ(Get(selfCert, u"CAPkeyPw_Text").type, RegType::Binary);
  // Without data protection nothing is written in the clear.
  prot.fail = true;
  store.WriteSelfCertText(u"PrivKeyPassword_Text", u"new");
  // Protection has to work again before the read below, which must unprotect the earlier value.
  // Getting that one back shows that the failed write left it untouched.
  prot.fail = false;
  EXPECT_EQ(store.ReadSelfCertText(u"PrivKeyPassword_Text"), u"quirtanv");
}

TEST(StoreHelpers, ExeBaseNameAndColorText) {
  EXPECT_EQ(GetExeBaseName(u"C:\\Harbex\\Vantorel.exe"), u"Vantorel");
  EXPECT_EQ(GetExeBaseName(u"C:\\Harbex\\my.tray.exe"), u"my.tray");
  EXPECT_EQ(GetExeBaseName(u"C:\\dir.x\\noext"), u"noext");
  fakes::MemoryRegistry reg;
  fakes::FakeProtection prot;
  EXPECT_EQ(SettingsStore(reg, prot, u"my.tray").KeyPath(u"Custom"), u"Software\\my.tray64\\Custom");
  // The text always has eight digits, so 0x0000FF is padded with zeros to $000000FF.
  EXPECT_EQ(ColorToHexText(0x0000FF), u"$000000FF");
  EXPECT_EQ(ColorToHexText(0x00D7911C), u"$00D7911C");
  // Stands in for the lookup of system colours and knows one value only. It must receive the whole
  // number, high byte included: given just 0x0F it would return 0, and the text would be
  // $00000000.
  auto sys = [](int32_t c) -> uint32_t { return c == static_cast<int32_t>(0xFF00000F) ? 0x00F0F0F0u : 0u; };
  EXPECT_EQ(ColorToHexText(static_cast<int32_t>(0xFF00000F), sys), u"$00F0F0F0");
}

TEST_F(Store, HostsAreSettings) {
  EXPECT_EQ(store.UpdateHost(), kDefaultUpdateHost);
  EXPECT_EQ(store.UpdatePort(), 80);
  // Written straight to the registry after the store was built and already asked once. The new
  // host is still returned, so the store reads it on each call and keeps no copy.
  reg.Write(update, u"UpdateHost", RegValue{RegType::String, u"127.0.0.1", 0, {}});
  reg.Write(update, u"UpdatePort", RegValue{RegType::DWord, u"", 8123, {}});
  EXPECT_EQ(store.UpdateHost(), u"127.0.0.1");
  EXPECT_EQ(store.UpdatePort(), 8123);
  EXPECT_EQ(store.ExternalIpPort(), 443);
}

// The start-up check (HTTP) and "Verify Updates" (HTTPS) have a port each: setting one leaves
// the other at its default.
TEST(StorePorts, TheTwoUpdatePortsAreSeparate) {
  // The number 8123 marks the port that was set, so each row shows it in one column at most and
  // the default in the other. The nullptr row writes nothing and expects both defaults.
  struct Case {
    const char16_t* name;  // the value set, none for nullptr
    uint16_t http, https;
  } cases[] = {{nullptr, 80, 443}, {u"UpdatePort", 8123, 443}, {u"UpdateHttpsPort", 80, 8123}};
  for (const Case& c : cases) {
    fakes::MemoryRegistry reg;
    fakes::FakeProtection prot;
    SettingsStore store(reg, prot, u"Vantorel");
    if (c.name) reg.Write(store.KeyPath(u"Update"), c.name, RegValue{RegType::DWord, u"", 8123, {}});
    EXPECT_EQ(store.UpdatePort(), c.http) << (c.name ? Utf16ToUtf8(c.name) : "none");
    EXPECT_EQ(store.UpdateHttpsPort(), c.https) << (c.name ? Utf16ToUtf8(c.name) : "none");
  }
}
