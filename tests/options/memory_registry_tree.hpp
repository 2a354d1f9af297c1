// An in-memory registry tree for the export tests: keys in insertion order,
// values in insertion order, names compared without case as in the registry.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "options/registry_backup.hpp"
#include "platform/strings.hpp"

namespace vr::fakes {

// A missing key and a key that exists but holds nothing give different answers here: the listing
// methods return nullopt for the first and an empty vector for the second.
class MemoryRegistryTree : public options::IRegistryTree {
 public:
  // Children are held through unique_ptr, so a Node pointer from Find stays valid when more
  // siblings are appended and the vector moves its elements.
  struct Node {
    std::u16string name;
    std::vector<std::pair<std::u16string, options::RegValueData>> values;
    std::vector<std::unique_ptr<Node>> children;
    // ValueNames and SubkeyNames honour this flag; Find and ReadValue do not look at it.
    bool unreadable = false;  // cannot be opened
  };
  std::map<options::RegRoot, Node> roots;

  // Walks the path one part at a time from the root's node. Empty parts are skipped, so "A\\B",
  // "A\\\\B" and "A\\B\\" lead to the same key, and an empty path gives the root itself. Without
  // create, the first missing part ends the walk with nullptr.
  Node* Find(options::RegRoot root, std::u16string_view path, bool create) {
    Node* n = &roots[root];
    size_t start = 0;
    while (start < path.size()) {
      size_t end = path.find(u'\\', start);
      if (end == std::u16string_view::npos) end = path.size();
      std::u16string_view part = path.substr(start, end - start);
      // For the last part this becomes path.size() + 1, which ends the loop.
      start = end + 1;
      if (part.empty()) continue;
      Node* next = nullptr;
      for (auto& c : n->children)
        if (SameTextAscii(c->name, part)) next = c.get();
      if (!next) {
        if (!create) return nullptr;
        n->children.push_back(std::make_unique<Node>());
        next = n->children.back().get();
        next->name = std::u16string(part);
      }
      n = next;
    }
    return n;
  }

  std::optional<std::vector<std::u16string>> ValueNames(options::RegRoot root, std::u16string_view path) override {
    Node* n = Find(root, path, false);
    if (!n || n->unreadable) return std::nullopt;
    std::vector<std::u16string> out;
    for (auto& v : n->values) out.push_back(v.first);
    return out;
  }
  std::optional<std::vector<std::u16string>> SubkeyNames(options::RegRoot root, std::u16string_view path) override {
    Node* n = Find(root, path, false);
    if (!n || n->unreadable) return std::nullopt;
    std::vector<std::u16string> out;
    for (auto& c : n->children) out.push_back(c->name);
    return out;
  }
  std::optional<options::RegValueData> ReadValue(options::RegRoot root, std::u16string_view path,
                                                 std::u16string_view name) override {
    Node* n = Find(root, path, false);
    if (!n) return std::nullopt;
    for (auto& v : n->values)
      if (SameTextAscii(v.first, name)) return v.second;
    return std::nullopt;
  }
  // Filling the tree.
  bool CreateKey(options::RegRoot root, std::u16string_view path) { return Find(root, path, true); }
  // Creates the keys on the way. A value already stored under the name, in whatever case, keeps
  // its place and its first spelling; only the data is replaced.
  void SetValue(options::RegRoot root, std::u16string_view path, std::u16string_view name,
                const options::RegValueData& value) {
    Node* n = Find(root, path, true);
    for (auto& v : n->values)
      if (SameTextAscii(v.first, name)) {
        v.second = value;
        return;
      }
    n->values.emplace_back(std::u16string(name), value);
  }
};

}  // namespace vr::fakes
