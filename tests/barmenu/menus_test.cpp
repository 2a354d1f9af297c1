/*
 * Exercises menu items and popup menus without a screen: access keys, separator reduction, change
 * notices, command numbers, clicks and the popup call. Display captions and redundant-line flags
 * are computed by RethinkItems, so the tests on them build a menu, change it, call RethinkItems
 * and only then read the results. Notices and the dirty flag are checked straight after a setter
 * instead. The popup test replaces the real platform with a recording fake.
 */
#include <gtest/gtest.h>

#include <set>

#include "barmenu/menus.hpp"
#include "fakes/barmenu_fakes.hpp"

namespace vr {
namespace {

std::vector<std::u16string> Captions(std::initializer_list<const char16_t*> l) {
  return std::vector<std::u16string>(l.begin(), l.end());
}

// Each case is one menu level, and its captions compete for keys without regard to case. In the
// third case "Open log" takes O and "Options" takes P, so "Open" finds both used and gets E.
TEST(MenuAccelerators, AssignedPerLevel) {
  struct Case {
    std::vector<std::u16string> in;
    std::vector<std::u16string> out;
  } cases[] = {
      // Words' first letters first, then any free letter or digit.
      {Captions({u"Start", u"Stop", u"Restart"}), Captions({u"&Start", u"S&top", u"&Restart"})},
      {Captions({u"Open log", u"Options"}), Captions({u"&Open log", u"O&ptions"})},
      {Captions({u"Open log", u"Options", u"Open"}), Captions({u"&Open log", u"O&ptions", u"Op&en"})},
      // Explicit keys are kept; a later duplicate loses its key and gets a free one.
      {Captions({u"E&xit", u"Edit", u"E&xport"}), Captions({u"E&xit", u"&Edit", u"Ex&port"})},
      // Lines and empty captions are left alone; "&&" is a literal ampersand.
      {Captions({u"-", u"", u"R && D"}), Captions({u"-", u"", u"&R && D"})},
      {Captions({u"1 Apache", u"2 MariaDB"}), Captions({u"&1 Apache", u"&2 MariaDB"})},
      // Nothing free: the caption stays without a key.
      {Captions({u"A", u"A", u"..."}), Captions({u"&A", u"A", u"..."})},
      // Case does not matter for keys.
      {Captions({u"&abc", u"Abc"}), Captions({u"&abc", u"A&bc"})},
  };
  for (const auto& c : cases) EXPECT_EQ(AssignHotkeys(c.in), c.out);
  // The key comes back in upper case whatever the caption holds, and 0 means there is none.
  // Stripping removes the key mark but keeps a doubled ampersand doubled.
  EXPECT_EQ(GetHotkey(u"Fi&le"), u'L');
  EXPECT_EQ(GetHotkey(u"R && D"), 0);
  EXPECT_EQ(StripHotkey(u"&Open && close"), u"Open && close");
}

TEST(MenuAccelerators, MenuReviewSetsDisplayCaptionsNotCaptions) {
  TPopupMenu m;
  TMenuItem& start = m.Items().Add(u"Start");
  TMenuItem& stop = m.Items().Add(u"Stop");
  TMenuItem& hidden = m.Items().Add(u"Status");
  hidden.SetVisible(false);
  TMenuItem& sub = m.Items().Add(u"Services");
  TMenuItem& inner = sub.Add(u"Stop all");
  m.RethinkItems();
  EXPECT_EQ(start.Caption(), u"Start");
  EXPECT_EQ(start.DisplayCaption(), u"&Start");
  EXPECT_EQ(stop.DisplayCaption(), u"S&top");
  EXPECT_EQ(hidden.DisplayCaption(), u"Status");  // hidden items claim no key
  // S belongs to "Start" on this level, so the next free letter of "Services" is E.
  EXPECT_EQ(sub.DisplayCaption(), u"S&ervices");
  EXPECT_EQ(inner.DisplayCaption(), u"&Stop all");  // its own level

  start.SetCaption(u"Begin");
  EXPECT_EQ(start.DisplayCaption(), u"Begin");  // until the next review
  m.RethinkItems();
  EXPECT_EQ(start.DisplayCaption(), u"&Begin");

  // The flag on a submenu item governs the captions below it: "Stop all" loses the key it had from
  // the earlier review. The flag on the menu does the same for the top level.
  sub.SetAutoHotkeys(TMenuAutoFlag::maManual);
  m.RethinkItems();
  EXPECT_EQ(inner.DisplayCaption(), u"Stop all");
  m.SetAutoHotkeys(TMenuAutoFlag::maManual);
  m.RethinkItems();
  EXPECT_EQ(start.DisplayCaption(), u"Begin");
}

// A line stays only with a visible item before it and another after it, and of neighbouring lines
// the first stays. Hidden items count as absent: in "x-h-x" the two lines become neighbours, so
// the second goes, and in "x-h" the line is left at the end.
TEST(MenuLineReduction, RedundantSeparatorsAreLeftOut) {
  // '-' a line, 'x' an item, 'h' a hidden item; '!' marks the lines expected to go.
  struct Case {
    const char* layout;
    const char* redundant;
  } cases[] = {
      {"-x-x-", "!...!"},
      {"x--x", "..!."},
      {"x-h-x", "...!."},
      {"x-h", ".!."},
      {"--", "!!"},
      {"x-x", "..."},
      {"h-x", ".!."},
  };
  for (const auto& c : cases) {
    TPopupMenu m;
    std::vector<TMenuItem*> items;
    for (const char* p = c.layout; *p; ++p) {
      TMenuItem& it = m.Items().Add(*p == '-' ? u"-" : u"Item");
      if (*p == 'h') it.SetVisible(false);
      items.push_back(&it);
    }
    m.RethinkItems();
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(items[i]->LineRedundant(), c.redundant[i] == '!') << c.layout << " at " << i;

    // Switching reduction off must also clear the flags that the review above has set.
    m.SetAutoLineReduction(TMenuAutoFlag::maManual);
    m.RethinkItems();
    for (auto* it : items) EXPECT_FALSE(it->LineRedundant()) << c.layout;
  }
}

TEST(MenuItems, ChangesReachTheMenu) {
  TPopupMenu m;
  std::vector<std::pair<TMenuItem*, bool>> seen;
  m.OnChange = [&](TMenu&, TMenuItem* source, bool rebuild) { seen.push_back({source, rebuild}); };
  TMenuItem& a = m.Items().Add(u"A");
  TMenuItem& sub = a.Add(u"B");
  // Adding reports the new item itself as the source, even when it goes into a submenu.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, &a);
  EXPECT_EQ(seen[1].first, &sub);
  seen.clear();
  sub.SetEnabled(false);
  sub.SetEnabled(false);  // no change, no notice
  sub.SetCaption(u"C");
  ASSERT_EQ(seen.size(), 2u);
  // Enabling changes an item in place, while a new caption asks for a rebuild.
  EXPECT_FALSE(seen[0].second);
  EXPECT_TRUE(seen[1].second);
  seen.clear();
  a.Delete(0);
  ASSERT_EQ(seen.size(), 1u);
  // After a deletion the source is the parent that lost the item.
  EXPECT_EQ(seen[0].first, &a);
  EXPECT_EQ(a.Count(), 0);

  // An item cannot hang in two places or inside itself.
  auto loose = std::make_unique<TMenuItem>();
  // Ownership moves into the menu on the next line, so the plain pointer is kept to reach the item
  // afterwards.
  TMenuItem* raw = loose.get();
  m.Items().Add(std::move(loose));
  EXPECT_THROW(raw->Insert(0, std::unique_ptr<TMenuItem>(nullptr)), EInvalidOperation);
  // The item has no children at this point, so index 5 lies past the end.
  EXPECT_THROW(a.Insert(5, std::make_unique<TMenuItem>()), EInvalidOperation);
  auto detached = m.Items().Remove(*raw);
  EXPECT_EQ(detached->Parent(), nullptr);
  EXPECT_EQ(detached->GetParentMenu(), nullptr);
}

TEST(MenuItems, CommandNumbersAreUniqueAndFoundAgain) {
  TPopupMenu m;
  std::set<uint16_t> seen;
  for (int i = 0; i < 50; ++i) {
    TMenuItem& it = m.Items().Add(u"x");
    EXPECT_TRUE(seen.insert(it.Command()).second);
    EXPECT_NE(it.Command(), 0);
  }
  TMenuItem& deep = m.Items().Items(3).Add(u"deep");
  EXPECT_EQ(m.FindItem(deep.Command()), &deep);
  EXPECT_EQ(m.FindItem(0), nullptr);
  // Numbers of freed items come back into use; the range never runs out.
  for (int round = 0; round < 3; ++round) {
    // The menu is destroyed at the end of each round. Three rounds need 90000 numbers, more than
    // 16 bits can hold, so this works only if destroyed items give theirs back.
    TPopupMenu big;
    for (int i = 0; i < 30000; ++i) big.Items().Add(u"y");
  }
}

TEST(MenuItems, AnyChangeMakesThePlatformMenuStale) {
  TPopupMenu m;
  TMenuItem& a = m.Items().Add(u"A");
  // Building the menu may already have marked it, so the flag is cleared before each change under
  // test.
  m.ClearDirty();
  a.SetEnabled(false);
  EXPECT_TRUE(m.Dirty());
  m.ClearDirty();
  a.SetChecked(true);
  EXPECT_TRUE(m.Dirty());
  m.ClearDirty();
  a.SetTag(5);  // not shown anywhere
  EXPECT_FALSE(m.Dirty());
}

TEST(MenuItems, ClickTogglesAutoCheck) {
  TMenuItem it;
  int clicks = 0;
  it.OnClick = [&](TMenuItem&) { ++clicks; };
  it.Click();
  EXPECT_FALSE(it.Checked());
  // The first click left the mark alone; only with this flag does a click toggle it, and the
  // handler runs either way.
  it.SetAutoCheck(true);
  it.Click();
  EXPECT_TRUE(it.Checked());
  EXPECT_EQ(clicks, 2);
}

TEST(MenuItems, ShortCutText) {
  struct Case {
    TShortCut sc;
    const char16_t* text;
  } cases[] = {
      {ShortCut('S', scCtrl), u"Ctrl+S"},
      {ShortCut(0x74, scShift), u"Shift+F5"},
      {ShortCut(0x2E, scCtrl | scAlt), u"Ctrl+Alt+Del"},
      {ShortCut('E', scWin), u"Win+E"},
      {ShortCut('1', 0), u"1"},
      {0, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortCutToText(c.sc), c.text);
}

TEST(PopupMenu, PopupGoesThroughThePlatform) {
  // Declared before the menu, so it outlives the menu that holds a pointer to it.
  fakes::FakeMenuPlatform platform;
  TPopupMenu m;
  m.SetPlatform(&platform);
  int popups = 0;
  m.OnPopup = [&](TPopupMenu&) { ++popups; };
  m.Popup(10, 20);
  EXPECT_EQ(popups, 1);
  ASSERT_EQ(platform.popups.size(), 1u);
  EXPECT_EQ(platform.popups[0], (TPoint{10, 20}));
  EXPECT_EQ(m.PopupPoint(), (TPoint{10, 20}));
  m.UpdateItems();
  EXPECT_EQ(platform.rebuilds, 1);
}

}  // namespace
}  // namespace vr
