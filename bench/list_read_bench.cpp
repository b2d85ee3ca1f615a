// List-directed READ of daily records (4 INTEGER, 4 REAL) from a large file of
// daily lines held in memory: records read per second on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/io.h"
#include "runtime/list_numbers.h"
#include "runtime/units.h"

namespace {

using namespace hgrvet::rt;

constexpr int kUnit = 1;
constexpr int kDays = 200000;

// Daily lines as the input file has them: year, month, day, day of year,
// precipitation and three temperatures, CR LF.
std::string daily_file() {
  std::string s;
  s.reserve(static_cast<std::size_t>(kDays) * 40);
  char line[96];
  for (int d = 0; d < kDays; ++d) {
    const int year = 1995 + d / 365;
    const int jd = d % 365 + 1;
    const int month = (jd - 1) / 31 + 1;
    const int day = (jd - 1) % 31 + 1;
    const double pcp = (d % 7 == 0) ? 0.01 * (d % 113) : 0.0;
    const double tmx = 45.0 + (d % 50);
    const double tmn = 22.0 + (d % 31);
    std::snprintf(line, sizeof line, "%d %d %d %d %.2f %.1f %.1f %.1f\r\n", year, month, day, jd, pcp, tmx, tmn,
                  (tmx + tmn) / 2);
    s += line;
  }
  return s;
}

// READs of the daily record by `read` (ny, im, id, jd, pcp, tmx, tmn, tav)
// over the file, opened again when it runs out.
template <class Read>
void read_days(benchmark::State& state, Read read) {
  const std::string file = daily_file();
  std::int32_t ny = 0, im = 0, id = 0, jd = 0;
  float pcp = 0, tmx = 0, tmn = 0, tav = 0;
  int left = 0;
  std::int64_t records = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      units().open_memory(kUnit, file);
      left = kDays;
      state.ResumeTiming();
    }
    read(ny, im, id, jd, pcp, tmx, tmn, tav);
    --left;
    ++records;
    benchmark::DoNotOptimize(tav);
  }
  state.SetItemsProcessed(records);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

const Site kSite{ProgUnit::Main, 1};

// The full list-directed scan over an item array.
void BM_ListReadDailyRecord(benchmark::State& state) {
  read_days(state, [](std::int32_t& ny, std::int32_t& im, std::int32_t& id, std::int32_t& jd, float& pcp, float& tmx,
                      float& tmn, float& tav) {
    const Item items[] = {item(ny), item(im), item(id), item(jd), item(pcp), item(tmx), item(tmn), item(tav)};
    read_list(kUnit, kSite, items, 8);
  });
}
BENCHMARK(BM_ListReadDailyRecord);

// The daily READ as the program makes it: a record of plain numbers taken whole.
void BM_ReadNumbersDailyRecord(benchmark::State& state) {
  read_days(state, [](std::int32_t& ny, std::int32_t& im, std::int32_t& id, std::int32_t& jd, float& pcp, float& tmx,
                      float& tmn, float& tav) { read_numbers(kUnit, kSite, ny, im, id, jd, pcp, tmx, tmn, tav); });
}
BENCHMARK(BM_ReadNumbersDailyRecord);

}  // namespace
