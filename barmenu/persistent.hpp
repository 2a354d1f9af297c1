// Base of the settings objects: a value object that can copy another by class.
#pragma once

#include "platform/exceptions.hpp"

namespace vr {

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  TPersistent() = default;
  TPersistent(const TPersistent&) = delete;
  TPersistent& operator=(const TPersistent&) = delete;

  // Copies what the class knows of Source; an unrelated class raises EConvertError
  // ("Cannot assign a X to a Y.") and leaves this object unchanged.
  virtual void Assign(const TPersistent& source) { AssignError(source); }
  virtual const char* ClassName() const { return "TPersistent"; }

 protected:
  [[noreturn]] void AssignError(const TPersistent& source) const {
    throw EConvertError(FormatPlaceholders("Cannot assign a %s to a %s.", {source.ClassName(), ClassName()}));
  }
};

}  // namespace vr
