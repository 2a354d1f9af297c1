// The options window's update component: it reads the update-information page (the page of
// the start-up check, with more tags), asks the user, shows the change log, downloads the new
// version into the program's folder, checks its SHA-256 digest against the page, runs it,
// stops the watched services and ends the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini.hpp"
#include "shell/ports.hpp"
#include "shell/verify_update.hpp"

namespace vr::options {

using shell::HttpResponse;
using shell::IHttpClient;
using shell::TmaxVersionFormat;
using TProductInfo = shell::TmaxProductInfo;

// The tag names read from the page.
struct TTagInfo {
  std::u16string Author = u"mxAuthor";
  std::u16string Control = u"mxControl";
  std::u16string Email = u"mxEmail";
  std::u16string SiteWeb = u"mxSiteWeb";
  std::u16string ClientFileName = u"mxClientSideName";
  std::u16string Download = u"mxDownload";
  std::u16string ProductName = u"mxProduct";
  std::u16string Redirection = u"mxRedirection";
  std::u16string RunParameters = u"mxRunParameters";
  std::u16string Version = u"mxVersion";
};

struct TInfoCaption {
  std::u16string OkButton = u"&OK";
  std::u16string CancelButton = u"&Cancel";
  std::u16string CheckForUpdate = u"C&heck for updates in the future";
};

enum TUpdateOption : uint8_t { uoRunUpdate = 1, uoTerminate = 2, uoOverwrite = 4 };
using TUpdateOptions = uint8_t;

// The values of one page.
struct TUpdatePageValues {
  std::u16string ProductVersion, UpdateURL, ClientFileName, RedirectionURL, Author, EMail, ProductName,
      RunParameters, Control, SiteWeb;
};
// Every tag line of the page lines, compared case-sensitively with the tag names; later lines win.
TUpdatePageValues ParseUpdateInfo(const std::vector<std::u16string>& lines, const TTagInfo& tags);

// SHA-256 of a byte string as lower-case hexadecimal text.
class IDigest {
 public:
  virtual ~IDigest() = default;
  virtual std::string Sha256Hex(std::string_view bytes) = 0;
};

// True when the digest text of the file's bytes equals control (blanks around control removed,
// letter case ignored). An empty control never matches.
bool DigestMatches(IDigest& digest, std::string_view bytes, std::u16string_view control);

// A download file name from the page: a plain file name, never a path. Names holding a path
// delimiter, a drive colon, control characters, or consisting of dots only are refused.
bool IsPlainFileName(std::u16string_view name);

// What the component needs from the program and the platform.
class IUpdateHost {
 public:
  virtual ~IUpdateHost() = default;
  // Full path of the running executable.
  virtual std::u16string ExecutablePath() = 0;
  virtual bool FileExists(const std::u16string& path) = 0;
  // The change-log window, modal: navigates to url; True when closed with OK.
  virtual bool ShowChangeLog(const std::u16string& url, const std::u16string& okCaption,
                             const std::u16string& cancelCaption) = 0;
  // "The download action has been aborted!" and the like (information, button OK).
  virtual void ShowInformation(const std::u16string& text) = 0;
  // ShellExecuteW "open" with SW_SHOWNORMAL; greater than 32 is success.
  virtual intptr_t ShellOpen(const std::u16string& file, const std::u16string& parameters) = 0;
  // Sends a stop request to the local service, without waiting; failures are skipped.
  virtual void StopService(const std::u16string& name) = 0;
  // Ends the application.
  virtual void Terminate() = 0;
  // Removes a download that failed its check.
  virtual void RemoveFile(const std::u16string& path) = 0;
};

class TNewUpdate {
 public:
  TNewUpdate(IHttpClient& http, IFilePort& files, IDigest& digest, IUpdateHost& host);
  virtual ~TNewUpdate();
  TNewUpdate(const TNewUpdate&) = delete;
  TNewUpdate& operator=(const TNewUpdate&) = delete;

  TTagInfo TagInfo;
  TProductInfo ProductInfo;
  TInfoCaption InfoCaption;
  std::u16string UserName;
  std::u16string Password;
  TUpdateOptions Options = uoRunUpdate | uoTerminate;
  std::u16string TargetFolder;  // kept, not used by the download
  // The page and the download come over HTTPS with the server's certificate verified: the
  // digest on the page is only worth what the page's transport is worth.
  uint32_t HTTPPort = 443;

  std::function<void(TNewUpdate&)> OnBeforeGetInfo, OnAfterGetInfo, OnNoUpdateFound, OnDownloadError,
      OnCannotExecute;
  std::function<void(TNewUpdate&, const std::u16string&)> OnBeforeDownload, OnAfterDownload;
  std::function<void(TNewUpdate&, const std::u16string&, const std::u16string&, bool&)> OnUpdateAvailable;
  std::function<void(TNewUpdate&, std::u16string&)> OnGetClientFileName;
  std::function<void(TNewUpdate&, std::u16string&, bool&)> OnClientFileExists;
  std::function<void(TNewUpdate&, bool&, bool&)> OnBeforeShowInfo;
  std::function<void(TNewUpdate&, bool)> OnAfterShowInfo;  // never raised
  std::function<void(TNewUpdate&, int64_t, int64_t)> OnDownload;

  // How many pages one check reads at most along a redirection chain.
  static constexpr int kMaxPages = 8;
  // The largest page and the largest download accepted.
  static constexpr uint64_t kMaxPageBytes = 1u << 20;
  static constexpr uint64_t kMaxDownloadBytes = 256u << 20;

  std::u16string Version() const;  // "2.37"
  const std::u16string& ProductVersion() const { return v_.ProductVersion; }
  const std::u16string& UpdateURL() const { return v_.UpdateURL; }
  const std::u16string& ClientFileName() const { return v_.ClientFileName; }
  const std::u16string& RedirectionURL() const { return v_.RedirectionURL; }
  const std::u16string& Author() const { return v_.Author; }
  const std::u16string& Control() const { return v_.Control; }
  const std::u16string& SiteWeb() const { return v_.SiteWeb; }
  const std::u16string& EMail() const { return v_.EMail; }
  const std::u16string& ProductName() const { return v_.ProductName; }
  const std::u16string& RunParameters() const { return v_.RunParameters; }
  const std::vector<std::u16string>& Info() const { return FInfo; }
  bool Active() const { return FActive; }
  const std::u16string& FileName() const { return FFileName; }

  bool CheckForAnUpdate();
  void Abort() { FAborting = true; }

 protected:
  virtual void DoDownload();
  virtual void DoDownloadError();
  virtual void DoBeforeDownload(const std::u16string& fileName);
  virtual void DoAfterDownload(const std::u16string& fileName);
  virtual void DoNoUpdateFound();
  virtual void DoAfterGetInfo();
  virtual void DoBeforeGetInfo();
  virtual void DoCannotExecute();
  virtual bool ShowInfo();
  virtual std::u16string GetTargetFileName();

 private:
  bool GetInfo();
  void ParseInfo();
  bool IsNewer();
  bool DownloadUpdate();
  bool FetchURL(std::u16string_view url, bool requireLength, bool toFile, const std::u16string& fileName);
  bool CheckAndRun();
  void StopServicesAndTerminate();

  IHttpClient& http_;
  IFilePort& files_;
  IDigest& digest_;
  IUpdateHost& host_;

  int FVersion = 549;
  bool FActive = false;
  bool FAborting = false;
  std::u16string FFileName;
  std::vector<std::u16string> FInfo;
  TUpdatePageValues v_;
  bool FDownloadResult = false;
  int64_t FFileSize = 0;
  uint32_t FDownloadSize = 0;
  uint32_t FDownloadedSize = 0;
};

// The change-log window's bottom panel: the two buttons centred with 3 pixels between them.
struct ButtonLefts {
  int ok;
  int cancel;
};
ButtonLefts CentreButtons(int panelWidth, int okWidth, int cancelWidth);

// The options window's instance: default tags, the page on the update host and port.
void ConfigureOptionsUpdate(TNewUpdate& u, std::u16string_view updateHost, uint32_t port);

}  // namespace vr::options
