/*
 * Puts a text on the clipboard in a fixed order: allocate, lock, fill, unlock, open, empty, set,
 * close. The fallible calls come from the caller's table, and a failure gives back what was
 * acquired before Failed builds the result.
 */
#include "platform/win/clipboard_win.hpp"

#include <algorithm>

#include "platform/win/win_error.hpp"

namespace vr::win {

namespace {

ClipboardFailure Failed(ClipboardStep step, DWORD error) {
  return MakeClipboardFailure(step, error, error != 0 ? SystemErrorMessage(error) : std::u16string());
}

}  // namespace

ClipboardResult PutClipboardText(HWND owner, const std::u16string& text, const ClipboardCalls& calls) {
  // One extra unit holds the terminating zero that CF_UNICODETEXT needs: "abc" takes (3 + 1) * 2 =
  // 8 bytes.
  const SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
  SetLastError(0);
  HGLOBAL block = calls.alloc(GMEM_MOVEABLE, bytes);
  if (!block) return Failed(ClipboardStep::Alloc, GetLastError());
  void* place = calls.lock(block);
  if (!place) {
    // Read before GlobalFree, which could change the last error.
    const DWORD error = GetLastError();
    GlobalFree(block);
    return Failed(ClipboardStep::Lock, error);
  }
  std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<char16_t*>(place));
  GlobalUnlock(block);
  if (!calls.open(owner)) {
    const DWORD error = GetLastError();
    GlobalFree(block);
    return Failed(ClipboardStep::Open, error);
  }
  if (!calls.empty()) {
    const DWORD error = GetLastError();
    CloseClipboard();
    GlobalFree(block);
    return Failed(ClipboardStep::Empty, error);
  }
  if (!calls.set(CF_UNICODETEXT, block)) {
    const DWORD error = GetLastError();
    CloseClipboard();
    GlobalFree(block);  // still ours: the clipboard did not take it
    return Failed(ClipboardStep::Set, error);
  }
  // From here the block is the clipboard's.
  CloseClipboard();
  return std::nullopt;
}

}  // namespace vr::win
