// The one way the program opens a link (a rich edit's link, a page's web link, an about
// text's address): only http, https and mailto addresses (platform/link_policy.hpp),
// handed to the shell's default handler.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace vr::ui {

// True when the link was allowed and handed to the shell.
bool OpenLink(HWND owner, std::u16string_view link);

// Where allowed links go instead of the shell (tests); an empty function restores it.
using LinkOpener = std::function<bool(HWND owner, const std::wstring& link)>;
void SetLinkOpener(LinkOpener opener);

}  // namespace vr::ui
