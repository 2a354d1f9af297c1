// A network configuration made of the adapters a test lists: the best route's interface and
// the traffic counters as set, and a count of the snapshots taken.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "options/network_info.hpp"

namespace vr::fakes {

class FakeNetwork : public options::INetworkConfiguration {
 public:
  std::vector<options::TAdapter> adapters;
  std::optional<uint32_t> best;
  std::map<uint32_t, std::pair<uint64_t, uint64_t>> counters;
  int refreshes = 0;

  void RefreshData() override { ++refreshes; }
  int AdapterCount() const override { return static_cast<int>(adapters.size()); }
  options::TAdapter Adapter(int i) const override { return adapters.at(static_cast<size_t>(i)); }
  std::optional<uint32_t> BestInterfaceIndex() const override { return best; }
  bool TrafficCounters(uint32_t idx, uint64_t& in, uint64_t& out) const override {
    auto it = counters.find(idx);
    if (it == counters.end()) return false;
    in = it->second.first;
    out = it->second.second;
    return true;
  }
};

}  // namespace vr::fakes
