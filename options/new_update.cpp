/*
 * Checks for a program update and, when one is wanted, downloads, verifies and starts it.
 * CheckForAnUpdate drives the whole run: it reads the update page and any pages it redirects to,
 * compares versions, asks the user, saves the file and checks its digest before starting it. The
 * values of the page last read are shared by these steps, as is the target file name, so the steps
 * depend on their order. Optional event handlers are told of the progress and can change some
 * decisions on the way.
 */
#include "options/new_update.hpp"

#include "platform/strings.hpp"
#include "shell/ini_sections.hpp"

namespace vr::options {

// Tags that do not occur leave their field empty, and when a tag is repeated the last line wins.
// Lines that ParseTagLine rejects are skipped.
TUpdatePageValues ParseUpdateInfo(const std::vector<std::u16string>& lines, const TTagInfo& t) {
  TUpdatePageValues v;
  for (const auto& line : lines) {
    std::u16string tag, value;
    if (!shell::ParseTagLine(line, tag, value)) continue;
    if (tag == t.Author) v.Author = value;
    if (tag == t.Control) v.Control = value;
    if (tag == t.Email) v.EMail = value;
    if (tag == t.SiteWeb) v.SiteWeb = value;
    if (tag == t.ClientFileName) v.ClientFileName = value;
    if (tag == t.Download) v.UpdateURL = value;
    if (tag == t.ProductName) v.ProductName = value;
    if (tag == t.Redirection) v.RedirectionURL = value;
    if (tag == t.RunParameters) v.RunParameters = value;
    if (tag == t.Version) v.ProductVersion = value;
  }
  return v;
}

// The page's digest is trimmed and put in lower case before the comparison, while the computed one
// is compared as it comes, so Sha256Hex has to return lower-case digits. A page without a digest
// never matches.
bool DigestMatches(IDigest& digest, std::string_view bytes, std::u16string_view control) {
  std::u16string want = AsciiLowerCase(TrimCtl(control));
  if (want.empty()) return false;
  return Utf8ToUtf16(digest.Sha256Hex(bytes)) == want;
}

// Accepts "setup.exe" but refuses "..\setup.exe", "C:setup.exe" and "..", since GetTargetFileName
// simply appends the name to the program's folder.
bool IsPlainFileName(std::u16string_view name) {
  if (name.empty()) return false;
  bool onlyDots = true;
  for (char16_t c : name) {
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u':') return false;
    if (c != u'.') onlyDots = false;
  }
  return !onlyDots;
}

TNewUpdate::TNewUpdate(IHttpClient& http, IFilePort& files, IDigest& digest, IUpdateHost& host)
    : http_(http), files_(files), digest_(digest), host_(host) {}

TNewUpdate::~TNewUpdate() { Abort(); }

// The second byte is the major number and the lowest byte the minor: 0x010A reads "1.10".
std::u16string TNewUpdate::Version() const {
  return Utf8ToUtf16(std::to_string((FVersion >> 8) & 0xFF) + "." + std::to_string(FVersion & 0xFF));
}

void TNewUpdate::DoDownload() {
  if (OnDownload) OnDownload(*this, FFileSize, FDownloadedSize);
}
void TNewUpdate::DoDownloadError() {
  if (OnDownloadError) OnDownloadError(*this);
}
void TNewUpdate::DoBeforeDownload(const std::u16string& f) {
  if (OnBeforeDownload) OnBeforeDownload(*this, f);
}
void TNewUpdate::DoAfterDownload(const std::u16string& f) {
  if (OnAfterDownload) OnAfterDownload(*this, f);
}
void TNewUpdate::DoNoUpdateFound() {
  if (OnNoUpdateFound) OnNoUpdateFound(*this);
}
void TNewUpdate::DoAfterGetInfo() {
  if (OnAfterGetInfo) OnAfterGetInfo(*this);
}
void TNewUpdate::DoBeforeGetInfo() {
  if (OnBeforeGetInfo) OnBeforeGetInfo(*this);
}
void TNewUpdate::DoCannotExecute() {
  if (OnCannotExecute) OnCannotExecute(*this);
}

std::u16string TNewUpdate::GetTargetFileName() {
  std::u16string exe = host_.ExecutablePath();
  size_t slash = exe.find_last_of(u"\\/:");
  // The folder keeps its trailing separator, so the name can be appended directly. A path without
  // a separator gives an empty folder and thus a bare file name.
  std::u16string folder = slash == std::u16string::npos ? std::u16string() : exe.substr(0, slash + 1);
  return folder + v_.ClientFileName;
}

// Fetches one address either into a file or into the page lines in FInfo. An answer that is
// refused raises the download error event here; an abort or an exception returns false without
// raising it.
bool TNewUpdate::FetchURL(std::u16string_view url, bool requireLength, bool toFile, const std::u16string& fileName) {
  FAborting = false;
  bool result = false;
  try {
    std::u16string host, path;
    shell::SplitURL(url, host, path);
    // An address without a host is taken as relative to the update server: the host comes from the
    // product's own address and the path stays as given.
    if (host.empty()) {
      std::u16string p;
      shell::SplitURL(ProductInfo.URL(), host, p);
    }
    // OnDownload follows the body as it arrives: the announced length and the bytes so far.
    // An abort stops the transfer at its next step (the head read, each chunk).
    auto progress = [this](uint64_t announced, uint64_t received) {
      if (FAborting) return false;
      FFileSize = static_cast<int64_t>(announced);
      FDownloadSize = static_cast<uint32_t>(announced);
      FDownloadedSize = static_cast<uint32_t>(received);
      DoDownload();
      return !FAborting;
    };
    HttpResponse r = http_.GetWithProgress(host, static_cast<uint16_t>(HTTPPort), path, UserName, Password, true, progress);
    if (FAborting) return false;  // aborted: no event
    const uint64_t limit = toFile ? kMaxDownloadBytes : kMaxPageBytes;
    // Both the bytes received and the announced length are held to the limit, so an oversized
    // announcement is refused even when the body is short.
    const bool tooLarge = r.body.size() > limit || (r.hasContentLength && r.contentLength > limit);
    const bool answered = r.ok && (r.status == 0 || r.status == 200);
    if (answered && !tooLarge && !(requireLength && !r.hasContentLength)) {
      if (toFile) {
        // Only a complete download reaches the disk; a short read leaves no file behind.
        result = r.hasContentLength && r.body.size() == r.contentLength;
        if (result) files_.WriteAtomic(fileName, r.body);
      } else {
        std::u16string text = AnsiToUtf16(r.body);
        // An empty page counts as a failure, and FInfo then keeps its former lines.
        result = !text.empty();
        if (result) FInfo = shell::SplitLines(text);
      }
    }
  } catch (const std::exception&) {
    return false;  // an unreadable length or a file that cannot be written: no event
  }
  if (!result) DoDownloadError();
  return result;
}

void TNewUpdate::ParseInfo() { v_ = ParseUpdateInfo(FInfo, TagInfo); }

bool TNewUpdate::GetInfo() {
  // Every page may name the next; the chain is cut after kMaxPages pages so that a page that
  // names itself, or a cycle of pages, still ends (with the values of the last page read).
  for (int page = 0; page < kMaxPages; ++page) {
    // The redirection is saved because it is the address to read next. Both saved values last only
    // until ParseInfo replaces the whole record; when the fetch fails they remain, with the other
    // fields empty.
    std::u16string redirection = v_.RedirectionURL;
    std::u16string keepClient = v_.ClientFileName;
    v_ = TUpdatePageValues{};
    v_.ClientFileName = keepClient;
    v_.RedirectionURL = redirection;
    if (!FetchURL(redirection.empty() ? ProductInfo.URL() : redirection, false, false, {})) return false;
    ParseInfo();
    if (v_.RedirectionURL.empty()) return true;
  }
  return true;
}

// Besides answering, this raises the event for no update found, so it should be called once per
// check.
bool TNewUpdate::IsNewer() {
  bool newer = shell::IsNewerVersion(ProductInfo.Version, v_.ProductVersion, ProductInfo.VersionFormat);
  if (!newer) DoNoUpdateFound();
  return newer;
}

bool TNewUpdate::ShowInfo() {
  bool show = true, checkForUpdate = true;
  if (OnBeforeShowInfo) OnBeforeShowInfo(*this, show, checkForUpdate);
  // A handler that switches the question off counts as consent, and the download goes ahead
  // without the change log.
  if (!show) return true;
  return host_.ShowChangeLog(ProductInfo.URL(), InfoCaption.OkButton, InfoCaption.CancelButton);
}

bool TNewUpdate::DownloadUpdate() {
  // The page names the file; it must stay a plain name inside the program's folder.
  if (!IsPlainFileName(v_.ClientFileName)) {
    DoDownloadError();
    return false;
  }
  FFileName = GetTargetFileName();
  // The handler may replace the whole path. The existence test, the download and CheckAndRun all
  // use the result, so it must be settled before any of them.
  if (OnGetClientFileName) OnGetClientFileName(*this, FFileName);
  FDownloadResult = false;
  if (host_.FileExists(FFileName)) {
    // The option only gives the starting answer, which the handler can turn either way. A refusal
    // ends with a message and not with the download error event.
    bool overwrite = (Options & uoOverwrite) != 0;
    if (OnClientFileExists) OnClientFileExists(*this, FFileName, overwrite);
    if (!overwrite) {
      host_.ShowInformation(u"The download action has been aborted!");
      return false;
    }
  }
  DoBeforeDownload(FFileName);
  FDownloadResult = FetchURL(v_.UpdateURL, true, true, FFileName);
  if (FDownloadResult) DoAfterDownload(FFileName);
  return FDownloadResult;
}

// The digest is taken from the file as read back from disk, so what is checked is what was stored.
// A file that cannot be read is not started, and it is not removed either.
bool TNewUpdate::CheckAndRun() {
  std::string bytes;
  try {
    if (!files_.ReadAll(FFileName, bytes)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (!DigestMatches(digest_, bytes, v_.Control)) {
    host_.RemoveFile(FFileName);  // never left where a later click could start it
    return false;
  }
  // ShellExecute reports success with a value above 32; smaller values are error codes.
  return host_.ShellOpen(FFileName, v_.RunParameters) > 32;
}

void TNewUpdate::StopServicesAndTerminate() {
  std::u16string exe = host_.ExecutablePath();
  size_t slash = exe.find_last_of(u"\\/:");
  size_t dot = exe.rfind(u'.');
  // The dot must come after the last separator to count as an extension: "C:\App\tool.exe" gives
  // "C:\App\tool.ini", and "C:\my.app\tool" gives "C:\my.app\tool.ini".
  std::u16string ini = (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash))
                           ? exe.substr(0, dot)
                           : exe;
  ini += u".ini";
  std::vector<std::u16string> names;
  try {
    MemIniFile file(ini, files_);
    names = shell::ReadServiceNames(file);
  } catch (const std::exception&) {
    names.clear();  // an unreadable file stops nothing; the program still ends
  }
  for (const auto& name : names)
    if (!name.empty()) host_.StopService(name);
  host_.Terminate();
}

// True means that a newer version was downloaded, even if it could not be started afterwards. The
// active flag turns away a second call made while a check is running, for instance from an event
// handler.
bool TNewUpdate::CheckForAnUpdate() {
  if (FActive) return false;
  FActive = true;
  // GetInfo starts from a stored redirection if there is one, so it is cleared to make each check
  // begin at the product's own address.
  v_.RedirectionURL.clear();
  try {
    DoBeforeGetInfo();
    bool ok = GetInfo();
    DoAfterGetInfo();
    // A page that was read but lacks the product name or version is treated as a failed check,
    // because there would be nothing to compare.
    if (v_.ProductName.empty() || v_.ProductVersion.empty()) {
      DoDownloadError();
      ok = false;
    }
    if (ok && IsNewer()) {
      bool canUpdate = true;
      if (OnUpdateAvailable) OnUpdateAvailable(*this, ProductInfo.Version, v_.ProductVersion, canUpdate);
      // The order matters: each step runs only if the one before it agreed, so nothing is
      // downloaded before the handler and the user have accepted.
      if (canUpdate && ShowInfo() && DownloadUpdate()) {
        if (Options & uoRunUpdate) {
          // The user's services are stopped only for an update that was checked and started.
          if (!CheckAndRun()) DoCannotExecute();
          else if (Options & uoTerminate) StopServicesAndTerminate();
        }
        FActive = false;
        return true;
      }
    }
  } catch (...) {
    // The flag is cleared before the exception goes on; otherwise every later check would return
    // at once.
    FActive = false;
    throw;
  }
  FActive = false;
  return false;
}

// With a panel of 300 and two buttons of 75, the first starts at (300 - 150 - 6) / 2 = 72 and the
// second at 72 + 75 + 3 = 150. A panel too narrow for both gives a negative start.
ButtonLefts CentreButtons(int panelWidth, int okWidth, int cancelWidth) {
  int ok = (panelWidth - okWidth - cancelWidth - 6) / 2;  // toward zero
  return {ok, ok + okWidth + 3};
}

// Has to run before the first check: it sets the address and port that the fetches use and the
// version that IsNewer compares with the page's.
void ConfigureOptionsUpdate(TNewUpdate& u, std::u16string_view updateHost, uint32_t port) {
  u.ProductInfo.SetURL(std::u16string(updateHost) + u"/" + std::u16string(shell::kUpdatePagePath));
  u.ProductInfo.Version = u"2.37";
  u.TargetFolder = u"C:\\Windows\\Temp";
  u.HTTPPort = port;
}

}  // namespace vr::options
