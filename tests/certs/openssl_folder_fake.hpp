// An OpenSSL files folder that holds the files named in `present` and a download host that
// serves nothing: for the status and the install offer of "Verify OpenSSL".
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "certs/openssl_files.hpp"

namespace vr::certs::testing {

struct OpenSSLFolderFake : IOpenSSLFilesPort {
  std::u16string folder = u"C:\\ProgramData\\ICS-OpenSSL\\lib-openssl\\";
  std::vector<std::u16string> present;  // full paths
  int fetches = 0;
  std::function<void()> onFetch;  // runs while a fetch waits (the window's messages flow)
  std::u16string Folder() override { return folder; }
  bool FileExists(const std::u16string& p) override { return std::find(present.begin(), present.end(), p) != present.end(); }
  bool CreateFolder(const std::u16string&) override { return true; }
  bool FetchNewer(const std::u16string&, const std::u16string&, const std::u16string&) override {
    ++fetches;
    if (onFetch) onFetch();
    return false;
  }
  bool RenameFile(const std::u16string&, const std::u16string&) override { return false; }
  std::optional<std::string> ReadFile(const std::u16string&) override { return std::nullopt; }
  std::optional<std::string> FileSha256(const std::u16string&) override { return std::nullopt; }
  vr::ossl::TFileVerdict JudgeFile(const std::u16string&) override { return {}; }
  void RemoveFile(const std::u16string&) override {}
};

}  // namespace vr::certs::testing
