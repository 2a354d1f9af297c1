// Files of the Wine tests: the folder of the running test program, whole files as
// text, and waiting for a file that a program under test writes line by line.
#pragma once

#include <windows.h>

#include <string>

namespace vr::testsupport {

// The folder of the running program (the build's bin folder), without a trailing "\".
std::string ExeFolder();

// Copies the program (Vantorel.exe of the build's bin folder) to exe, with the DLLs it
// loads from its own folder (OpenSSL's) beside it, as an installation has them, and sets
// every host setting of the copy's per-user key to this machine (program_hosts.hpp).
bool CopyProgram(const std::string& exe);

// The whole file as bytes; empty when it cannot be read.
std::string ReadFileText(const std::string& path);

// The number of "\n" in text.
int CountLines(const std::string& text);

// Polls the file until it holds at least n lines; false after ms milliseconds.
bool WaitLines(const std::string& path, int n, DWORD ms = 15000);

}  // namespace vr::testsupport
