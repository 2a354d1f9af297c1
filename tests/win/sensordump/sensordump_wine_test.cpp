// sensordump.exe as it is used: this test program publishes the SpeedFan section
// itself (named mapping, fields written at their byte offsets), keeps it alive while
// it runs sensordump.exe from the same folder, and compares the program's standard
// output, standard error and exit code byte for byte (CRLF as the console runtime
// writes them).

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sensordump/record_builder.hpp"
#include "sensordump/sensor_record.hpp"

using namespace vr::sensordump;
using vr::sensordump::testing::RecordBuilder;

namespace {

struct RunResult {
  DWORD exitCode = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

std::wstring ProgramPath() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"sensordump.exe";
}

std::string ReadAll(HANDLE pipe) {
  std::string data;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) data.append(buf, got);
  return data;
}

RunResult RunSensordump() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  EXPECT_TRUE(CreatePipe(&outRead, &outWrite, &sa, 0));
  EXPECT_TRUE(CreatePipe(&errRead, &errWrite, &sa, 0));
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  PROCESS_INFORMATION pi{};
  std::wstring app = ProgramPath();
  std::wstring cmd = L"\"" + app + L"\"";
  RunResult r;
  const BOOL started =
      CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  EXPECT_TRUE(started) << "cannot start sensordump.exe, error " << GetLastError();
  if (started) {
    std::thread errReader([&] { r.err = ReadAll(errRead); });
    r.out = ReadAll(outRead);
    errReader.join();
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, &r.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return r;
}

// The hardware monitor's side: a named section of `size` bytes holding `bytes`.
class Publisher {
 public:
  Publisher(const std::vector<std::uint8_t>& bytes, DWORD size) {
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, kSharedMemoryName);
    EXPECT_NE(mapping_, nullptr) << GetLastError();
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    if (!mapping_) return;
    void* view = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, size);
    EXPECT_NE(view, nullptr) << GetLastError();
    if (!view) return;
    std::memcpy(view, bytes.data(), std::min<std::size_t>(bytes.size(), size));
    UnmapViewOfFile(view);
  }
  // A section backed by a file of `bytes` (a file mapping takes the file's size).
  Publisher(const std::vector<std::uint8_t>& bytes, const std::wstring& file) {
    file_ = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    EXPECT_NE(file_, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    mapping_ = CreateFileMappingA(file_, nullptr, PAGE_READONLY, 0, 0, kSharedMemoryName);
    EXPECT_NE(mapping_, nullptr) << GetLastError();
  }
  explicit Publisher(const std::vector<std::uint8_t>& bytes) : Publisher(bytes, static_cast<DWORD>(bytes.size())) {}
  ~Publisher() {
    if (mapping_) CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

 private:
  HANDLE mapping_ = nullptr;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

std::wstring TempFile() {
  wchar_t dir[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"sfd", 0, name);
  return name;
}

TEST(SensordumpProgram, PrintsThePublishedRecord) {
  Publisher pub(RecordBuilder(kRecordSize, 0x7F)
                    .Version(1)
                    .Flags(0)
                    .Temperatures({4250, 3875, 5000})
                    .Fans({1200, 0})
                    .Counts(3, 2, 0)
                    .Bytes());
  const RunResult r = RunSensordump();
  EXPECT_EQ(r.out, "Version: 1\r\nFlags: 0\r\nTemperatures: 42.50 38.75 50.00\r\nFans: 1200 0\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0u);
}

TEST(SensordumpProgram, PrintsNegativeValuesAllLinesAndAtMostThirtyTwoValues) {
  RecordBuilder b;
  for (int i = 0; i < 32; ++i) b.I32(kFansOffset + 4 * i, 1000 + i);
  b.Version(513).Flags(6).Temperatures({-150, 2150}).Voltages({1205, -5, 330}).U16(kFanCountOffset, 40);
  Publisher pub(b.Bytes());
  std::string fans = "Fans:";
  for (int i = 0; i < 32; ++i) fans += " " + std::to_string(1000 + i);
  const RunResult r = RunSensordump();
  EXPECT_EQ(r.out, "Version: 513\r\nFlags: 6\r\nTemperatures: -1.50 21.50\r\n" + fans +
                       "\r\nVoltages: 12.05 -0.05 3.30\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0u);
}

TEST(SensordumpProgram, AllCountsZeroInAPageSizedSection) {
  // Sections are usually larger than the record; what follows it is not read.
  Publisher pub(RecordBuilder(4096, 0xEE).Version(2).Flags(1).Counts(0, 0, 0).Bytes());
  const RunResult r = RunSensordump();
  EXPECT_EQ(r.out, "Version: 2\r\nFlags: 1\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitCode, 0u);
}

TEST(SensordumpProgram, NoSectionIsExitCodeOneWithNothingOnStandardOutput) {
  const RunResult r = RunSensordump();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "SpeedFan OpenFileMapping Error.\r\n");
  EXPECT_EQ(r.exitCode, 1u);
}

// A section smaller than the record: the view of the whole record is refused. The
// section is backed by a 64-byte file, so it has exactly that size; a paging-file
// section of 64 bytes would not do under Wine, which rounds it up to a whole page
// and maps the 402 bytes.
TEST(SensordumpProgram, SectionSmallerThanTheRecordIsExitCodeTwo) {
  Publisher pub(RecordBuilder(64).Version(1).Bytes(), TempFile());
  const RunResult r = RunSensordump();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "SpeedFan MapViewOfFile Error.\r\n");
  EXPECT_EQ(r.exitCode, 2u);
}

}  // namespace
