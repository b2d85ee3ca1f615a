// The daily record's own roads, held against the general ones: the output
// line laid out field by field straight into the unit's block against the
// WRITE that walks the line's format.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "runtime/format.h"
#include "runtime/io.h"
#include "runtime/units.h"
#include "support/capture.h"

namespace hgrvet::files {
namespace {

const rt::Site kSite{rt::ProgUnit::Main, 97};

struct Day {
  std::int32_t year, doy, month, day;
  float eto, etr, pcp;
};

class StringSink final : public rt::RecordSink {
 public:
  void put(std::string_view record) override { records.emplace_back(record); }
  std::vector<std::string> records;
};

// The line as the WRITE statement makes it: the format walked item by item.
std::string walked(const Day& d) {
  static const rt::Format f{kDayFormat};
  const rt::OutItem items[] = {rt::out(d.year), rt::out(d.doy), rt::out(d.month), rt::out(d.day),
                               rt::out(d.eto),  rt::out(d.etr), rt::out(d.pcp)};
  StringSink sink;
  rt::format_write(f, items, 7, sink);
  EXPECT_EQ(sink.records.size(), 1u);
  return sink.records.empty() ? std::string() : sink.records[0];
}

std::string laid_out(const Day& d) {
  std::string line(kDayLine, '#');
  lay_out_day(line.data(), d.year, d.doy, d.month, d.day, d.eto, d.etr, d.pcp);
  return line;
}

// Named cases, then random ones: ordinary days, every value that does not fit
// its field, signs, zeros that show no sign, Inf and NaN, and any bit pattern.
std::vector<Day> days() {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Day> v = {
      {1990, 1, 1, 1, 0.042f, 0.061f, 0.0f},         {1991, 365, 12, 31, 0.0f, 0.0f, 1.05f},
      {-999, -9999, -99, -99, -99.999f, 999.999f, -9.99f},
      {10000, 100000, 1000, -1000, 1000.0f, -100.0f, 1000.0f},  // every field overflows
      {0, 0, 0, 0, -0.0004f, -0.0f, -0.004f},        {INT32_MIN, INT32_MAX, 7, 8, inf, -inf, nan},
      {2000, 366, 2, 29, 0.0625f, 0.0005f, 0.125f},  {2000, 60, 2, 29, 99.9999f, -9.9995f, 0.375f},
  };
  std::mt19937 rng(1313);
  std::uniform_int_distribution<std::int32_t> small(-200, 20000);
  std::uniform_real_distribution<float> et(-1.0f, 2.0f), pcp(-5.0f, 120.0f);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 20000; ++i) {
    v.push_back({small(rng), small(rng) % 400, small(rng) % 14, small(rng) % 40, et(rng), et(rng), pcp(rng)});
    v.push_back({static_cast<std::int32_t>(bits(rng)), static_cast<std::int32_t>(bits(rng)), small(rng), small(rng),
                 std::bit_cast<float>(bits(rng)), std::bit_cast<float>(bits(rng)), std::bit_cast<float>(bits(rng))});
  }
  return v;
}

// The format is the seven fields and nothing else.
TEST(DayLine, TheFormatIsTheFieldsSideBySide) {
  const rt::Format f{kDayFormat};
  std::vector<DayField> expanded;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const rt::Format::Op& op = f.ops()[i];
    if (op.kind == rt::Format::Kind::End) break;
    ASSERT_TRUE(op.kind == rt::Format::Kind::Integer || op.kind == rt::Format::Kind::Real) << i;
    for (std::uint32_t r = 0; r < op.repeat; ++r)
      expanded.push_back({op.kind == rt::Format::Kind::Real, op.w, op.kind == rt::Format::Kind::Real ? op.d : 0u});
  }
  ASSERT_EQ(expanded.size(), std::size(kDayFields));
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    EXPECT_EQ(expanded[i].real, kDayFields[i].real) << i;
    EXPECT_EQ(expanded[i].w, kDayFields[i].w) << i;
    EXPECT_EQ(expanded[i].d, kDayFields[i].d) << i;
  }
}

TEST(DayLine, LaidOutAsTheFormatWalkLaysItOut) {
  EXPECT_EQ(laid_out({1990, 1, 1, 1, 0.042f, 0.061f, 0.0f}), "1990    1   1   1  0.042  0.061  0.00");
  EXPECT_EQ(laid_out({1991, 365, 12, 31, 0.0f, 0.0f, 1.05f}), "1991  365  12  31  0.000  0.000  1.05");
  for (const Day& d : days()) ASSERT_EQ(laid_out(d), walked(d)) << d.year << " " << d.eto << " " << d.pcp;
}

// Through the unit: lines built in the block and lines that meet its end
// (handed over as records) make the same file as the walked WRITE.
TEST(DayLine, TheFileHoldsTheWalkedLinesOverManyBlocks) {
  test::TempDir dir;
  test::Capture cap;
  const std::string field = dir.file("out.txt");
  rt::units().open(kOutputUnit, field + std::string(80 - field.size(), ' '), kSite);
  std::string want;
  const std::vector<Day> all = days();
  for (std::size_t i = 0; i < all.size() && want.size() < 4 * rt::kFileBufferSize; ++i) {
    const Day& d = all[i];
    write_day(d.year, d.doy, d.month, d.day, d.eto, d.etr, d.pcp, kSite);
    want += walked(d) + "\r\n";
    if (i % 3 == 0) {  // other records between, so the lines meet the block's end at every column
      const std::string odd(i % 17, 'x');
      rt::units().get(kOutputUnit).write_record(odd, kSite);
      want += odd + "\r\n";
    }
  }
  platform::SysError e;
  int unit = 0;
  ASSERT_TRUE(rt::units().close_all(&e, &unit));
  EXPECT_EQ(test::read_file(field), want);
}

}  // namespace
}  // namespace hgrvet::files
