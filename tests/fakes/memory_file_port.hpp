// In-memory stand-in for the file port: files are a map of path to bytes.
#pragma once

#include <map>
#include <string>

#include "platform/ini.hpp"

namespace vr::fakes {

class MemoryFilePort : public IFilePort {
 public:
  std::map<std::u16string, std::string> files;
  int writes = 0;
  bool failWrites = false;  // as if the disk filled up while the temporary file was written

  bool ReadAll(const std::u16string& path, std::string& bytes) override {
    auto it = files.find(path);
    if (it == files.end()) return false;
    bytes = it->second;
    return true;
  }
  void WriteAtomic(const std::u16string& path, std::string_view bytes) override {
    if (failWrites) throw EFCreateError(u"Cannot write file \"" + path + u"\"");
    files[path].assign(bytes);
    ++writes;
  }
};

}  // namespace vr::fakes
