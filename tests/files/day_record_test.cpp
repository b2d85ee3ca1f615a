// The daily record's own roads, held against the general ones: the READ of
// a record of plain numbers against the full list-directed scan, and the
// output line laid out field by field straight into the unit's block against
// the WRITE that walks the line's format.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "runtime/format.h"
#include "runtime/io.h"
#include "runtime/list_numbers.h"
#include "runtime/platform.h"
#include "runtime/units.h"
#include "support/capture.h"

namespace hgrvet::files {
namespace {

const rt::Site kSite{rt::ProgUnit::Main, 97};

// ---------------------------------------------------------------- the READ

constexpr int kInUnit = 1;

// READ after READ of the daily record's items from `input` until a
// diagnostic ends the run: each READ's values (integers in decimal, reals as
// bit patterns; an item keeps its value across READs, so nulls show), then
// what reached standard error and the status.
template <class Read>
std::string transcript(const std::string& input, Read read) {
  test::Capture cap;
  rt::units().open_memory(kInUnit, input);
  std::int32_t ny = -7, im = -7, id = -7, jd = -7;
  float pcp = -7.5f, tmx = -7.5f, tmn = -7.5f, tav = -7.5f;
  std::string out;
  const int status = cap.run([&] {
    for (int reads = 0; reads < 1000; ++reads) {
      read(ny, im, id, jd, pcp, tmx, tmn, tav);
      char buf[160];
      std::snprintf(buf, sizeof buf, "%d %d %d %d %08X %08X %08X %08X\n", ny, im, id, jd,
                    std::bit_cast<std::uint32_t>(pcp), std::bit_cast<std::uint32_t>(tmx),
                    std::bit_cast<std::uint32_t>(tmn), std::bit_cast<std::uint32_t>(tav));
      out += buf;
    }
  });
  return out + cap.err + "status " + std::to_string(status);
}

std::string by_records(const std::string& input) {
  return transcript(input, [](std::int32_t& ny, std::int32_t& im, std::int32_t& id, std::int32_t& jd, float& pcp,
                              float& tmx, float& tmn, float& tav) {
    rt::read_numbers(kInUnit, kSite, ny, im, id, jd, pcp, tmx, tmn, tav);
  });
}
std::string by_scan(const std::string& input) {
  return transcript(input, [](std::int32_t& ny, std::int32_t& im, std::int32_t& id, std::int32_t& jd, float& pcp,
                              float& tmx, float& tmn, float& tav) {
    const rt::Item items[] = {rt::item(ny),  rt::item(im),  rt::item(id),  rt::item(jd),
                              rt::item(pcp), rt::item(tmx), rt::item(tmn), rt::item(tav)};
    rt::read_list(kInUnit, kSite, items, 8);
  });
}

TEST(DayRead, RecordsReadAsTheFullScanReadsThem) {
  const char* const inputs[] = {
      "1995 1 1 1 0.00 45.0 22.0 33.5 31.2\r\n1995 1 2 2 0.10 50.0 25.0 37.5 30\r\n",
      "1995 1 1 1 0.00 45.0 22.0 33.5\n1995 1 2 2 0.10 50.0 25.0 37.5",  // a last line without LF
      "1995\t1\t1\t1\t0.00\t45.0\t22.0\t33.5\r\n  1995 , 1,1 ,1,.5,+45.,-22.0 , 33.5,\r\n",
      "1995 1 1 1,,45.0 22.0 33.5 1\n2 3 4 5 6 7 8 9\n",      // a null
      ",1995 1 1 1 0 45 22 33\n1 2 3 4 5 6 7 8\n",           // a leading comma is a null
      "1995 1 1 1 0 45 / 33.5\n1 2 3 4 5 6 7 8\n",           // a slash ends the list
      "1995 1 1 1 0 45 22\r\n33.5 31.2\r\n1 2 3 4 5 6 7 8\r\n",  // seven values: the eighth from the next line
      "1995 1 1 1 0 45 22\r 33.5\n9 9 9 9 9 9 9 9\n",        // a CR ends the record
      "1995 1 1 1 0 45 22 33.5\r\r\n\n\n  \n1 2 3 4 5 6 7 8\n",
      "\n\n1995 1 1 1 0 45 22 33.5\n",                        // empty lines first
      "1995 1 1 1 4*1.5\n1 2 3 4 5 6 7 8\n",                  // a repeat
      "1995 1 1 1 0 1E2 22 33.5\n1 2 3 4 5 6 7 8\n",          // an exponent
      "1995 1 1 1 0 45 22 12345678901\n1995 1 1 0000000001 0 45 22 33\n",  // long digits
      "1995 1 1 2147483648 0 45 22 33.5\n",                   // INTEGER range
      "1995 1 1 1 0 45a 22 33.5\n",                           // an invalid character
      "1995 1 1 1 0 '45' 22 33.5\n",                          // a quote
      "1995 1 1 1 0 (45) 22 33.5\n",                          // a parenthesis
      "1995 1 1 1 0 * 22 33.5\n",                             // an asterisk
      "1995 1 1 1.5 0 45 22 33.5\n",                          // a point in an INTEGER
      "1995 1 1 1 0 45 22 1.2.3\n",
      "- + 1 1 . -. +. 0\n",                                  // signs and points alone
      "1995 1 1 1 0 45 22 33.5",                               // no line end at all
      "",
  };
  for (const char* in : inputs) EXPECT_EQ(by_records(in), by_scan(in)) << in;
}

// Daily records with random damage: each line a plain record or one with
// characters swapped for others the scan treats in its own way.
TEST(DayRead, DamagedRecordsReadAsTheFullScanReadsThem) {
  std::mt19937 rng(1304);
  const std::string alphabet = " \t,/*'\"()\r\n0123456789.+-Eea";
  for (int n = 0; n < 3000; ++n) {
    std::string in;
    const int lines = 1 + static_cast<int>(rng() % 5);
    for (int l = 0; l < lines; ++l) {
      std::string line = "1995 1 " + std::to_string(rng() % 31) + " " + std::to_string(rng() % 366) + " 0." +
                         std::to_string(rng() % 100) + " 45." + std::to_string(rng() % 10) + " -2" +
                         std::to_string(rng() % 10) + " 33.5 31.2";
      const int damage = static_cast<int>(rng() % 4);
      for (int d = 0; d < damage; ++d) line[rng() % line.size()] = alphabet[rng() % alphabet.size()];
      in += line + (rng() % 2 ? "\r\n" : "\n");
    }
    ASSERT_EQ(by_records(in), by_scan(in)) << in;
  }
}

// ------------------------------------------------------------------ the WRITE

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
  test::WorkDir dir;
  test::Capture cap;
  const std::string field = dir.file("out.txt");
  rt::units().open(kOutputUnit, test::field80(field), kSite);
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

// A request to stop is honoured before the daily line as before any record:
// the file holds the lines written before it, and the run ends with 128 +
// the signal number.
TEST(DayLine, ARequestToStopEndsTheRunBeforeTheLine) {
  test::WorkDir dir;
  test::Capture cap;
  const std::string field = dir.file("out.txt");
  rt::units().open(kOutputUnit, test::field80(field), kSite);
  const Day d{1990, 1, 1, 1, 0.042f, 0.061f, 0.0f};
  const int status = cap.run([&] {
    for (int i = 0; i < 3; ++i) write_day(d.year, d.doy, d.month, d.day, d.eto, d.etr, d.pcp, kSite);
    platform::interrupt_signal.store(SIGTERM);
    write_day(d.year, d.doy, d.month, d.day, d.eto, d.etr, d.pcp, kSite);
  });
  platform::interrupt_signal.store(0);
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(test::read_file(field), walked(d) + "\r\n" + walked(d) + "\r\n" + walked(d) + "\r\n");
}

}  // namespace
}  // namespace hgrvet::files
