/*
 * Keeps a wait count and a closed mark as properties of the root window, so waits begun from
 * different child windows add up in one place. WindowWait raises the count when made and lowers it
 * when destroyed.
 */
#include "platform/win/ui/window_waits.hpp"

namespace vr::ui {

namespace {

// Kept as properties of the top-level window, so that they go with it.
constexpr wchar_t kWaitsProperty[] = L"VrRunningWaits";
constexpr wchar_t kClosedProperty[] = L"VrWindowClosed";

HWND Root(HWND window) { return window ? GetAncestor(window, GA_ROOT) : nullptr; }

intptr_t Count(HWND root) { return root ? reinterpret_cast<intptr_t>(GetPropW(root, kWaitsProperty)) : 0; }

void SetCount(HWND root, intptr_t n) {
  // Zero removes the property, which Count reads back as 0.
  if (n > 0) SetPropW(root, kWaitsProperty, reinterpret_cast<HANDLE>(n));
  else RemovePropW(root, kWaitsProperty);
}

}  // namespace

WindowWait::WindowWait(HWND window) : root_(Root(window)) {
  if (root_) SetCount(root_, Count(root_) + 1);
}

WindowWait::~WindowWait() {
  // The window may have been destroyed during the wait, and its count with it.
  if (root_ && IsWindow(root_)) SetCount(root_, Count(root_) - 1);
}

int RunningWaits(HWND window) { return static_cast<int>(Count(Root(window))); }

void MarkWindowClosed(HWND window) {
  if (HWND root = Root(window)) SetPropW(root, kClosedProperty, reinterpret_cast<HANDLE>(1));
}

bool WindowClosed(HWND window) {
  HWND root = Root(window);
  return !root || !IsWindow(root) || GetPropW(root, kClosedProperty) != nullptr;
}

}  // namespace vr::ui
