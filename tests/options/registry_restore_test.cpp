/*
 * Feeds .reg text to PlanRestore and checks its two outcomes: a refusal of the whole file, with a
 * message and no bytes, or a plan whose bytes can be parsed again. The inputs are bodies that Ansi
 * completes with the header line. The last test parses both the input and the plan's bytes and
 * compares the two results entry by entry.
 */
#include <gtest/gtest.h>

#include "options/registry_restore.hpp"
#include "platform/strings.hpp"

using namespace vr;
using namespace vr::options;

namespace {

std::string Ansi(const std::string& body) { return "Windows Registry Editor Version 5.00\r\n" + body; }

}  // namespace

TEST(RegistryRestore, OnlyTheProgramsOwnKeyIsRestored) {
  // For a refused body, mentions is a fragment the message must contain; for an accepted one it is
  // not looked at. Vantorel64x is there because a plain comparison of the path's start would let
  // it through.
  struct Case {
    const char* what;
    std::string body;
    bool ok;
    const char* mentions;
  } cases[] = {
      {"own key and below", "\r\n[HKEY_CURRENT_USER\\Software\\Vantorel64]\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vantorel64\\Custom]\r\n\"A\"=\"1\"\r\n",
       true, ""},
      {"short root name, other case", "\r\n[HKCU\\software\\VANTOREL64\\Update]\r\n\"A\"=dword:00000001\r\n", true, ""},
      {"a deletion inside", "\r\n[-HKEY_CURRENT_USER\\Software\\Vantorel64\\SelfCert]\r\n", true, ""},
      {"another program's key", "\r\n[HKEY_CURRENT_USER\\Software\\Vantorel64\\Custom]\r\n\"A\"=\"1\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"x\"=\"evil.exe\"\r\n",
       false, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {"a longer name with the same start", "\r\n[HKEY_CURRENT_USER\\Software\\Vantorel64x]\r\n\"A\"=\"1\"\r\n", false,
       "Vantorel64x"},
      {"another root", "\r\n[HKEY_LOCAL_MACHINE\\Software\\Vantorel64]\r\n\"A\"=\"1\"\r\n", false, "HKEY_LOCAL_MACHINE"},
      {"deleting outside", "\r\n[-HKEY_CURRENT_USER\\Software]\r\n", false, "deletes"},
      {"the parent key", "\r\n[HKEY_CURRENT_USER\\Software]\r\n", false, "HKEY_CURRENT_USER\\Software,"},
      {"an empty part", "\r\n[HKEY_CURRENT_USER\\Software\\Vantorel64\\\\x]\r\n\"A\"=\"1\"\r\n", false, "refused"},
      {"a name the registry cannot hold", "\r\n[HKEY_CURRENT_USER\\Software\\Vantorel64]\r\n\"A\\0B\"=\"1\"\r\n", false,
       "line 4: a NUL character in a value name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RestorePlan plan = PlanRestore(Ansi(c.body), u"Vantorel");
    EXPECT_EQ(plan.ok, c.ok) << Utf16ToUtf8(plan.message);
    if (c.ok) {
      EXPECT_TRUE(plan.message.empty());
      // FF FE is the UTF-16 little-endian byte order mark: the plan's bytes are in that encoding
      // although the input was single-byte text.
      EXPECT_EQ(plan.bytes.substr(0, 2), "\xFF\xFE");
    } else {
      // A refusal leaves no bytes, so there is nothing a caller could import by mistake.
      EXPECT_TRUE(plan.bytes.empty());
      EXPECT_NE(Utf16ToUtf8(plan.message).find(c.mentions), std::string::npos) << Utf16ToUtf8(plan.message);
      EXPECT_NE(Utf16ToUtf8(plan.message).find("Nothing was restored"), std::string::npos);
    }
  }
}

TEST(RegistryRestore, NotABackupOrBrokenIsRefusedWhole) {
  EXPECT_FALSE(PlanRestore("hello", u"Vantorel").ok);
  // The key is allowed here; zz is not hexadecimal, and that one bad value refuses the file.
  RestorePlan broken = PlanRestore(Ansi("\r\n[HKEY_CURRENT_USER\\Software\\Vantorel64]\r\n\"A\"=dword:zz\r\n"), u"Vantorel");
  EXPECT_FALSE(broken.ok);
  EXPECT_NE(Utf16ToUtf8(broken.message).find("line 4"), std::string::npos) << Utf16ToUtf8(broken.message);
}

TEST(RegistryRestore, WhatIsImportedIsExactlyWhatWasChecked) {
  // The file handed on is written anew from the parsed file: reading it again gives the same
  // keys and values, deletions included.
  std::string body =
      "\r\n[HKEY_CURRENT_USER\\Software\\Vantorel64\\Custom]\r\n\"Name \\\"q\\\"\"=\"C:\\\\x\"\r\n"
      "\"Old\"=-\r\n@=dword:FFFFFFFF\r\n\"B\"=hex:01,02,\\\r\n  03\r\n\"LastC\\rt\"=hex:00\r\n\"\\n\\r\\n\"=-\r\n"
      "\r\n[-HKEY_CURRENT_USER\\Software\\Vantorel64\\Gone]\r\n";
  RestorePlan plan = PlanRestore(Ansi(body), u"Vantorel");
  ASSERT_TRUE(plan.ok) << Utf16ToUtf8(plan.message);
  // The input is parsed on its own as the yardstick. Its continued hex line, for example, has to
  // come out as the three bytes 01, 02, 03 on both sides.
  RegFile original = ParseRegFileBytes(Ansi(body));
  RegFile again = ParseRegFileBytes(plan.bytes);
  ASSERT_TRUE(again.ok());
  ASSERT_EQ(again.keys.size(), original.keys.size());
  for (size_t k = 0; k < again.keys.size(); ++k) {
    EXPECT_EQ(again.keys[k].path, original.keys[k].path);
    EXPECT_EQ(again.keys[k].remove, original.keys[k].remove);
    ASSERT_EQ(again.keys[k].values.size(), original.keys[k].values.size());
    for (size_t v = 0; v < again.keys[k].values.size(); ++v) {
      EXPECT_EQ(again.keys[k].values[v].name, original.keys[k].values[v].name);
      EXPECT_EQ(again.keys[k].values[v].remove, original.keys[k].values[v].remove);
      EXPECT_EQ(again.keys[k].values[v].value.type, original.keys[k].values[v].value.type);
      EXPECT_EQ(again.keys[k].values[v].value.data, original.keys[k].values[v].value.data);
    }
  }
}
