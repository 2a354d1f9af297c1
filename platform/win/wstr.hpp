// UTF-16 at the Win32 boundary: std::u16string <-> wchar_t.
#pragma once
#include <string>
#include <string_view>

namespace vr::win {

inline std::wstring W(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string U(std::wstring_view s) { return std::u16string(s.begin(), s.end()); }
inline const wchar_t* WP(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

}  // namespace vr::win
