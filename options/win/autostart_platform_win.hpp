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
  // The download host's HTTPS port.
  explicit WinAutostartPlatform(uint16_t port) : port_(port) {}
  bool FileExists(std::u16string_view path) override;
  void DeleteFile(std::u16string_view path) override;
  std::optional<std::string> FileSha256(std::u16string_view path) override;
  void FetchNewer(std::u16string_view host, std::u16string_view path, std::u16string_view current,
                  std::u16string_view into) override;
  bool RenameFile(std::u16string_view from, std::u16string_view to) override;
  std::optional<std::u16string> ReadStackInstallFolder() override;

  static constexpr uint64_t kMaxProgramBytes = 64u << 20;

 private:
  uint16_t port_;
};

}  // namespace vr::options::win
