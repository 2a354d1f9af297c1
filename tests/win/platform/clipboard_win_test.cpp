// The program's one clipboard writer against Wine's real clipboard: each step that can fail
// made to fail in turn (the failing call put in place of the system's), and the clipboard
// held open by another thread as a program that is using it does.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/clipboard.hpp"
#include "platform/strings.hpp"
#include "platform/win/clipboard_win.hpp"
#include "platform/win/win_error.hpp"
#include "win/support/clipboard.hpp"

using namespace vr;
using vr::testsupport::ClipboardHolder;
using vr::testsupport::ClipboardText;
using vr::testsupport::SetClipboardTo;

namespace {

// The block the writer made ready last, to see afterwards whether it was freed.
HGLOBAL lastBlock = nullptr;

struct Fail {
  static HGLOBAL WINAPI Alloc(UINT, SIZE_T) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  static HGLOBAL WINAPI RecordedAlloc(UINT flags, SIZE_T bytes) { return lastBlock = GlobalAlloc(flags, bytes); }
  static LPVOID WINAPI Lock(HGLOBAL) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  static BOOL WINAPI Open(HWND) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  static BOOL WINAPI Empty() {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  static HANDLE WINAPI Set(UINT, HANDLE) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
};

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// Whether a block handed out by GlobalAlloc is still allocated.
bool StillAllocated(HGLOBAL block) { return GlobalSize(block) != 0; }

class ClipboardWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateWindowExW(0, L"STATIC", L"writer", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override { DestroyWindow(owner); }
  HWND owner = nullptr;
};

}  // namespace

// Each step that fails is told with its text and the system's text of the error; the
// clipboard is closed again, the block freed unless the clipboard took it, and up to the
// emptying the clipboard keeps what it held. With every step working the text is there.
TEST_F(ClipboardWriter, EachFailedStepIsToldAndLeavesTheClipboardAsItWasUpToTheEmptying) {
  struct Case {
    const char* what;
    win::ClipboardCalls calls;
    std::optional<ClipboardStep> step;  // nothing: the copy happens
    const char16_t* message;
    DWORD error;
    const wchar_t* after;  // what the clipboard holds afterwards
  };
  win::ClipboardCalls ok, alloc, lock, open, empty, set;
  ok.alloc = alloc.alloc = lock.alloc = open.alloc = empty.alloc = set.alloc = &Fail::RecordedAlloc;
  alloc.alloc = &Fail::Alloc;
  lock.lock = &Fail::Lock;
  open.open = &Fail::Open;
  empty.empty = &Fail::Empty;
  set.set = &Fail::Set;
  const Case cases[] = {
      {"GlobalAlloc", alloc, ClipboardStep::Alloc, u"There is not enough memory for the text.", ERROR_NOT_ENOUGH_MEMORY,
       L"held before"},
      {"GlobalLock", lock, ClipboardStep::Lock, u"The memory for the text cannot be locked.", ERROR_INVALID_HANDLE,
       L"held before"},
      {"OpenClipboard", open, ClipboardStep::Open, u"The clipboard cannot be opened; another program may be using it.",
       ERROR_ACCESS_DENIED, L"held before"},
      {"EmptyClipboard", empty, ClipboardStep::Empty, u"The clipboard cannot be emptied.", ERROR_ACCESS_DENIED,
       L"held before"},
      {"SetClipboardData", set, ClipboardStep::Set, u"The clipboard did not take the text.", ERROR_NOT_ENOUGH_MEMORY,
       L""},
      {"every step works", ok, std::nullopt, nullptr, 0, L"copied \u00e9\u20ac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SetClipboardTo(L"held before"));
    lastBlock = nullptr;
    const ClipboardResult r = win::PutClipboardText(owner, u"copied \u00e9\u20ac", c.calls);
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr) << "the clipboard was left open";
    EXPECT_EQ(ClipboardText(), c.after);
    if (!c.step) {
      EXPECT_FALSE(r.has_value()) << U8(r->message);
      ASSERT_NE(lastBlock, nullptr);
      EXPECT_TRUE(StillAllocated(lastBlock)) << "the clipboard's block was freed";
      continue;
    }
    ASSERT_TRUE(r.has_value()) << "a failed step reported as a copy";
    EXPECT_EQ(r->step, *c.step);
    EXPECT_EQ(r->error, c.error);
    EXPECT_EQ(U8(r->message), U8(std::u16string(c.message) + u" " + win::SystemErrorMessage(c.error)));
    if (lastBlock) EXPECT_FALSE(StillAllocated(lastBlock)) << "a block the clipboard did not take was kept";
  }
}

// Another program has the clipboard open: the copy says so, and what the clipboard held
// is still there; once it is let go the copy goes through.
TEST_F(ClipboardWriter, AClipboardHeldByAnotherWindowIsToldAndKeepsItsText) {
  ASSERT_TRUE(SetClipboardTo(L"held before"));
  {
    ClipboardHolder holder;
    ASSERT_TRUE(holder.Held());
    const ClipboardResult r = win::PutClipboardText(owner, u"new text");
    ASSERT_TRUE(r.has_value()) << "a copy onto a held clipboard reported as done";
    EXPECT_EQ(r->step, ClipboardStep::Open);
    EXPECT_EQ(U8(r->message).rfind("The clipboard cannot be opened; another program may be using it.", 0), 0u)
        << U8(r->message);
  }
  EXPECT_EQ(ClipboardText(), L"held before");
  EXPECT_FALSE(win::PutClipboardText(nullptr, u"new text").has_value());
  EXPECT_EQ(ClipboardText(), L"new text");
}
