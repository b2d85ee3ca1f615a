// One WRITE of the daily output line, (I4,I5,2I4,2F7.3,F6.2), with the values
// of a run over a year: the format walk, the conversions and the record put
// into the unit's buffer. The unit is connected to /dev/null, so the buffer
// is written out in blocks as in a real run and nothing grows.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "files/output_file.h"
#include "runtime/format.h"
#include "runtime/io.h"
#include "runtime/units.h"

namespace {
// Every allocation of the process is counted, so the benchmark can show that
// a WRITE statement allocates nothing per record.
std::atomic<long> g_allocations{0};
}  // namespace

// (GCC takes these replacements' free() for a mismatch with the new they replace.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace hgrvet::rt;

constexpr int kUnit = 15;
constexpr Site kSite{ProgUnit::Main, 1};

struct Day {
  std::int32_t year, doy, month, day;
  float eto, etr, pcp;
};

// A year of plausible days: ET between 0 and about 0.4 inches, rain mostly
// zero with some wet days.
std::vector<Day> sample_days() {
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<Day> days;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  int doy = 0;
  for (int m = 1; m <= 12; ++m) {
    for (int d = 1; d <= kMonthDays[m - 1]; ++d) {
      ++doy;
      const float season = 0.05f + 0.3f * next();
      const float eto = season * (0.8f + 0.4f * next());
      const float rain = next() < 0.2f ? 1.5f * next() : 0.0f;
      days.push_back({1991, doy, m, d, eto, eto * 1.21f, rain});
    }
  }
  return days;
}

void BM_DailyLineWrite(benchmark::State& state) {
  static const Format kDaily{"(I4,I5,2I4,2F7.3,F6.2)"};
  units().reset();
  units().open(kUnit, "/dev/null", kSite);
  const std::vector<Day> days = sample_days();
  std::size_t i = 0;
  const long allocations_before = g_allocations.load();
  for (auto _ : state) {
    const Day& d = days[i];
    i = i + 1 == days.size() ? 0 : i + 1;
    write(kUnit, kSite, kDaily, d.year, d.doy, d.month, d.day, d.eto, d.etr, d.pcp);
  }
  const long allocations = g_allocations.load() - allocations_before;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["allocs_per_line"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.SetLabel("items = lines");
  units().reset();
}
BENCHMARK(BM_DailyLineWrite);

// The same lines as the program writes them: laid out in the unit's block.
void BM_DailyLineLaidOut(benchmark::State& state) {
  units().reset();
  units().open(kUnit, "/dev/null", kSite);
  const std::vector<Day> days = sample_days();
  std::size_t i = 0;
  for (auto _ : state) {
    const Day& d = days[i];
    i = i + 1 == days.size() ? 0 : i + 1;
    hgrvet::files::write_day(d.year, d.doy, d.month, d.day, d.eto, d.etr, d.pcp, kSite);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel("items = lines");
  units().reset();
}
BENCHMARK(BM_DailyLineLaidOut);

}  // namespace
