// Helpers of the JSON mapping's tests.
#pragma once

#include <functional>
#include <string>

#include "acme/json.hpp"

namespace json_test {

// "ClassName: message" of the exception that f raises, or "no error".
inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const vr::Exception& e) {
    return std::string(e.ClassName()) + ": " + e.what();
  }
  return "no error";
}

// Restores the process-wide settings a test changes.
struct SettingsGuard {
  std::string nullText = vr::json::JSONNullText;
  bool count = vr::json::JSONCountItemsArrays, store = vr::json::JSONStoreEmptyArrays;
  char dateTimeSeparator = vr::json::JSONDateTimeSeparator;
  vr::json::TFormatSettings format = vr::json::JSONFormatSettings;
  ~SettingsGuard() {
    vr::json::JSONNullText = nullText;
    vr::json::JSONCountItemsArrays = count;
    vr::json::JSONStoreEmptyArrays = store;
    vr::json::JSONDateTimeSeparator = dateTimeSeparator;
    vr::json::JSONFormatSettings = format;
  }
};

}  // namespace json_test
