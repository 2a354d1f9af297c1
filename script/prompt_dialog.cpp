/*
 * Works out what the prompt dialog shows and what its end means, without touching a window.
 * LoadPromptLook goes through the PromptCustom entries, cuts each with SplitPromptFields and lets
 * TakeLook turn the numbers into the caller's TPromptLook. ComputePromptLayout stacks the controls
 * downwards, scaling its design sizes through MulDivRound. No state is kept here: the look belongs
 * to the caller, and its PromptLookName must be set before loading.
 */
#include "script/prompt_dialog.hpp"

#include <cstdlib>

#include "platform/exceptions.hpp"
#include "platform/number_text.hpp"
#include "platform/strings.hpp"

namespace vr::script {

// A quote switches quoting on or off anywhere in a field and is itself dropped; an unclosed one
// runs to the end of the value. Blanks are kept.
std::vector<std::u16string> SplitPromptFields(std::u16string_view value) {
  std::vector<std::u16string> fields;
  std::u16string cur;
  bool quoted = false;
  for (size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < value.size() && value[i + 1] == u'"') {
          cur += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cur += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      fields.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last field has no comma after it, so it is added here; an empty value gives one empty
  // field, not none.
  fields.push_back(cur);
  return fields;
}

namespace {

int32_t LookInteger(const std::u16string& field) {
  int32_t v = 0;
  const AnsiString text = Utf16ToAnsi(field);
  if (!TryStrToInt(text, v)) ThrowConvertError(Utf16ToUtf8(field), "integer value");
  return v;
}

void TakeLook(const std::u16string& key, const std::vector<std::u16string>& f, TPromptLook& look) {
  if (f.size() < 6) throw EConvertError(u"PromptCustom: " + key + u" needs six fields");
  // All five are checked before any is taken, so a bad entry leaves the look as it was.
  const int32_t size = LookInteger(f[1]), form = LookInteger(f[2]), font = LookInteger(f[3]),
                edit = LookInteger(f[4]), editFont = LookInteger(f[5]);
  look.PromptFontSize = size;
  look.PromptFormColor = form;
  look.PromptFontColor = font;
  look.PromptEditColor = edit;
  look.PromptEditFontColor = editFont;
}

}  // namespace

void LoadPromptLook(const MemIniFile& ini, TPromptLook& look) {
  const size_t count = ini.ReadSection(u"PromptCustom").size();
  if (count == 0) return;
  const std::u16string key0 = u"PromptKey0";
  std::vector<std::u16string> general;
  bool generalRead = false;
  for (size_t i = 0; i < count; ++i) {
    const std::u16string key = u"PromptKey" + AnsiToUtf16(std::to_string(i));
    const std::vector<std::u16string> f = SplitPromptFields(ini.ReadString(u"PromptCustom", key, u""));
    if (!f.empty() && f[0] == look.PromptLookName) {
      TakeLook(key, f, look);
      return;
    }
    // PromptKey0 is read once, at the first miss, and applied at each miss. A bad PromptKey0
    // therefore raises even if a later entry would match; a later match overwrites all five
    // values.
    if (!generalRead) {
      general = ini.ValueExists(u"PromptCustom", key0)
                    ? SplitPromptFields(ini.ReadString(u"PromptCustom", key0, u""))
                    : std::vector<std::u16string>{};
      generalRead = true;
    }
    TakeLook(key0, general, look);
  }
}

std::u16string PreparePromptText(std::u16string_view text) {
  std::u16string s(text);
  auto replace = [&s](std::u16string_view from, std::u16string_view to) {
    std::u16string out;
    size_t pos = 0;
    for (;;) {
      size_t hit = s.find(from, pos);
      if (hit == std::u16string::npos) break;
      out.append(s, pos, hit - pos);
      out.append(to);
      pos = hit + from.size();
    }
    out.append(s, pos, std::u16string::npos);
    s = std::move(out);
  };
  replace(u"#13", u"\r");
  replace(u"&#44;", u",");
  return s;
}

int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  int64_t q = p / c;
  const int64_t r = p % c;
  // Doubling the remainder finds halves without fractions: 50 * 7 / 4 is 87 remainder 2, and 4 >=
  // 4 makes it 88; with -50 it becomes -88.
  if (std::llabs(r) * 2 >= std::llabs(static_cast<int64_t>(c))) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return static_cast<int32_t>(q);
}

// The gaps of 8, 15 and 13 are not scaled. With h = 13, a label 13 high and an edit box 21 high,
// the tops are 9, 30 and 66, the buttons are 23 high and ClientHeight is 102.
TPromptLayout ComputePromptLayout(int w, int h, int labelWidth, int labelHeight, int editHeight) {
  TPromptLayout l;
  l.ClientWidth = MulDivRound(280, w, 4);
  l.LabelMaxWidth = MulDivRound(270, w, 4);
  l.Label = {MulDivRound(8, w, 4), MulDivRound(8, h, 12), labelWidth, labelHeight};
  l.Edit = {l.Label.Left, l.Label.Top + l.Label.Height + 8, MulDivRound(264, w, 4), editHeight};
  const int bw = MulDivRound(50, w, 4), bh = MulDivRound(14, h, 8);
  const int bt = l.Edit.Top + l.Edit.Height + 15;
  l.OkButton = {MulDivRound(88, w, 4), bt, bw, bh};
  l.CancelButton = {MulDivRound(142, w, 4), bt, bw, bh};
  l.ClientHeight = l.CancelButton.Top + l.CancelButton.Height + 13;
  return l;
}

bool FinishPrompt(bool okPressed, const std::u16string& editText, std::u16string& value,
                  const std::function<void()>& reload) {
  if (okPressed) {
    value = editText;
    return true;
  }
  // An empty `reload` is allowed and simply skipped.
  if (reload) reload();
  return false;
}

}  // namespace vr::script
