// Text helpers shared by every subsystem.
//
// Three encodings meet in this program: 8-bit text in the system code page
// (AnsiString: the script engine, service names), UTF-16 (std::u16string in the
// core, wchar_t at the Win32 boundary) and UTF-8 (JSON, exception what()).
// Every conversion between them lives here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vr {

using AnsiString = std::string;  // 8-bit, system code page

// System code page <-> UTF-16. On Windows this is CP_ACP; elsewhere Windows-1252,
// the code page of the machines the program is made for.
std::u16string AnsiToUtf16(std::string_view s);
AnsiString Utf16ToAnsi(std::u16string_view s);

// UTF-8 <-> UTF-16 (ill-formed input becomes U+FFFD).
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// Shorthands.
inline std::string AnsiToUtf8(std::string_view s) { return Utf16ToUtf8(AnsiToUtf16(s)); }
inline AnsiString Utf8ToAnsi(std::string_view s) { return Utf16ToAnsi(Utf8ToUtf16(s)); }
inline std::u16string U16(std::string_view utf8) { return Utf8ToUtf16(utf8); }

// ASCII-only case folding, as script words are compared.
char AsciiLower(char c);
char AsciiUpper(char c);
std::string AsciiLowerCase(std::string_view s);
std::string AsciiUpperCase(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsTextAscii(std::string_view prefix, std::string_view s);
std::u16string AsciiLowerCase(std::u16string_view s);
std::u16string AsciiUpperCase(std::u16string_view s);
bool SameTextAscii(std::u16string_view a, std::u16string_view b);

// Trimming: "Ctl" trims characters with codes 0 to 32; "Spaces" trims code 32 only.
std::string_view TrimCtl(std::string_view s);
std::string_view TrimLeftCtl(std::string_view s);
std::string_view TrimRightCtl(std::string_view s);
std::string_view TrimSpaces(std::string_view s);
std::u16string_view TrimCtl(std::u16string_view s);

// Replaces every occurrence of `from` in `s`; `ignoreCase` folds ASCII letters.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to, bool ignoreCase = false);

// "%s" and "%d" placeholders filled in order from 8-bit arguments (numbers already as text).
std::string FormatPlaceholders(std::string_view fmt, std::initializer_list<std::string_view> args);

// Integer parsing as the script reads numbers: optional sign, decimal digits, or "$"/"0x" hex.
// False for anything else, including values that do not fit.
bool TryStrToInt(std::string_view s, int32_t& out);
bool TryStrToInt64(std::string_view s, int64_t& out);

// Well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view s);

}  // namespace vr
