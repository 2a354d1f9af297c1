/*
 * Checks three things the Windows code rests on: system error texts, ANSI conversion there and
 * back, and a display that can hold a window.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/strings.hpp"
#include "platform/win/win_error.hpp"

using namespace vr;

TEST(WinPlatform, SystemErrorTextHasNoTrailingLineBreak) {
  std::u16string m = win::SystemErrorMessage(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.back(), u'\n');
  EXPECT_NE(m.back(), u'\r');
}

TEST(WinPlatform, AnsiCodePageRoundTrip) {
  // Holds under an ANSI code page that gives byte E9 a character of its own.
  const std::string ansi = "Caf\xE9";
  EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(ansi)), ansi);
}

TEST(WinPlatform, HarnessGivesADisplay) {
  // Windows need the harness's Xvfb: creating one proves the display is there.
  HWND h = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  DestroyWindow(h);
}
