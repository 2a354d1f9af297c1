// "Verify OpenSSL": the status of the OpenSSL files in their folder and, when the library is
// missing, their download from the maker's download host. Each program file is checked
// against the SHA-256 digest that "HashInfo.txt" lists for it, and by the loader's own rule
// (its code signature, or without one who else can change it where it lies), before it gets
// the name the loader looks for; a file that fails is deleted.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acme/openssl_loader.hpp"

namespace vr::certs {

// One of the seven files. `label` is the name the status message and the download list use;
// `file` is the file of the OpenSSL the program is built with that stands in its place.
struct TOpenSSLFile {
  std::u16string_view label;
  std::u16string_view file;
  bool program;  // checked against its digest and its signature
};
// In download order.
inline constexpr TOpenSSLFile kOpenSSLFiles[] = {
    {u"libeay32.dll", u"libcrypto-3-x64.dll", true}, {u"ssleay32.dll", u"libssl-3-x64.dll", true},
    {u"legacy.dll", u"legacy.dll", true},            {u"openssl.exe", u"openssl.exe", true},
    {u"HashInfo.txt", u"HashInfo.txt", false},       {u"License.txt", u"License.txt", false},
    {u"ReadMe.txt", u"ReadMe.txt", false},
};
inline constexpr std::u16string_view kOpenSSLDownloadPath = u"/download/openssl/versionsq/";
inline constexpr std::u16string_view kHashInfoFile = u"HashInfo.txt";

// "HashInfo.txt": one line per file, "<64 hexadecimal digits> <blanks> [*]<file name>" (the
// format of sha256sum); other lines are ignored. Names are compared ignoring ASCII letter case;
// digests come back in lower case. A name listed twice with different digests is dropped.
std::map<std::u16string, std::string> ParseHashInfo(std::string_view text);

// The files, the download and the checks.
class IOpenSSLFilesPort {
 public:
  virtual ~IOpenSSLFilesPort() = default;
  virtual std::u16string Folder() = 0;  // the OpenSSL files folder, with a final backslash
  virtual bool FileExists(const std::u16string& path) = 0;
  virtual bool CreateFolder(const std::u16string& path) = 0;
  // Fetches the download host's file at path into `into` unless `current` (the file in place)
  // is not older. False when the file could not be fetched; nothing is written then.
  virtual bool FetchNewer(const std::u16string& path, const std::u16string& current, const std::u16string& into) = 0;
  // Gives the file `from` the name `to`, replacing a file of that name.
  virtual bool RenameFile(const std::u16string& from, const std::u16string& to) = 0;
  virtual std::optional<std::string> ReadFile(const std::u16string& path) = 0;
  virtual std::optional<std::string> FileSha256(const std::u16string& path) = 0;  // lower-case hex
  // The loader's own judgement of the file where it lies (its code signature, and who else can
  // change it there): a file the loader would refuse is not kept.
  virtual ossl::TFileVerdict JudgeFile(const std::u16string& path) = 0;
  virtual void RemoveFile(const std::u16string& path) = 0;
};

class IOpenSSLFilesView {
 public:
  virtual ~IOpenSSLFilesView() = default;
  virtual void Information(const std::u16string& text) = 0;
  // Information icon, buttons No and OK: true for OK.
  virtual bool AskOkNo(const std::u16string& text) = 0;
  virtual void Error(const std::u16string& text) = 0;
  // Where the install is: the file it fetches now.
  virtual void Progress(const std::u16string& text) = 0;
  // The downloads wait with the window's messages flowing: asked after each of them; a closed
  // window's install stops there without a word.
  virtual bool Closed() = 0;
};

// The status text of the three files the message names.
std::u16string OpenSSLFilesStatus(IOpenSSLFilesPort& port);

inline constexpr char16_t kInstallQuestion[] = u"\n\rVoulez vous installer la librairie openssl?";
inline constexpr char16_t kInstalledText[] = u"The OpenSSl library was successfully installed.";
// Told instead of kInstalledText when the loader would refuse the unsigned files in their
// folder because others can change it (who: as TFileVerdict gives it).
std::u16string OpenFolderText(const std::u16string& folder, const std::u16string& who);
// A file is downloaded under its name with this ending, in the same folder, and gets its own
// name only once it passed its checks: the loader never finds a file that was not checked.
inline constexpr std::u16string_view kDownloadEnding = u".download";

// The whole of "Verify OpenSSL".
void VerifyOpenSSL(IOpenSSLFilesPort& port, IOpenSSLFilesView& view);

}  // namespace vr::certs
