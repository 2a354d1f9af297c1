// Feeds arbitrary bytes, as a fetched update-information page, to the reader of the options
// window's update component and to the download-name and digest checks.
#include <cstddef>
#include <cstdint>

#include "options/new_update.hpp"
#include "platform/strings.hpp"

namespace {
class ConstDigest : public vr::options::IDigest {
 public:
  std::string Sha256Hex(std::string_view) override { return "00"; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text = vr::AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  auto v = vr::options::ParseUpdateInfo(vr::shell::SplitLines(text), vr::options::TTagInfo{});
  (void)vr::options::IsPlainFileName(v.ClientFileName);
  ConstDigest d;
  (void)vr::options::DigestMatches(d, "", v.Control);
  std::u16string host, path;
  vr::shell::SplitURL(v.RedirectionURL, host, path);
  (void)vr::shell::IsNewerVersion(u"3.2.8.0", v.ProductVersion, vr::shell::vfStandard);
  return 0;
}
