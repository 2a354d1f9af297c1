// The OpenSSL loader under Wine: the library loaded by its full path from the search folders
// (here the program's own: the test prefix's OpenSSL folder is empty), and the code-signature
// check that a library file carrying a signature must pass before it is loaded.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "acme/acme_crypto.hpp"
#include "acme/openssl_loader.hpp"
#include "acme/win/file_trust_win.hpp"
#include "acme/win/openssl_loader_win.hpp"
#include "file_rights.hpp"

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

// The SID of the user the test runs as, as a text.
std::wstring UserSidText() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  BYTE buf[256];
  DWORD size = sizeof buf;
  const BOOL ok = GetTokenInformation(token, TokenUser, buf, size, &size);
  CloseHandle(token);
  LPWSTR text = nullptr;
  if (!ok || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, &text)) return {};
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// The loader's answer for a descriptor written as SDDL.
::testing::AssertionResult WhoElseCanChangeSddl(const std::wstring& sddl, std::u16string& who) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
    return ::testing::AssertionFailure() << "not a descriptor";
  who = win::WhoElseCanChangeDescriptor(u"C:\\x\\lib.dll", sd);
  LocalFree(sd);
  return ::testing::AssertionSuccess();
}

// Who else can change a file or a folder, from its owner and access list: the rule on
// descriptors written out (the kinds of entry a Windows system gives its folders)...
TEST(OpenSSLLoader, WhoElseCanChangeFollowsTheOwnerAndTheWriteRightsOfOthers) {
  const std::wstring me = UserSidText();
  ASSERT_FALSE(me.empty());
  const std::wstring mine = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + me + L")";
  struct Case {
    const char* what;
    std::wstring sddl;
    const char16_t* who;  // in the answer; none: no one else can change it
  } cases[] = {
      {"this user, the administrators and the system only", L"O:" + me + mine, nullptr},
      {"owned by the administrators", L"O:BA" + mine, nullptr},
      {"owned by the system", L"O:SY" + mine, nullptr},
      {"everyone may read and run it", L"O:" + me + mine + L"(A;;0x1200a9;;;WD)", nullptr},
      {"an entry only for what is created below", L"O:" + me + mine + L"(A;OICIIO;FA;;;BU)", nullptr},
      {"a refusal for everyone", L"O:" + me + mine + L"(D;;FA;;;WD)", nullptr},
      {"the owner's rights", L"O:" + me + mine + L"(A;;FA;;;OW)", nullptr},
      {"everyone may write it", L"O:" + me + mine + L"(A;;FW;;;WD)", u"S-1-1-0"},
      {"the users may add files", L"O:" + me + mine + L"(A;CI;0x2;;;BU)", u"S-1-5-32-545"},
      {"the users may add folders", L"O:" + me + mine + L"(A;CI;0x4;;;BU)", u"S-1-5-32-545"},
      {"the users may delete entries", L"O:" + me + mine + L"(A;;0x40;;;BU)", u"S-1-5-32-545"},
      {"authenticated users with generic full rights", L"O:" + me + mine + L"(A;;GA;;;AU)", u"S-1-5-11"},
      {"everyone may change its rights", L"O:" + me + mine + L"(A;;WD;;;WD)", u"S-1-1-0"},
      {"everyone may take it over", L"O:" + me + mine + L"(A;;WO;;;WD)", u"S-1-1-0"},
      {"everyone may delete it", L"O:" + me + mine + L"(A;;SD;;;WD)", u"S-1-1-0"},
      {"owned by the users", L"O:BU" + mine, u"owned by"},
  };
  for (const Case& c : cases) {
    std::u16string who;
    ASSERT_TRUE(WhoElseCanChangeSddl(c.sddl, who)) << c.what;
    if (!c.who) {
      EXPECT_EQ(who, u"") << c.what;
    } else {
      EXPECT_NE(who.find(c.who), std::u16string::npos) << c.what;
      EXPECT_EQ(who.rfind(u"C:\\x\\lib.dll: ", 0), 0u) << c.what;
    }
  }
  // No access list at all: everyone may do everything.
  PSID meSid = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidW(me.c_str(), &meSid));
  SECURITY_DESCRIPTOR open{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&open, meSid, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
  EXPECT_NE(win::WhoElseCanChangeDescriptor(u"C:\\x\\lib.dll", &open).find(u"no access list"), std::u16string::npos);
  LocalFree(meSid);
}

// The folders "Verify OpenSSL" makes for the OpenSSL files, against the same rule. A folder made
// in the common application data folder without a descriptor of its own inherits what Windows
// gives that folder, among it the users' right to add files and folders (this folder and
// below): the loader refuses it. The program's own descriptor is protected (nothing inherited)
// and passes, and so do the files written into such a folder, which inherit its entries.
TEST(OpenSSLLoader, TheOpenSSLFoldersTheProgramMakesPassTheRuleInheritedOnesDoNot) {
  const std::wstring me = UserSidText();
  ASSERT_FALSE(me.empty());
  const std::u16string made = win::OpenSSLFolderSecurity();
  ASSERT_FALSE(made.empty());
  const std::wstring ours(made.begin(), made.end());
  // What a folder made in C:\ProgramData by this user gets there (owner this user, or the
  // administrators when run elevated), and a file then written into it.
  const std::wstring inherited = L"D:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;ID;FA;;;" + me +
                                 L")(A;OICIIOID;GA;;;CO)(A;OICIID;0x1200a9;;;BU)(A;CIID;0x116;;;BU)";
  const std::wstring fileInOurs = L"D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;FA;;;" + me + L")(A;ID;0x1200a9;;;WD)";
  struct Case {
    const char* what;
    std::wstring sddl;
    const char16_t* who;  // in the answer; none: no one else can change it
  } cases[] = {
      {"the folder as the program makes it", ours, nullptr},
      {"a file written into it", L"O:" + me + fileInOurs, nullptr},
      {"a file written into it when run elevated", L"O:BA" + fileInOurs, nullptr},
      {"a folder inheriting from the common application data folder", L"O:" + me + inherited, u"S-1-5-32-545"},
      {"the same made when run elevated", L"O:BA" + inherited, u"S-1-5-32-545"},
  };
  for (const Case& c : cases) {
    std::u16string who;
    ASSERT_TRUE(WhoElseCanChangeSddl(c.sddl, who)) << c.what;
    if (!c.who)
      EXPECT_EQ(who, u"") << c.what;
    else
      EXPECT_NE(who.find(c.who), std::u16string::npos) << c.what << ": " << std::string(who.begin(), who.end());
  }
  // Owned by this user, and its access list keeps none of what the parent folder would add.
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(ours.c_str(), SDDL_REVISION_1, &sd, nullptr));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(sd, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(sd, &owner, &defaulted));
  LPWSTR ownerText = nullptr;
  ASSERT_TRUE(owner && ConvertSidToStringSidW(owner, &ownerText));
  EXPECT_EQ(std::wstring(ownerText), me);
  LocalFree(ownerText);
  LocalFree(sd);
}

// The folder itself: each missing level is made, one that exists is taken as it is, and a file
// in the way is a failure. (Wine answers a folder's rights from its Unix permissions, not from
// the descriptor it was made with, so the descriptor is only checked above.)
TEST(OpenSSLLoader, MakesEachMissingLevelOfTheOpenSSLFolder) {
  const std::wstring unique = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount64());
  const std::u16string top = Temp(u"vr_ossl_" + std::u16string(unique.begin(), unique.end()));
  const std::u16string folder = top + u"\\ICS-OpenSSL\\lib-openssl\\";
  auto isFolder = [](const std::u16string& f) {
    const DWORD a = GetFileAttributesW(reinterpret_cast<const wchar_t*>(f.c_str()));
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  };
  ASSERT_TRUE(CreateDirectoryW(reinterpret_cast<const wchar_t*>(top.c_str()), nullptr));
  EXPECT_TRUE(win::CreateOpenSSLFolder(folder));
  EXPECT_TRUE(isFolder(top + u"\\ICS-OpenSSL\\lib-openssl"));
  const std::u16string kept = folder + u"kept.txt";
  std::ofstream(std::filesystem::path(kept)) << "kept";
  EXPECT_TRUE(win::CreateOpenSSLFolder(folder)) << "a folder that exists";
  EXPECT_NE(GetFileAttributesW(reinterpret_cast<const wchar_t*>(kept.c_str())), INVALID_FILE_ATTRIBUTES);
  std::ofstream(std::filesystem::path(top + u"\\file")) << "in the way";
  EXPECT_FALSE(win::CreateOpenSSLFolder(top + u"\\file\\lib-openssl"));
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(top), ec);
}

// ... and on real files of the prefix. Wine keeps no descriptor of its own for a file: it
// answers one made from the file's Unix permissions (owner this user; this user and the
// system full rights; everyone reading and running, and writing when the permissions let
// others write), and a descriptor set on the file only adds to those permissions (what it
// does not grant is not taken away). So here a file and a folder as Wine makes them pass, and
// everyone's write rights, once given, are refused.
TEST(OpenSSLLoader, WhoElseCanChangeReadsTheRightsOfRealFiles) {
  using vr::testsupport::TRight;
  const std::wstring unique = std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount64());
  const std::u16string folder = Temp(u"vr_rights_" + std::u16string(unique.begin(), unique.end()));
  const std::u16string file = folder + u"\\lib.dll";
  const std::wstring wfolder(folder.begin(), folder.end()), wfile(file.begin(), file.end());
  ASSERT_TRUE(CreateDirectoryW(wfolder.c_str(), nullptr));
  ASSERT_TRUE(Copy(ExeFolder() + u"legacy.dll", file));
  EXPECT_EQ(win::WhoElseCanChange(file), u"") << "a file as made";
  EXPECT_EQ(win::WhoElseCanChange(folder), u"") << "a folder as made";
  ASSERT_TRUE(vr::testsupport::SetRights(wfile, {{TRight::User, FILE_ALL_ACCESS}, {TRight::Everyone, FILE_ALL_ACCESS}}));
  EXPECT_NE(win::WhoElseCanChange(file).find(u"S-1-1-0"), std::u16string::npos);
  ASSERT_TRUE(vr::testsupport::SetRights(wfolder, {{TRight::User, FILE_ALL_ACCESS}, {TRight::Everyone, FILE_ALL_ACCESS}}));
  EXPECT_NE(win::WhoElseCanChange(folder).find(u"S-1-1-0"), std::u16string::npos);
  // Outside the shared OpenSSL folder nothing is asked.
  EXPECT_EQ(win::WhoElseCanChangeSharedLibrary(file), u"");
  DeleteFileW(wfile.c_str());
  RemoveDirectoryW(wfolder.c_str());
}

}  // namespace
