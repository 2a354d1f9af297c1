// The OpenSSL loader under Wine: the library loaded by its full path from the search folders
// (here the program's own: the test prefix's OpenSSL folder is empty), and the code-signature
// check that a library file carrying a signature must pass before it is loaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "acme/acme_crypto.hpp"
#include "acme/openssl_loader.hpp"
#include "acme/win/openssl_files_win.hpp"

using namespace vr::ossl;

namespace {

std::u16string ExeFolder() {
  wchar_t buf[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::u16string s(reinterpret_cast<const char16_t*>(buf));
  return s.substr(0, s.find_last_of(u'\\') + 1);
}

std::u16string Temp(const std::u16string& name) {
  wchar_t buf[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, buf);
  return std::u16string(reinterpret_cast<const char16_t*>(buf)) + name;
}

bool Copy(const std::u16string& from, const std::u16string& to) {
  return CopyFileW(reinterpret_cast<const wchar_t*>(from.c_str()), reinterpret_cast<const wchar_t*>(to.c_str()), FALSE);
}

TEST(OpenSSLLoader, SearchesTheOpenSSLFolderFirstThenTheProgramsFolder) {
  const auto folders = win::OpenSSLSearchFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_NE(folders[0].find(u"\\ICS-OpenSSL\\lib-openssl\\"), std::u16string::npos);
  EXPECT_EQ(folders[0], win::OpenSSLFilesFolder());
  EXPECT_EQ(folders[1], ExeFolder());
}

TEST(OpenSSLLoader, LoadsTheLibraryBesideTheProgramAndReportsIt) {
  ASSERT_EQ(GetFileAttributesW(reinterpret_cast<const wchar_t*>((win::OpenSSLFilesFolder() + u"libcrypto-3-x64.dll").c_str())),
            INVALID_FILE_ATTRIBUTES)
      << "the prefix's OpenSSL folder must hold no library for this test";
  EXPECT_EQ(OpenSSLStatusText(), u"Not Loaded");
  EXPECT_FALSE(OpenSSLLoaded());
  ASSERT_TRUE(LoadOpenSSL());
  EXPECT_TRUE(OpenSSLLoaded());
  EXPECT_EQ(OpenSSLLoadedFolder(), ExeFolder());
  EXPECT_EQ(OpenSSLVersionText().rfind(u"OpenSSL 3.", 0), 0u);
  EXPECT_EQ(OpenSSLStatusText(), OpenSSLVersionText() + u", " + ExeFolder());
  // The module every call goes through is the one loaded from that folder.
  HMODULE crypto = GetModuleHandleW(L"libcrypto-3-x64.dll");
  ASSERT_NE(crypto, nullptr);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(crypto, path, MAX_PATH);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(path)), ExeFolder() + u"libcrypto-3-x64.dll");
  EXPECT_EQ(vr::acme::Sha256("abc").size(), 32u);
}

// legacy.dll of the build, signed by the build with a throwaway certificate no root vouches
// for (signed_legacy.dll), and copies of both.
TEST(OpenSSLLoader, ASignedFileMustCheckOutAnUnsignedOneIsTakenAsItIs) {
  const std::u16string unsigned_ = ExeFolder() + u"legacy.dll";
  const std::u16string signed_ = ExeFolder() + u"signed_legacy.dll";
  const std::u16string tampered = Temp(u"vr_tampered_signed_legacy.dll");
  const std::u16string text = Temp(u"vr_not_a_program.txt");
  ASSERT_TRUE(Copy(signed_, tampered));
  {
    std::fstream f(std::filesystem::path(tampered), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0x400);
    f.put('\x5a');
  }
  std::ofstream(std::filesystem::path(text)) << "plain text";
  struct Case {
    const char* what;
    std::u16string path;
    win::TCodeSignature expected;
  } cases[] = {
      {"unsigned library", unsigned_, win::TCodeSignature::None},
      {"signed by an untrusted certificate", signed_, win::TCodeSignature::Refused},
      {"signed, then changed", tampered, win::TCodeSignature::Refused},
      {"no program at all", text, win::TCodeSignature::None},
      {"missing", Temp(u"vr_no_such_file.dll"), win::TCodeSignature::Refused},
  };
  for (const Case& c : cases) EXPECT_EQ(win::CheckCodeSignature(c.path), c.expected) << c.what;
  DeleteFileW(reinterpret_cast<const wchar_t*>(tampered.c_str()));
  DeleteFileW(reinterpret_cast<const wchar_t*>(text.c_str()));

}

}  // namespace
