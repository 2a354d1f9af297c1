#include "tasks/xml_dlg.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/strings.hpp"
#include "tasks/props_dlg.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace vr::tasks {

namespace {
constexpr char kImportFailed[] = "Unable to import the task from XML.";

bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (n > 3 || i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

std::filesystem::path PathOf(const std::u16string& name) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(name.begin(), name.end()));
#else
  return std::filesystem::path(Utf16ToUtf8(name));
#endif
}

// A new empty file in `folder` whose name the system made unique there, so that
// it is no file anybody had; an empty path when none can be made.
std::filesystem::path NewTemporaryFileIn(const std::filesystem::path& folder) {
#ifdef _WIN32
  wchar_t name[MAX_PATH + 1] = {};
  if (!GetTempFileNameW(folder.c_str(), L"vrx", 0, name)) return {};
  return std::filesystem::path(name);
#else
  std::string pattern = (folder / ".vrx-XXXXXX").string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  close(fd);
  return std::filesystem::path(pattern);
#endif
}

// The bytes go to a temporary file beside the target, which then takes the
// target's place; the target is never left half written.
bool WriteFileReplacing(const std::filesystem::path& target, const std::string& bytes) {
  std::filesystem::path folder = target.parent_path();
  std::filesystem::path temp = NewTemporaryFileIn(folder.empty() ? std::filesystem::path(".") : folder);
  if (temp.empty()) return false;
  std::error_code ec;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}
}  // namespace

std::u16string DecodeXmlFile(const std::string& b) {
  auto u16 = [&](size_t from, bool big) {
    std::u16string r;
    for (size_t i = from; i + 1 < b.size(); i += 2) {
      auto lo = static_cast<unsigned char>(b[big ? i + 1 : i]), hi = static_cast<unsigned char>(b[big ? i : i + 1]);
      r += static_cast<char16_t>(lo | (hi << 8));
    }
    return r;
  };
  if (b.size() >= 2 && b[0] == '\xFF' && b[1] == '\xFE') return u16(2, false);
  if (b.size() >= 2 && b[0] == '\xFE' && b[1] == '\xFF') return u16(2, true);
  if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToUtf16(std::string_view(b).substr(3));
  if (ValidUtf8(b)) return Utf8ToUtf16(b);
  return AnsiToUtf16(b);
}

std::string EncodeXmlFile(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  auto put = [&](char16_t c) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // Lines end with CR LF, as in the files the Task Scheduler exports.
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) put(u'\r');
    put(text[i]);
  }
  return out;
}

std::u16string XmlParseProblem(const std::u16string& xml) {
  std::string utf8 = Utf16ToUtf8(xml);
  pugi::xml_document doc;
  pugi::xml_parse_result r = doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
  if (r) return {};
  size_t offset = std::min(static_cast<size_t>(std::max<ptrdiff_t>(r.offset, 0)), utf8.size());
  size_t line = 1 + static_cast<size_t>(std::count(utf8.begin(), utf8.begin() + static_cast<ptrdiff_t>(offset), '\n'));
  size_t lineStart = utf8.rfind('\n', offset == 0 ? 0 : offset - 1);
  size_t column = offset - (lineStart == std::string::npos || offset == 0 ? 0 : lineStart + 1) + 1;
  return Utf8ToUtf16(std::string(r.description()) + " (line " + std::to_string(line) + ", column " +
                     std::to_string(column) + ")");
}

XmlDlgPresenter::XmlDlgPresenter(TTaskScheduler& scheduler, TTaskItem* task, XmlDlgView& view, uint32_t tickCount)
    : scheduler_(scheduler), view_(view) {
  if (task) {
    form.caption = u"View / Export Task XML";
    form.taskName = task->Name() + u" - Copy";
    try {
      form.xml = task->Xml();
    } catch (const vr::Exception& e) {
      view.ShowError(u"Unable to read the task's XML definition.\n" + e.Message());
      readFailed_ = true;
    }
    return;
  }
  form.importMode = true;
  form.caption = u"Import Task from XML";
  form.taskName = u"Imported task " + IntToStr(tickCount);
}

void XmlDlgPresenter::CopyToClipboard() {
  try {
    view_.SetClipboardText(form.xml);
  } catch (const vr::Exception& e) {
    view_.ShowError(u"The XML could not be copied to the clipboard.\n" + e.Message());
    return;
  }
  view_.ShowInfo(u"ClipBoard saved successfully!");
}

void XmlDlgPresenter::LoadFile() {
  std::u16string name = view_.OpenFileName();
  if (name.empty()) return;
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) {
    view_.ShowError(u"Cannot open the file \"" + name + u"\".");
    return;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  form.xml = DecodeXmlFile(ss.str());
  try {
    view_.SetClipboardText(form.xml);
  } catch (const vr::Exception& e) {
    view_.ShowError(u"The XML file was loaded, but it could not be copied to the clipboard.\n" + e.Message());
    return;
  }
  view_.ShowInfo(u"The contents of the XML file have been copied to the clipboard!");
}

void XmlDlgPresenter::SaveFile() {
  if (!view_.ClipboardHasText()) {
    view_.ShowInfo(u"Aucun texte trouv\u00e9 dans le presse-papiers.");
    return;
  }
  std::u16string name = view_.SaveFileName();
  if (name.empty()) return;
  if (!WriteFileReplacing(PathOf(name), EncodeXmlFile(form.xml))) {
    view_.ShowError(u"Cannot write the file \"" + name + u"\".");
    return;
  }
  view_.ShowInfo(u"File saved successfully!");
}

void XmlDlgPresenter::ImportFailed(const std::u16string& text) {
  view_.ShowError(Utf8ToUtf16(kImportFailed) + u"\n" + text);
}

bool XmlDlgPresenter::Import() {
  if (TrimCtl(std::u16string_view(form.taskName)).empty()) {
    view_.ShowError(u"Please enter a task name.");
    view_.FocusTaskName();
    return false;
  }
  if (TrimCtl(std::u16string_view(form.xml)).empty()) {
    view_.ShowError(u"Please enter the task XML.");
    view_.FocusXml();
    return false;
  }
  // Checked before anything is created: malformed XML changes nothing.
  std::u16string problem = XmlParseProblem(form.xml);
  if (problem.empty()) {
    try {
      TaskDefinition::FromXml(form.xml);
    } catch (const vr::Exception& e) {
      problem = e.Message();
    }
  }
  if (!problem.empty()) {
    ImportFailed(problem);
    return false;
  }
  bool created = false;
  std::u16string user, password;
  auto wipe = [&] { std::fill(password.begin(), password.end(), u'\0'); };
  try {
    // A task of that name the list does not know yet is never replaced.
    if (scheduler_.ActivateTask(form.taskName)) throw ETaskError(Fmt(msg::kTaskExists, {form.taskName}));
    TTaskItem* item = scheduler_.CreateNewItem(form.taskName);
    created = true;
    item->SetXml(form.xml);
    if (RunLevelOf(*item) == 1 && !IsUserAdmin()) {
      if (!view_.AskYesNo(u"This task is configured to \"Run with highest privileges\".\nImport the task anyway, "
                          u"with standard privileges instead?")) {
        scheduler_.Refresh();
        return false;
      }
      SetRunLevel(*item, 0);
    }
    // The task is registered for the current user; a logon that stores
    // credentials (a password, S4U, a token or password) first asks for the
    // account, the current user offered.
    TTaskLogonType logon = item->TaskLogonType();
    user = view_.CurrentUserName();
    bool asked = logon == TTaskLogonType::tltPassword || logon == TTaskLogonType::tltS4U ||
                 logon == TTaskLogonType::tltInteractiveTokenOrPassword;
    if (asked && !view_.EditAccount(user, password, false)) {
      wipe();
      scheduler_.Refresh();
      return false;
    }
    // A user without a password would be registered with an interactive token,
    // a task that runs only while the user is logged on. For a password task
    // that is not what its XML says: refused, nothing imported, the window
    // open. An S4U task runs whether the user is logged on or not without a
    // stored password: it keeps its logon, for the user entered. A token or
    // password task may run with the token.
    if (asked && PasswordMissing(user, password) && logon == TTaskLogonType::tltPassword) {
      view_.ShowError(kPasswordNeeded);
      scheduler_.Refresh();
      return false;
    }
    if (asked && KeepsS4ULogon(logon, user, password)) {
      RegisterS4U(*item, user);
    } else {
      item->SetAccountInformation(user, password, u"");  // registers the task
      item->Save();
    }
    wipe();
    return true;
  } catch (const vr::Exception& e) {
    wipe();
    ImportFailed(e.Message());
    if (created) {
      try {
        scheduler_.Refresh();
      } catch (const vr::Exception&) {
      }
    }
    return false;
  }
}

}  // namespace vr::tasks
