/*
 * Checks that a window's position and size, stored in the registry under its title and class, read
 * back unchanged, and that an incomplete or unwritable key is reported instead of giving a
 * half-filled placement. The tests use an in-memory registry, spoiling single values or making the
 * key fail to open.
 */
#include <gtest/gtest.h>

#include "fakes/memory_registry.hpp"
#include "options/form_placement.hpp"

using namespace vr;
using namespace vr::options;

TEST(FormPlacement, WrittenPlacementReadsBackUnderTheTitleAndClass) {
  fakes::MemoryRegistry registry;
  TkvFormStorage storage(registry, u"Software\\Kelvora\\Task Scheduler");
  // The base path gains a closing backslash, to which KeyOf appends title and class.
  EXPECT_EQ(storage.BasePath(), u"Software\\Kelvora\\Task Scheduler\\");
  EXPECT_EQ(storage.KeyOf(u"Vantorel", u"TAboutDiag"), u"Software\\Kelvora\\Task Scheduler\\Vantorel\\TAboutDiag");
  EXPECT_FALSE(storage.ReadFormPlacement(u"Vantorel", u"TAboutDiag"));
  ASSERT_TRUE(storage.WriteFormPlacement(u"Vantorel", u"TAboutDiag", {-20, 30, 880, 470}));
  EXPECT_EQ(storage.ReadFormPlacement(u"Vantorel", u"TAboutDiag"), (FormPlacement{-20, 30, 880, 470}));
  EXPECT_FALSE(storage.ReadFormPlacement(u"Other", u"TAboutDiag"));
}

TEST(FormPlacement, APartlyWrittenKeyFallsBackToTheDefaults) {
  // Each of the four values missing in turn, or stored as text, gives no placement (and no
  // failure), so the window keeps its designed size.
  const char16_t* names[] = {u"Left", u"Top", u"Width", u"Height"};
  for (const char16_t* missing : names) {
    for (bool asText : {false, true}) {
      // A new registry for each of the eight rounds keeps one spoiled value from hiding another.
      fakes::MemoryRegistry registry;
      TkvFormStorage storage(registry, kFormStorageBasePath);
      ASSERT_TRUE(storage.WriteFormPlacement(u"Vantorel", u"TAboutDiag", {1, 2, 3, 4}));
      const std::u16string key = storage.KeyOf(u"Vantorel", u"TAboutDiag");
      if (asText) {
        shell::RegValue v;
        v.type = shell::RegType::String;
        // Even text that reads as a number is refused: the stored type decides.
        v.text = u"12";
        registry.Write(key, missing, v);
      } else {
        registry.Delete(key, missing);
      }
      EXPECT_FALSE(storage.ReadFormPlacement(u"Vantorel", u"TAboutDiag")) << (asText ? "text " : "missing ");
    }
  }
}

TEST(FormPlacement, AKeyThatCannotBeOpenedIsNotWritten) {
  fakes::MemoryRegistry registry;
  // The failure must come back as false, so the caller can tell that nothing was saved.
  registry.failOpen = true;
  TkvFormStorage storage(registry, kFormStorageBasePath);
  EXPECT_FALSE(storage.WriteFormPlacement(u"Vantorel", u"TAboutDiag", {1, 2, 3, 4}));
}
