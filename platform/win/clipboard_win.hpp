// The program's one clipboard text writer: every copy of the program goes through it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/clipboard.hpp"

namespace vr::win {

// The system calls of a copy that can fail (a test puts failing ones in their place).
struct ClipboardCalls {
  HGLOBAL(WINAPI* alloc)(UINT, SIZE_T) = &GlobalAlloc;
  LPVOID(WINAPI* lock)(HGLOBAL) = &GlobalLock;
  BOOL(WINAPI* open)(HWND) = &OpenClipboard;
  BOOL(WINAPI* empty)() = &EmptyClipboard;
  HANDLE(WINAPI* set)(UINT, HANDLE) = &SetClipboardData;
};

// Puts the text on the clipboard as Unicode text (CF_UNICODETEXT), `owner` its owner
// (nullptr: none). The text is made ready in a movable global block before the clipboard
// is opened and emptied, so a failure up to the emptying leaves the clipboard as it was.
// Each step is checked; the block is freed unless the clipboard took it; an opened
// clipboard is always closed. Nothing when the text is there, else the failed step with
// the user's text for it and the system's text of the error.
ClipboardResult PutClipboardText(HWND owner, const std::u16string& text, const ClipboardCalls& calls = ClipboardCalls());

}  // namespace vr::win
