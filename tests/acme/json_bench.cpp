// JSON write and read of the ACME order record: the mapping against nlohmann::json
// on the same record. Built, not run by ctest.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "acme/acme_messages.hpp"
#include "acme/json.hpp"

using namespace vr::acme;

namespace {

// Fields not set here (notBefore, notAfter, certificate, type, detail) keep their defaults, so the
// benchmarks also cover the cost of unset members.
TACMEOrderInfo SampleOrder() {
  TACMEOrderInfo o;
  o.status = "pending";
  o.expires = "2026-12-18T01:27:00Z";
  o.identifiers = {{"dns", "vantorel.test"}, {"dns", "www.vantorel.test"}, {"dns", "mail.vantorel.test"}};
  o.authorizations = {"https://localhost:14000/authZ/0fJ2kVxDqLc1m8aB3sXyZ", "https://localhost:14000/authZ/7pQmNw4EeRt9uYiO2lKjH",
                      "https://localhost:14000/authZ/Zx8cVb7nM6aS5dF4gH3jK"};
  o.finalize = "https://localhost:14000/finalize-order/Qk3aV9x8W7y6Z5";
  return o;
}

// Copies the record into a json tree member by member; unset strings go in as empty strings, not
// as null.
nlohmann::json ToNlohmann(const TACMEOrderInfo& o) {
  nlohmann::json j;
  j["status"] = o.status;
  j["expires"] = o.expires;
  j["notBefore"] = o.notBefore;
  j["notAfter"] = o.notAfter;
  auto ids = nlohmann::json::array();
  // Since ids is an array, each pair of two-element lists becomes one object,
  // {"type":...,"value":...}, and not a nested array.
  for (const auto& i : o.identifiers) ids.push_back({{"type", i.type}, {"value", i.value}});
  j["identifiers"] = ids;
  j["authorizations"] = o.authorizations;
  j["finalize"] = o.finalize;
  j["certificate"] = o.certificate;
  j["type"] = o.type;
  j["detail"] = o.detail;
  return j;
}

TACMEOrderInfo FromNlohmann(const nlohmann::json& j) {
  TACMEOrderInfo o;
  auto str = [&](const char* k, std::string& s) {
    // A missing key or a value that is not a string, such as null, leaves the field at its
    // default; get alone would throw on null.
    auto it = j.find(k);
    if (it != j.end() && it->is_string()) s = it->get<std::string>();
  };
  str("status", o.status), str("expires", o.expires), str("notBefore", o.notBefore), str("notAfter", o.notAfter);
  str("finalize", o.finalize), str("certificate", o.certificate), str("type", o.type), str("detail", o.detail);
  if (auto it = j.find("identifiers"); it != j.end())
    for (const auto& i : *it) o.identifiers.push_back({i.value("type", ""), i.value("value", "")});
  if (auto it = j.find("authorizations"); it != j.end()) o.authorizations = it->get<std::vector<std::string>>();
  return o;
}

void BM_MappingWriteOrder(benchmark::State& state) {
  const TACMEOrderInfo o = SampleOrder();
  // DoNotOptimize keeps the otherwise unused text from being optimized away together with the work
  // that makes it.
  for (auto _ : state) benchmark::DoNotOptimize(vr::json::ToJSON(o));
}
BENCHMARK(BM_MappingWriteOrder);

void BM_MappingReadOrder(benchmark::State& state) {
  const std::string text = vr::json::ToJSON(SampleOrder());
  for (auto _ : state) {
    // A fresh record per pass, so no pass starts with strings or lists filled by the one before.
    TACMEOrderInfo o;
    vr::json::FromJSON(text, o);
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_MappingReadOrder);

void BM_NlohmannWriteOrder(benchmark::State& state) {
  const TACMEOrderInfo o = SampleOrder();
  // Tree building and dump are timed together, because the mapping also goes from record to text
  // in one call.
  for (auto _ : state) benchmark::DoNotOptimize(ToNlohmann(o).dump());
}
BENCHMARK(BM_NlohmannWriteOrder);

void BM_NlohmannReadOrder(benchmark::State& state) {
  // The text comes from the mapping's writer, as in BM_MappingReadOrder, so both readers parse the
  // same bytes.
  const std::string text = vr::json::ToJSON(SampleOrder());
  for (auto _ : state) benchmark::DoNotOptimize(FromNlohmann(nlohmann::json::parse(text)));
}
BENCHMARK(BM_NlohmannReadOrder);

}  // namespace

BENCHMARK_MAIN();
