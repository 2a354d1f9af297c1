/*
 * Filters a link through OpenableLink and hands what is left to the installed opener or, when none
 * is set, to ShellExecuteW.
 */
#include "platform/win/ui/links.hpp"

#include <shellapi.h>

#include "platform/link_policy.hpp"

namespace vr::ui {

namespace {
LinkOpener& Opener() {
  static LinkOpener opener;
  return opener;
}
}  // namespace

void SetLinkOpener(LinkOpener opener) { Opener() = std::move(opener); }

bool OpenLink(HWND owner, std::u16string_view link) {
  const std::u16string_view allowed = OpenableLink(link);
  if (allowed.empty()) return false;
  const std::wstring target(allowed.begin(), allowed.end());
  if (Opener()) return Opener()(owner, target);
  const auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", target.c_str(), nullptr, nullptr, SW_SHOW));
  // ShellExecuteW reports success by a value above 32; lower ones are error codes.
  return r > 32;
}

}  // namespace vr::ui
