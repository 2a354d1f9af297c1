/*
 * Each function here opens the clipboard with a bounded retry; the reader and writer close it
 * before returning, while the holder parks its own thread until an event releases it.
 */
#include "win/support/clipboard.hpp"

#include <cstring>

#include "win/support/waiting.hpp"

namespace vr::testsupport {

std::wstring ClipboardText() {
  if (!WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, 5000)) return L"(clipboard not opened)";
  std::wstring text;
  // Without Unicode text the result stays empty. The copy is made before unlocking because the
  // clipboard owns the block.
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
    if (auto* t = static_cast<const wchar_t*>(GlobalLock(h))) text = t, GlobalUnlock(h);
  CloseClipboard();
  return text;
}

bool SetClipboardTo(const std::wstring& text) {
  if (!WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, 5000)) return false;
  EmptyClipboard();
  // One extra character for the terminating zero: "abc" takes 4 * 2 = 8 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool set = false;
  if (block) {
    std::memcpy(GlobalLock(block), text.c_str(), bytes);
    GlobalUnlock(block);
    set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    // On success the system owns the block, so it is freed here only on failure.
    if (!set) GlobalFree(block);
  }
  CloseClipboard();
  return set;
}

ClipboardHolder::ClipboardHolder()
    : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), letGo_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  thread_ = std::thread([this] {
    HWND window = CreateWindowExW(0, L"STATIC", L"clipboard holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                  nullptr);
    bool opened = false;
    if (window) opened = WaitUntil([&] { return OpenClipboard(window) != FALSE; }, 5000);
    held_ = opened;
    // Signalled on failure too, or the constructor would wait forever; held_ is already written by
    // then.
    SetEvent(ready_);
    if (opened) {
      WaitForSingleObject(letGo_, INFINITE);
      CloseClipboard();
    }
    if (window) DestroyWindow(window);
  });
  WaitForSingleObject(ready_, INFINITE);
}

ClipboardHolder::~ClipboardHolder() {
  Release();
  CloseHandle(ready_);
  CloseHandle(letGo_);
}

void ClipboardHolder::Release() {
  SetEvent(letGo_);
  // After an earlier Release the thread is no longer joinable, so the destructor's call is
  // harmless.
  if (thread_.joinable()) thread_.join();
  held_ = false;
}

}  // namespace vr::testsupport
