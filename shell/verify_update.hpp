// The update check: the update-information page (a small HTML page whose META lines carry
// the product name and the current version), its fetch over HTTP, and the comparison of
// the page's version with the local one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.hpp"
#include "shell/ports.hpp"

namespace vr::shell {

// The update page's file name on the update host.
inline constexpr std::u16string_view kUpdatePagePath = u"webupdatesq.html";

// How the page's version compares with the local version.
enum class VersionOrder { Older, Equal, Newer };

// Field-by-field comparison of dotted versions (a field that is not a number counts as 0).
// The local version's fields decide how far the comparison runs; a page version with fewer
// fields counts its missing fields as 0, so "3.2.8.0" against "3.2.8" and "3.0" against "3"
// are equal, while the page's extra trailing fields are not looked at.
VersionOrder CompareVersions(std::u16string_view local, std::u16string_view page);

enum TmaxVersionFormat { vfStandard, vfString, vfNumber };

// True when page is newer than local in the given format.
bool IsNewerVersion(std::u16string_view local, std::u16string_view page, TmaxVersionFormat format);

// One tag line of the page: false when the line holds no "META NAME".
bool ParseTagLine(std::u16string_view line, std::u16string& tag, std::u16string& value);
// Every tag of the page text (CR, LF or CR LF line breaks); later lines win.
std::map<std::u16string, std::u16string> ParseUpdatePage(std::u16string_view text);
std::vector<std::u16string> SplitLines(std::u16string_view text);

// "http://" removed (any case), then host up to the first "/" and the path from it.
void SplitURL(std::u16string_view url, std::u16string& host, std::u16string& path);

class TmaxProductInfo {
 public:
  const std::u16string& URL() const { return url_; }
  // Puts "http://" in front unless the text already begins with it (any case).
  void SetURL(std::u16string_view url);
  std::u16string Version = u"1.0";
  TmaxVersionFormat VersionFormat = vfStandard;

 private:
  std::u16string url_ = u"http://";
};

struct TmaxTagInfo {
  std::u16string FClientFileName = u"mxClientSideName";
  std::u16string ProductName = u"mxProduct";
  std::u16string Version = u"mxVersion";
  std::u16string RunParameters;
};

struct TmaxInfoCaption {
  std::u16string OkButton = u"&OK";
  std::u16string CancelButton = u"&Cancel";
  std::u16string CheckForUpdate;
};

class TVerifyUpdate {
 public:
  // folderExists and tempFolder locate the download's target.
  TVerifyUpdate(IHttpClient& http, IFilePort& files, std::function<bool(const std::u16string&)> folderExists = {},
                std::function<std::u16string()> tempFolder = {});
  virtual ~TVerifyUpdate();

  TmaxTagInfo TagInfo;
  TmaxProductInfo ProductInfo;
  TmaxInfoCaption InfoCaption;
  std::u16string UserName;
  std::u16string Password;
  std::u16string TargetFolder;
  uint32_t HTTPPort = 80;
  std::function<void(TVerifyUpdate&)> OnAfterGetInfo;

  // The component's own version, "2.37".
  std::u16string Version() const;
  const std::u16string& ProductVersion() const { return FProductVersion; }
  const std::u16string& UpdateURL() const { return FUpdateURL; }
  const std::u16string& ClientFileName() const { return FClientFileName; }
  const std::u16string& RedirectionURL() const { return FRedirectionURL; }
  const std::u16string& ProductName() const { return FProductName; }
  bool Active() const { return FActive; }
  const std::vector<std::u16string>& Info() const { return FInfo; }

  bool CheckForAnUpdate();
  bool GetInfo();
  bool IsNewer() const;
  bool DownloadUpdate();
  void Abort() { FAborting = true; }

 protected:
  virtual void DoDownloadError();
  virtual void DoAfterGetInfo();
  virtual void DoBeforeGetInfo();
  virtual std::u16string GetTargetFileName();
  bool FetchURL(std::u16string_view url, bool requireLength, bool toFile, const std::u16string& fileName);

  // Events without a property: they stay unassigned in this program.
  std::function<void(TVerifyUpdate&)> FOnDownloadError, FOnBeforeGetInfo;
  std::function<void(TVerifyUpdate&, std::u16string&, bool&)> FOnClientFileExists;
  std::function<void(TVerifyUpdate&, const std::u16string&, const std::u16string&, bool&)> FOnUpdateAvailable;

 private:
  IHttpClient& http_;
  IFilePort& files_;
  std::function<bool(const std::u16string&)> folderExists_;
  std::function<std::u16string()> tempFolder_;

  int FVersion = 549;
  bool FActive = false;
  bool FAborting = false;
  std::u16string FFileName;
  std::vector<std::u16string> FInfo;
  std::u16string FProductVersion, FUpdateURL, FClientFileName, FRedirectionURL, FProductName;
  uint64_t FFileSize = 0;
  uint64_t FDownloadedSize = 0;
};

// The main form's settings of the start-up check: the page on the update host and port.
void ConfigureStartupCheck(TVerifyUpdate& v, std::u16string_view updateHost, uint16_t port);

}  // namespace vr::shell
