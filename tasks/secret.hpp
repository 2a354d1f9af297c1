// A secret (a task's password) held in memory only: never copied by accident,
// wiped when it is replaced or goes.
#pragma once

#include <string>

namespace vr::tasks {

class SecretString {
 public:
  SecretString() = default;
  SecretString(const SecretString&) = delete;
  SecretString& operator=(const SecretString&) = delete;
  ~SecretString() { Wipe(); }

  void Assign(const std::u16string& value) {
    Wipe();
    value_ = value;
  }
  const std::u16string& Reveal() const { return value_; }  // for the registration call only
  bool Empty() const { return value_.empty(); }
  void Wipe() {
    volatile char16_t* p = value_.data();
    for (size_t i = 0; i < value_.size(); ++i) p[i] = 0;
    value_.clear();
    value_.shrink_to_fit();
  }

 private:
  std::u16string value_;
};

}  // namespace vr::tasks
