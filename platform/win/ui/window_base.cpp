/*
 * Gives windows and dialogs access to the text and fonts of their controls, and turns handler
 * failures into an error box. SetControlFont records each control with its FontSpec, and ApplyDpi
 * walks that record to send the fonts again at a new DPI. A failure caught by Guarded passes
 * through ReportCurrentException to the virtual OnError. Separately, EnableKeyboardNavigation
 * marks a window, and PreTranslateMessage looks for that mark on the root window of a key message.
 */
#include "platform/win/ui/window_base.hpp"

#include <algorithm>
#include <exception>

#include "platform/exceptions.hpp"
#include "platform/strings.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/wstr.hpp"

namespace vr::ui {

namespace {
constexpr wchar_t kNavigationProp[] = L"VrUiKeyboardNavigation";
}

int WindowBase::Scale(int designPixels) const { return ui::Scale(designPixels, dpi_); }

void WindowBase::SetItemText(int id, std::u16string_view text) {
  SetDlgItemTextW(hwnd_, id, vr::win::W(text).c_str());
}

std::u16string WindowBase::ItemText(int id) const {
  HWND item = Item(id);
  const int n = item ? GetWindowTextLengthW(item) : 0;
  // The extra character holds the null that GetWindowTextW writes; its result leaves the null out
  // and trims the string, so "abc" takes 4 and ends at 3.
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  if (item) t.resize(static_cast<size_t>(GetWindowTextW(item, t.data(), n + 1)));
  else t.clear();
  return vr::win::U(t);
}

void WindowBase::EnableItem(int id, bool enabled) { EnableWindow(Item(id), enabled); }
void WindowBase::ShowItem(int id, bool visible) { ShowWindow(Item(id), visible ? SW_SHOW : SW_HIDE); }

void WindowBase::SetTitle(std::u16string_view text) { SetWindowTextW(hwnd_, vr::win::W(text).c_str()); }

std::u16string WindowBase::Title() const {
  const int n = GetWindowTextLengthW(hwnd_);
  std::wstring t(static_cast<size_t>(n) + 1, L'\0');
  t.resize(static_cast<size_t>(GetWindowTextW(hwnd_, t.data(), n + 1)));
  return vr::win::U(t);
}

void WindowBase::SetControlFont(HWND control, const FontSpec& spec) {
  if (!control) return;
  // A control given a font again keeps one entry with the newest spec, so ApplyDpi does not bring
  // back an older font.
  auto it = std::find_if(fonts_.begin(), fonts_.end(), [control](const auto& f) { return f.first == control; });
  if (it == fonts_.end()) fonts_.emplace_back(control, spec);
  else it->second = spec;
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(spec, dpi_)), TRUE);
}

void WindowBase::PlaceControl(HWND control, int x, int y, int width, int height) const {
  MoveWindow(control, Scale(x), Scale(y), Scale(width), Scale(height), TRUE);
}

void WindowBase::ApplyDpi(UINT dpi) {
  if (!dpi) return;
  dpi_ = dpi;
  // Controls gone meanwhile are dropped; the others get their font at the new DPI.
  std::erase_if(fonts_, [](const auto& f) { return !IsWindow(f.first); });
  for (const auto& [control, spec] : fonts_)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(spec, dpi_)), TRUE);
}

void WindowBase::ReportCurrentException() {
  try {
    // Rethrows the exception being handled to sort it by type, so this must run inside a catch
    // block; elsewhere it would end the program.
    throw;
  } catch (const vr::Exception& e) {
    OnError(vr::AnsiToUtf16(e.ClassName()), e.Message());
  } catch (const std::exception& e) {
    OnError(u"Exception", vr::Utf8ToUtf16(e.what()));
  } catch (...) {
    OnError(u"Exception", u"Unknown failure");
  }
}

void WindowBase::OnError(const std::u16string& className, const std::u16string& message) {
  if (className == u"EAbort") return;  // the silent abort
  ShowMessage(hwnd_, u"[" + className + u"] " + message, MessageKind::Error);
}

void EnableKeyboardNavigation(HWND hwnd) { SetPropW(hwnd, kNavigationProp, reinterpret_cast<HANDLE>(1)); }

bool PreTranslateMessage(MSG& msg) {
  if (!msg.hwnd || msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (!root || !GetPropW(root, kNavigationProp)) return false;
  // True means the message has already been processed here, so the caller must not translate or
  // dispatch it again.
  return IsDialogMessageW(root, &msg) != FALSE;
}

}  // namespace vr::ui
