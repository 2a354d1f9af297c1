// The autostart's platform: files, the digest of the autostart program, its download over
// HTTPS and the stack's install folder.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "options/autostart.hpp"

namespace vr::options::win {

class WinAutostartPlatform : public IAutostartPlatform {
 public:
  // The download replaces the local program only when its own digest is the expected one.
  explicit WinAutostartPlatform(std::string expectedSha256) : expectedSha256_(std::move(expectedSha256)) {}
  bool FileExists(std::u16string_view path) override;
  void DeleteFile(std::u16string_view path) override;
  std::optional<std::string> FileSha256(std::u16string_view path) override;
  void FetchNewer(std::u16string_view host, std::u16string_view path, std::u16string_view targetFolder) override;
  std::optional<std::u16string> ReadStackInstallFolder() override;

  static constexpr uint64_t kMaxProgramBytes = 64u << 20;

 private:
  std::string expectedSha256_;
};

}  // namespace vr::options::win
