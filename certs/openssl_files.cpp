/*
 * Reports which OpenSSL files are in place and, once the user agrees, installs them. VerifyOpenSSL
 * drives the work through the port and the view: it fetches each table entry under a temporary
 * name and gives the text files their final names at once, because the hash list among them is
 * needed next. ParseHashInfo turns that list into a lookup of digests, and a program file has to
 * match its digest before the loader's judgement is asked. A download that passes both is renamed
 * into place. The install then ends with refusals, missing files or success, unless the window was
 * closed meanwhile.
 */
#include "certs/openssl_files.hpp"

#include <iterator>
#include <string>

#include "platform/strings.hpp"

namespace vr::certs {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Used both for storing names from the list and for looking them up, so that the two sides fold
// letter case the same way.
std::u16string Key(std::u16string_view name) { return AsciiLowerCase(std::u16string(name)); }

const TOpenSSLFile& FileOf(std::u16string_view label) {
  for (const TOpenSSLFile& f : kOpenSSLFiles)
    if (f.label == label) return f;
  // An unknown label falls back to the first entry, so a label passed here has to be spelled
  // exactly as in the table.
  return kOpenSSLFiles[0];
}

}  // namespace

std::map<std::u16string, std::string> ParseHashInfo(std::string_view text) {
  std::map<std::u16string, std::string> out;
  std::vector<std::u16string> dropped;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // For a last line without a line feed, end is the text size, so pos goes one past it and the
    // loop stops.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // 66 is the shortest useful line: 64 digits, one blank and a name of one character.
    if (line.size() < 66) continue;
    bool hex = true;
    for (size_t i = 0; i < 64 && hex; ++i) hex = IsHex(line[i]);
    // Position 64 must be a blank, so a run of 65 or more digits is not cut down to a digest.
    if (!hex || (line[64] != ' ' && line[64] != '\t')) continue;
    std::string_view rest = line.substr(64);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '*') rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    if (rest.empty()) continue;
    const std::u16string name = Key(Utf8ToUtf16(rest));
    std::string digest = AsciiLowerCase(std::string(line.substr(0, 64)));
    auto it = out.find(name);
    // A repeated name with the same digest is harmless; both are in lower case here, so "AB..."
    // and "ab..." agree.
    if (it != out.end() && it->second != digest) {
      dropped.push_back(name);
      continue;
    }
    out[name] = std::move(digest);
  }
  // Erasing waits for the end of the text: if a disputed name were erased at once, a third line
  // could enter it again as if it were undisputed.
  for (const auto& name : dropped) out.erase(name);
  return out;
}

std::u16string OpenSSLFilesStatus(IOpenSSLFilesPort& port) {
  const std::u16string folder = port.Folder();
  auto status = [&](std::u16string_view label) {
    return port.FileExists(folder + std::u16string(FileOf(label).file)) ? std::u16string(u"File OK")
                                                                         : std::u16string(u"File Not Found");
  };
  return u"Status for OpenSSL Files:\n\rlibeay32.dll: " + status(u"libeay32.dll") + u"\n\ropenssl.exe: " +
         status(u"openssl.exe") + u"\n\rssleay32.dll: " + status(u"ssleay32.dll");
}

std::u16string OpenFolderText(const std::u16string& folder, const std::u16string& who) {
  return u"The OpenSSL library was not installed: other users can change the folder " + folder + u" (" + who +
         u"), and the program does not load an unsigned library from there.\r\nRemove the folder or let only the "
         u"administrators change it, then press Verify OpenSSL again.";
}

void VerifyOpenSSL(IOpenSSLFilesPort& port, IOpenSSLFilesView& view) {
  const std::u16string folder = port.Folder();
  const std::u16string status = OpenSSLFilesStatus(port);
  // The first library alone decides: when it is in place, the status is the whole answer and
  // nothing is downloaded.
  if (port.FileExists(folder + std::u16string(FileOf(u"libeay32.dll").file))) {
    view.Information(status);
    return;
  }
  if (!view.AskOkNo(status + kInstallQuestion)) return;
  if (!port.CreateFolder(folder)) {
    view.Error(u"The folder " + folder + u" cannot be created.");
    return;
  }
  auto final = [&](const TOpenSSLFile& f) { return folder + std::u16string(f.file); };
  auto download = [&](const TOpenSSLFile& f) { return final(f) + std::u16string(kDownloadEnding); };
  auto removeDownloads = [&] {
    for (const TOpenSSLFile& f : kOpenSSLFiles)
      if (port.FileExists(download(f))) port.RemoveFile(download(f));
  };
  removeDownloads();  // left by a run that did not end
  // Each file comes under its download name; a file that cannot be fetched keeps what is in
  // place, and the checks below decide on it. The text files need no check.
  const int count = static_cast<int>(std::size(kOpenSSLFiles));
  int index = 0;
  for (const TOpenSSLFile& f : kOpenSSLFiles) {
    ++index;
    view.Progress(u"Downloading " + std::u16string(f.label) + u" (" + Utf8ToUtf16(std::to_string(index)) + u"/" +
                  Utf8ToUtf16(std::to_string(count)) + u")");
    // The host knows the file by its label, the folder by its file name: "libeay32.dll" arrives as
    // "libcrypto-3-x64.dll.download". The result is not used, since the existence of the download
    // tells the same later.
    port.FetchNewer(std::u16string(kOpenSSLDownloadPath) + std::u16string(f.label), final(f), download(f));
    if (view.Closed()) {
      removeDownloads();
      return;
    }
    // The hash list needs its final name before it is read below. If the rename fails, the list
    // already in place is used.
    if (!f.program && port.FileExists(download(f)) && !port.RenameFile(download(f), final(f)))
      port.RemoveFile(download(f));
  }

  // The program files pass their checks before they get the names the loader looks for.
  std::map<std::u16string, std::string> digests;
  // Without a readable list the map stays empty, and each program file found below counts as
  // failing its digest.
  if (auto text = port.ReadFile(folder + std::u16string(kHashInfoFile))) digests = ParseHashInfo(*text);
  using TKind = ossl::TFileVerdict::TKind;
  std::vector<std::u16string> refused;
  ossl::TFileVerdict openFolder;  // the first file refused because others can change its folder
  for (const TOpenSSLFile& f : kOpenSSLFiles) {
    if (!f.program) continue;
    const bool fetched = port.FileExists(download(f));
    // With no new download the file in place is checked again, so an installed file also has to
    // match the current list.
    const std::u16string path = fetched ? download(f) : final(f);
    if (!port.FileExists(path)) continue;
    auto listed = digests.find(Key(f.file));
    auto actual = port.FileSha256(path);
    const bool digestOk = listed != digests.end() && actual && AsciiLowerCase(*actual) == listed->second;
    // The loader's judgement is asked only for a matching digest; otherwise the default verdict
    // stands in and !digestOk decides.
    const ossl::TFileVerdict verdict = digestOk ? port.JudgeFile(path) : ossl::TFileVerdict{};
    if (!digestOk || verdict.kind == TKind::SignatureRefused) {
      port.RemoveFile(path);
      refused.push_back(std::u16string(f.file));
    } else if (verdict.kind == TKind::ChangeableByOthers) {
      // Sound, but the loader would not take it there: it does not stay under its name.
      port.RemoveFile(path);
      // The message names one folder, and all files share it, so the first such verdict is enough.
      if (openFolder.kind == TKind::Accepted) openFolder = verdict;
    } else if (fetched && !port.RenameFile(path, final(f))) {
      port.RemoveFile(path);  // named below as not downloaded
    }
  }
  removeDownloads();
  std::u16string failure;
  if (!refused.empty()) {
    failure = u"These OpenSSL files failed their check and were deleted:";
    for (const auto& name : refused) failure += u"\r\n" + name;
  }
  if (openFolder.kind != TKind::Accepted)
    failure += (failure.empty() ? u"" : u"\r\n\r\n") + OpenFolderText(openFolder.folder, openFolder.who);
  if (!failure.empty()) {
    view.Error(failure);
    return;
  }
  std::vector<std::u16string> missing;
  // Text files are left out: the install counts as complete without a licence or readme.
  for (const TOpenSSLFile& f : kOpenSSLFiles)
    if (f.program && !port.FileExists(final(f))) missing.push_back(std::u16string(f.label));
  if (!missing.empty()) {
    std::u16string text = u"These OpenSSL files could not be downloaded:";
    for (const auto& name : missing) text += u"\r\n" + name;
    view.Error(text);
    return;
  }
  view.Information(kInstalledText);
}

}  // namespace vr::certs
