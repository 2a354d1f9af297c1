/*
 * Carries out the OpenSSL file port with Win32 calls, leaving the folder, its access list and the
 * verdict on a file to the loader's functions. The object keeps nothing between calls but the host
 * and port, which serve the download alone.
 */
#include "options/win/openssl_files_win.hpp"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "acme/win/openssl_loader_win.hpp"
#include "options/win/https_download_win.hpp"
#include "options/win/sha256_win.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::W;

std::u16string WinOpenSSLFiles::Folder() { return ossl::win::OpenSSLFilesFolder(); }

bool WinOpenSSLFiles::FileExists(const std::u16string& path) {
  const DWORD a = GetFileAttributesW(W(path).c_str());
  // A folder of that name counts as no file, and so does a path whose attributes cannot be read.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Folders made here do not take the rights of the common application data folder (where every
// user may add files, which the loader refuses): each gets its own protected access list.
bool WinOpenSSLFiles::CreateFolder(const std::u16string& path) { return ossl::win::CreateOpenSSLFolder(path); }

bool WinOpenSSLFiles::FetchNewer(const std::u16string& path, const std::u16string& current,
                                 const std::u16string& into) {
  // Only Failed gives false, so true alone does not tell which other result came back.
  return FetchNewerFile(host_, port_, path, current, kMaxFileBytes, 30000, u"WebCopy", into) != FetchResult::Failed;
}

bool WinOpenSSLFiles::RenameFile(const std::u16string& from, const std::u16string& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails.
  return MoveFileExW(W(from).c_str(), W(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

std::optional<std::string> WinOpenSSLFiles::ReadFile(const std::u16string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  // An empty file sets failbit on s here, yet str() still gives an empty string; nullopt is kept
  // for a file that does not open.
  s << in.rdbuf();
  return s.str();
}

// The win:: matters: the bare name would find this member and recurse.
std::optional<std::string> WinOpenSSLFiles::FileSha256(const std::u16string& path) { return win::FileSha256(path); }

ossl::TFileVerdict WinOpenSSLFiles::JudgeFile(const std::u16string& path) { return ossl::win::JudgeFile(path); }

void WinOpenSSLFiles::RemoveFile(const std::u16string& path) { ::DeleteFileW(W(path).c_str()); }

}  // namespace vr::options::win
