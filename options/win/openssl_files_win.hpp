// The OpenSSL files of "Verify OpenSSL" on Windows: their folder, their download from the
// download host, their digests, and the loader's judgement of each program file where it lies.
#pragma once

#include <cstdint>
#include <string>

#include "certs/openssl_files.hpp"

namespace vr::options::win {

class WinOpenSSLFiles : public certs::IOpenSSLFilesPort {
 public:
  WinOpenSSLFiles(std::u16string host, uint16_t port) : host_(std::move(host)), port_(port) {}
  std::u16string Folder() override;
  bool FileExists(const std::u16string& path) override;
  bool CreateFolder(const std::u16string& path) override;
  bool FetchNewer(const std::u16string& path, const std::u16string& current, const std::u16string& into) override;
  bool RenameFile(const std::u16string& from, const std::u16string& to) override;
  std::optional<std::string> ReadFile(const std::u16string& path) override;
  std::optional<std::string> FileSha256(const std::u16string& path) override;
  ossl::TFileVerdict JudgeFile(const std::u16string& path) override;
  void RemoveFile(const std::u16string& path) override;

  static constexpr uint64_t kMaxFileBytes = 64u << 20;

 private:
  std::u16string host_;
  uint16_t port_;
};

}  // namespace vr::options::win
