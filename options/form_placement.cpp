/*
 * Stores a window's placement as four DWORD values and reads it back, under one registry key per
 * application title and window class. Both directions build the key with KeyOf, so a placement is
 * found again only under the title and class it was written with.
 */
#include "options/form_placement.hpp"

namespace vr::options {

TkvFormStorage::TkvFormStorage(shell::IRegistry& registry, std::u16string_view basePath)
    : registry_(registry), base_(basePath) {
  // KeyOf appends the title straight to the base, so the base has to end in a backslash.
  if (base_.empty() || base_.back() != u'\\') base_ += u'\\';
}

std::u16string TkvFormStorage::KeyOf(std::u16string_view applicationTitle, std::u16string_view formClassName) const {
  return base_ + std::u16string(applicationTitle) + u"\\" + std::u16string(formClassName);
}

std::optional<FormPlacement> TkvFormStorage::ReadFormPlacement(std::u16string_view applicationTitle,
                                                               std::u16string_view formClassName) {
  const std::u16string key = KeyOf(applicationTitle, formClassName);
  int values[4] = {};
  const char16_t* names[4] = {u"Left", u"Top", u"Width", u"Height"};
  for (int i = 0; i < 4; ++i) {
    auto v = registry_.Read(key, names[i]);
    if (!v || v->type != shell::RegType::DWord) return std::nullopt;
    // The int32_t step keeps the sign: -8 is written as 0xFFFFFFF8 and comes back as -8.
    values[i] = static_cast<int>(static_cast<int32_t>(v->number));
  }
  return FormPlacement{values[0], values[1], values[2], values[3]};
}

bool TkvFormStorage::WriteFormPlacement(std::u16string_view applicationTitle, std::u16string_view formClassName,
                                        const FormPlacement& p) {
  const std::u16string key = KeyOf(applicationTitle, formClassName);
  if (!registry_.OpenKey(key)) return false;
  auto dword = [](int v) {
    shell::RegValue r;
    r.type = shell::RegType::DWord;
    r.number = static_cast<uint32_t>(v);
    return r;
  };
  bool ok = registry_.Write(key, u"Left", dword(p.left));
  // Write stands left of ok, so it runs even after an earlier value failed.
  ok = registry_.Write(key, u"Top", dword(p.top)) && ok;
  ok = registry_.Write(key, u"Width", dword(p.width)) && ok;
  ok = registry_.Write(key, u"Height", dword(p.height)) && ok;
  return ok;
}

}  // namespace vr::options
