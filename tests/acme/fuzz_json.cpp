// Feeds arbitrary text to the JSON reader the way the ACME client reads the
// authority's answers: into each answer record, and as a plain value; then into
// values of every other kind the mapping reads (classes held by reference, a
// subclass behind a base reference, an object that refers to itself, string
// lists, sets, short strings, 8-bit characters, currency, comp, field hooks),
// and writes each back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "acme/acme_messages.hpp"
#include "acme/json.hpp"

namespace {

using namespace vr::json;

enum class TFlag : uint8_t { a, b, c };
std::vector<std::string> EnumNames(TFlag*) { return {"a", "b", "c"}; }

struct TKinds {
  char c = 0;
  TShortString<8> ss;
  TCurrency money;
  TComp comp;
  TSet<TFlag> flags;
  TFlag flag = TFlag::a;
  std::array<TNullBoolean, 2> nulls;
  TJSONRawValue raw;
  std::vector<uint8_t> bytes;
  TDate day;
  TTime time;
  bool JSONParseField(const std::u16string& path, TJSONParser& p) {
    if (path != u"hooked") return false;
    (void)p.GetInteger();
    return true;
  }
  bool JSONBuildField(const std::u16string& path, TJSONBuilder& b) const {
    if (path != u"raw") return false;
    b.AppendString(raw.Text, true);
    return true;
  }
};
void DescribeRecord(Fields<TKinds>& f) {
  f.Field("c", &TKinds::c)
      .Field("ss", &TKinds::ss)
      .Field("money", &TKinds::money)
      .Field("comp", &TKinds::comp)
      .Field("flags", &TKinds::flags)
      .Field("flag", &TKinds::flag)
      .Field("nulls", &TKinds::nulls)
      .Field("raw", &TKinds::raw)
      .Field("bytes", &TKinds::bytes)
      .Field("day", &TKinds::day)
      .Field("time", &TKinds::time);
}

class TNode {
 public:
  virtual ~TNode() = default;
  std::string name;
  TKinds kinds;
  std::unique_ptr<TNode> next;
  TNode* self = nullptr;
  std::unique_ptr<TStringList> list = std::make_unique<TStringList>();
};
void DescribeClass(Fields<TNode>& f) {
  f.Name("TNode")
      .Field("name", &TNode::name)
      .Field("kinds", &TNode::kinds)
      .Field("next", &TNode::next)
      .Field("self", &TNode::self)
      .Field("list", &TNode::list);
}

class TLeaf : public TNode {
 public:
  std::vector<std::u16string> texts;
};
void DescribeClass(Fields<TLeaf>& f) { f.Name("TLeaf").Parent<TNode>().Field("texts", &TLeaf::texts); }

template <class T>
void Read(std::string_view text) {
  T value{};
  try {
    vr::json::FromJSON(text, value);
    (void)vr::json::ToJSON(value);
  } catch (const vr::Exception&) {
  }
}

void ReadObjects(std::string_view text) {
  RegisterClass<TLeaf>();
  TNode root;
  root.next = std::make_unique<TLeaf>();
  root.next->self = root.next.get();  // written back: a circular reference, reported
  root.self = nullptr;
  try {
    TJSONParser p(text);
    p.ParseObject(&root);
    (void)ToJSON(root);
  } catch (const vr::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Read<vr::acme::TACMEDirectory>(text);
  Read<vr::acme::TACMEAccountInfo>(text);
  Read<vr::acme::TACMEOrderInfo>(text);
  Read<vr::acme::TACMEAuthorization>(text);
  Read<vr::acme::TACMEProblem>(text);
  Read<vr::acme::TJOSERequest>(text);
  Read<TKinds>(text);
  ReadObjects(text);
  try {
    vr::json::TJSONParser p(text);
    p.GetValue();
  } catch (const vr::Exception&) {
  }
  try {
    vr::json::TJSONParser p(text);
    TStringList list;
    p.GetStrings(list);
  } catch (const vr::Exception&) {
  }
  return 0;
}
