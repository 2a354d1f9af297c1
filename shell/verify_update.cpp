/*
 * Checks a web page for a newer product version. CheckForAnUpdate drives the sequence: GetInfo
 * fetches the page through FetchURL and picks name and version out of its META lines, IsNewer
 * compares that version with the local one, and DownloadUpdate is tried if the page's is newer and
 * no handler declines. Results pass between these steps in members, so IsNewer means something
 * only after a successful GetInfo. The free functions for versions, tags, lines and URLs keep no
 * state.
 */
#include "shell/verify_update.hpp"

#include <charconv>

#include "platform/strings.hpp"

namespace vr::shell {

namespace {

int32_t FieldOrZero(std::u16string_view s) {
  // Left unset on purpose: v is read only when the conversion succeeded. An empty field, as in
  // "3..1", counts as 0.
  int32_t v;
  return TryStrToInt(Utf16ToUtf8(s), v) ? v : 0;
}

bool ToDouble(std::u16string_view s, double& out) {
  std::string a = Utf16ToUtf8(TrimCtl(s));
  if (a.empty()) return false;
  const char* b = a.data();
  // std::from_chars accepts no leading plus sign, so it is stepped over here.
  if (*b == '+') ++b;
  auto [p, ec] = std::from_chars(b, a.data() + a.size(), out);
  // The whole text must be used up: "2.37b" stops at the "b" and is rejected, not read as 2.37.
  return ec == std::errc() && p == a.data() + a.size();
}

// Up to, not including, the next quotation mark within the 255 characters from start.
std::u16string QuotedFrom(std::u16string_view line, size_t start) {
  if (start >= line.size()) return {};
  auto window = line.substr(start, 255);
  size_t q = window.find(u'"');
  // A value whose closing quotation mark lies outside the window comes back empty, not cut short.
  return q == std::u16string_view::npos ? std::u16string() : std::u16string(window.substr(0, q));
}

}  // namespace

VersionOrder CompareVersions(std::u16string_view local, std::u16string_view page) {
  bool pageDone = false;
  // Each round compares one field as a number and then drops it, so the loop ends with the local
  // version's last field at the latest. Local "2.37" against page "2.4" goes 2 = 2, then 37 > 4,
  // which gives Older.
  while (true) {
    size_t ld = local.find(u'.');
    size_t pd = page.find(u'.');
    int32_t l = FieldOrZero(local.substr(0, ld));
    int32_t p = pageDone ? 0 : FieldOrZero(page.substr(0, pd));
    if (l < p) return VersionOrder::Newer;
    if (l > p) return VersionOrder::Older;
    if (ld == std::u16string_view::npos) return VersionOrder::Equal;
    local.remove_prefix(ld + 1);
    // The page text is not shortened after its last field, so without this flag that field would
    // be read again. For local "3.0" and page "3" the second round would compare 0 with 3 and
    // report Newer instead of Equal.
    if (pd == std::u16string_view::npos) pageDone = true;
    else page.remove_prefix(pd + 1);
  }
}

bool IsNewerVersion(std::u16string_view local, std::u16string_view page, TmaxVersionFormat format) {
  switch (format) {
    case vfStandard: return CompareVersions(local, page) == VersionOrder::Newer;
    // Compares character by character, so page "10.0" is not newer than local "9.0", because "1"
    // sorts before "9".
    case vfString: return page.compare(local) > 0;
    case vfNumber: {
      double l, p;
      // If either side is not a number, no update is reported. Read as decimals, page "2.4" is
      // newer than local "2.37", the opposite of vfStandard.
      if (!ToDouble(local, l) || !ToDouble(page, p)) return false;
      return l < p;
    }
  }
  return false;
}

bool ParseTagLine(std::u16string_view line, std::u16string& tag, std::u16string& value) {
  size_t m = line.find(u"META NAME");
  if (m == std::u16string_view::npos) return false;
  // The 11 covers the nine characters of META NAME, the equals sign and the opening quotation
  // mark, so the line must have exactly that spacing. This search is case-sensitive, while the one
  // for CONTENT= is not.
  tag = QuotedFrom(line, m + 11);
  std::u16string upper = AsciiUpperCase(line);
  size_t c = upper.find(u"CONTENT=");
  value = QuotedFrom(line, c == std::u16string::npos ? 8 : c + 9);
  return true;
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find_first_of(u"\r\n", i);
    if (j == std::u16string_view::npos) {
      lines.emplace_back(text.substr(i));
      break;
    }
    lines.emplace_back(text.substr(i, j - i));
    // CR LF is skipped as one break. "a", CR LF, CR LF, "b" gives "a", an empty line and "b"; a
    // break at the very end adds no empty line.
    i = (text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n') ? j + 2 : j + 1;
  }
  return lines;
}

std::map<std::u16string, std::u16string> ParseUpdatePage(std::u16string_view text) {
  std::map<std::u16string, std::u16string> tags;
  for (const auto& line : SplitLines(text)) {
    std::u16string tag, value;
    if (ParseTagLine(line, tag, value)) tags[tag] = value;
  }
  return tags;
}

void SplitURL(std::u16string_view url, std::u16string& host, std::u16string& path) {
  std::u16string u(url);
  if (AsciiLowerCase(u).find(u"http://") != std::u16string::npos) u.erase(0, 7);
  size_t slash = u.find(u'/');
  // Text without a slash is taken as a path alone; FetchURL reads the empty host as a sign to use
  // the host of ProductInfo's URL.
  if (slash == std::u16string::npos) {
    host.clear();
    path = u;
    return;
  }
  host = u.substr(0, slash);
  path = u.substr(slash);
}

void TmaxProductInfo::SetURL(std::u16string_view url) {
  if (url.size() >= 7 && SameTextAscii(url.substr(0, 7), u"http://")) url_ = std::u16string(url);
  else url_ = u"http://" + std::u16string(url);
}

TVerifyUpdate::TVerifyUpdate(IHttpClient& http, IFilePort& files, std::function<bool(const std::u16string&)> folderExists,
                             std::function<std::u16string()> tempFolder)
    : http_(http), files_(files), folderExists_(std::move(folderExists)), tempFolder_(std::move(tempFolder)) {}

TVerifyUpdate::~TVerifyUpdate() { Abort(); }

std::u16string TVerifyUpdate::Version() const {
  // The high byte is the major and the low byte the minor number: 549 is 2 * 256 + 37, hence
  // "2.37".
  return Utf8ToUtf16(std::to_string((FVersion >> 8) & 0xFF) + "." + std::to_string(FVersion & 0xFF));
}

void TVerifyUpdate::DoDownloadError() {
  if (FOnDownloadError) FOnDownloadError(*this);
}
void TVerifyUpdate::DoAfterGetInfo() {
  if (OnAfterGetInfo) OnAfterGetInfo(*this);
}
void TVerifyUpdate::DoBeforeGetInfo() {
  if (FOnBeforeGetInfo) FOnBeforeGetInfo(*this);
}

std::u16string TVerifyUpdate::GetTargetFileName() {
  std::u16string folder = TargetFolder;
  // TargetFolder is used only if the folderExists callback confirms it; with no callback set, the
  // temp folder is taken. An empty result tells DownloadUpdate that there is no place to write to.
  if (!folder.empty() && folderExists_ && folderExists_(folder)) {
    if (folder.back() != u'\\') folder.push_back(u'\\');
    return folder + FClientFileName;
  }
  std::u16string temp = tempFolder_ ? tempFolder_() : std::u16string();
  if (temp.empty()) return {};
  if (temp.back() != u'\\') temp.push_back(u'\\');
  return temp + FClientFileName;
}

bool TVerifyUpdate::FetchURL(std::u16string_view url, bool requireLength, bool toFile, const std::u16string& fileName) {
  // Reset at the start, so an Abort made before this call has no effect on it.
  FAborting = false;
  bool result = false;
  try {
    std::u16string host, path;
    SplitURL(url, host, path);
    if (host.empty()) {
      std::u16string p;
      SplitURL(ProductInfo.URL(), host, p);
    }
    HttpResponse r = http_.Get(host, static_cast<uint16_t>(HTTPPort), path, UserName, Password, false);
    if (FAborting || !r.ok) {
      result = false;
    } else {
      result = r.hasContentLength;
      // When a length is required but absent, the body is left alone and result stays false.
      if (!(requireLength && !r.hasContentLength)) {
        if (r.hasContentLength) FFileSize = r.contentLength;
        FDownloadedSize = r.body.size();
        if (toFile) {
          files_.WriteAtomic(fileName, r.body);
          // Success needs as many bytes as announced. A caller that sets toFile must also set
          // requireLength, or FFileSize could still be that of an earlier reply.
          result = FDownloadedSize == FFileSize;
        } else {
          std::u16string text = AnsiToUtf16(r.body);
          if (text.size() > FDownloadedSize) text.resize(FDownloadedSize);
          result = !text.empty();
          if (result) FInfo = SplitLines(text);
        }
      }
    }
  } catch (const std::exception&) {
    return false;  // an unreadable length or a file that cannot be written: no event
  }
  if (!result) DoDownloadError();
  return result;
}

bool TVerifyUpdate::GetInfo() {
  // Cleared before the fetch, so after a failure CheckForAnUpdate finds empty fields and not those
  // of an earlier page.
  FProductVersion.clear();
  FUpdateURL.clear();
  FProductName.clear();
  bool ok = FetchURL(FRedirectionURL.empty() ? ProductInfo.URL() : FRedirectionURL, false, false, {});
  if (ok) {
    FRedirectionURL.clear();
    FProductVersion.clear();
    FUpdateURL.clear();
    FProductName.clear();
    for (const auto& line : FInfo) {
      std::u16string tag, value;
      if (!ParseTagLine(line, tag, value)) continue;
      if (tag == TagInfo.ProductName) FProductName = value;
      if (tag == TagInfo.Version) FProductVersion = value;
    }
  }
  return ok;
}

bool TVerifyUpdate::IsNewer() const {
  return IsNewerVersion(ProductInfo.Version, FProductVersion, ProductInfo.VersionFormat);
}

bool TVerifyUpdate::DownloadUpdate() {
  FFileName = GetTargetFileName();
  // The page names no file to fetch: there is nothing to download.
  if (FClientFileName.empty() || FUpdateURL.empty() || FFileName.empty()) {
    DoDownloadError();
    return false;
  }
  bool exists = false;
  try {
    std::string existing;
    exists = files_.ReadAll(FFileName, existing);
  } catch (const std::exception&) {
    // A file that cannot be read counts as existing, so it is not replaced without a handler's
    // consent.
    exists = true;
  }
  if (exists) {
    // With no handler assigned this stays false, and an existing file ends the download.
    bool overwrite = false;
    if (FOnClientFileExists) FOnClientFileExists(*this, FFileName, overwrite);
    if (!overwrite) {
      DoDownloadError();
      return false;
    }
  }
  return FetchURL(FUpdateURL, true, true, FFileName);
}

bool TVerifyUpdate::CheckForAnUpdate() {
  // Handlers run while the check is under way; one that starts another check gets false at once.
  // False is also the answer when nothing newer was found or the update was declined.
  if (FActive) return false;
  FActive = true;
  FRedirectionURL.clear();
  bool ok = false;
  try {
    DoBeforeGetInfo();
    ok = GetInfo();
    DoAfterGetInfo();
    if (FProductName.empty() || FProductVersion.empty()) {
      DoDownloadError();
      ok = false;
    }
    if (ok && IsNewer()) {
      bool canUpdate = true;
      if (FOnUpdateAvailable) FOnUpdateAvailable(*this, ProductInfo.Version, FProductVersion, canUpdate);
      if (canUpdate) {
        bool r = DownloadUpdate();
        FActive = false;
        return r;
      }
    }
  } catch (...) {
    // Without this reset an exception from a handler would leave FActive set, and every later
    // check would be refused.
    FActive = false;
    throw;
  }
  FActive = false;
  return false;
}

void ConfigureStartupCheck(TVerifyUpdate& v, std::u16string_view updateHost, uint16_t port) {
  v.TagInfo.ProductName = u"mxProduct";
  v.TagInfo.Version = u"mxVersion";
  // The slash added here lets SplitURL separate host and page, so updateHost is given without one
  // at its end. The port travels separately in HTTPPort.
  v.ProductInfo.SetURL(std::u16string(updateHost) + u"/" + std::u16string(kUpdatePagePath));
  v.ProductInfo.Version = u"2.37";
  v.TargetFolder = u"C:\\Windows\\Temp";
  v.HTTPPort = port;
}

}  // namespace vr::shell
