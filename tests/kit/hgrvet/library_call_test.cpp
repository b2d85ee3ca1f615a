// The companion tools' shared layer: the road of a report raised inside a
// library call, one READ statement with the lines it used, hgrvet's calendar
// from src/et, and the latitude options.
#include "kit/hgrvet/library_call.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/hgrvet/calendar.h"
#include "kit/hgrvet/et_calls.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/hgrvet/records.h"
#include "kit/hgrvet/station_options.h"
#include "runtime/checks.h"
#include "runtime/io.h"
#include "runtime/platform.h"
#include "runtime/units.h"

namespace hgrvet::kit {
namespace {

constexpr rt::Site kSite{rt::ProgUnit::Main, 63};
constexpr int kUnit = 1;

TEST(LibraryCall, ReaderReportBecomesAFaultAndTheHandlerIsRestored) {
  rt::units().open_memory(kUnit, "12a 4\n");
  std::int32_t v = 0;
  const rt::Item items[] = {rt::item(v)};
  try {
    LibraryCalls calls;
    rt::read_list(kUnit, kSite, items, 1);
    FAIL() << "no report";
  } catch (const LibraryFault& f) {
    EXPECT_EQ(f.fault.msg, rt::Msg::InvalidCharacter);
    EXPECT_EQ(f.fault.level, rt::kWarning);
    EXPECT_EQ(f.fault.message, "Invalid decimal character a was detected (unit= 1).");
    EXPECT_EQ(f.fault.record, "12a 4");
    EXPECT_EQ(f.fault.column, 3);
    EXPECT_EQ(f.fault.site.line, 63);
  }
  EXPECT_EQ(v, 0);  // the item is not written on a failure
  // The scope put back the plain road: no handler is left behind.
  EXPECT_EQ(rt::set_fault_handler(nullptr), nullptr);
}

// A failing system call on a file unit (diagnostic 0022) takes the same road.
long refuse_read(platform::Handle, void*, std::size_t, platform::SysError* e) {
  *e = platform::SysError{"Input/output error", "read", 5};
  return -1;
}

TEST(LibraryCall, SystemErrorOfAFileUnitBecomesAFault) {
  const char* base = std::getenv("HGRVET_TEST_TMP");
  const std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / "tools_library_call_0022";
  std::filesystem::create_directories(dir);
  const std::string name = (dir / "in.txt").string();
  { std::ofstream(name) << "1\n"; }
  constexpr int kFileUnit = 41;
  platform::Ops& os = platform::ops();
  const platform::Ops saved = os;
  try {
    LibraryCalls calls;
    rt::units().open(kFileUnit, name, kSite);
    os.read = refuse_read;
    rt::units().get(kFileUnit).read_record(kSite);
    ADD_FAILURE() << "no report";
  } catch (const LibraryFault& f) {
    EXPECT_EQ(f.fault.msg, rt::Msg::SystemError);
    EXPECT_EQ(f.fault.level, rt::kSerious);
    EXPECT_EQ(f.fault.message, "Input/output error (read, errno=5, unit=41).");
  }
  os = saved;
  rt::units().reset();  // the file unit closed again
  EXPECT_EQ(rt::set_fault_handler(nullptr), nullptr);
}

TEST(LibraryCall, ReportsOfSrcEtArriveWithTheirValue) {
  {
    LibraryCalls calls;
    // TMX 35 F and TMN 42.1 F: TMAX - TMIN = 3/1.8 - 10.1/1.8 = -3.9444 C.
    try {
      hargreaves_value(30.0f, 35.0f, 42.1f, 38.0f);
      ADD_FAILURE() << "no report for a maximum below the minimum";
    } catch (const LibraryFault& f) {
      EXPECT_EQ(f.fault.msg, rt::Msg::SqrtNegative);
      EXPECT_EQ(f.fault.level, rt::kError);
      EXPECT_EQ(f.fault.message.rfind("In SQRT(x), x.lt.0.0 (x=-0.39444", 0), 0u) << f.fault.message;
    }
    // Beyond the polar circle DAYLIT stops at the sunset angle's root, in DAYLIT.
    try {
      daylit_ra(70.0f, 365);
      ADD_FAILURE() << "no report for a polar latitude";
    } catch (const LibraryFault& f) {
      EXPECT_EQ(f.fault.msg, rt::Msg::SqrtNegative);
      EXPECT_EQ(f.fault.site.unit, rt::ProgUnit::Daylit);
    }
    // Inside the circles the table is filled: day 172 (21 June) at 40 N is
    // about 41.6 MJ m-2 day-1 (FAO-56 Table 2.6 gives 41.7 for 40 N in June).
    const std::array<float, 366> ra = daylit_ra(40.0f, 365);
    EXPECT_NEAR(ra[171], 41.6f, 0.3f);
  }
  EXPECT_EQ(rt::set_fault_handler(nullptr), nullptr);
}

std::vector<std::int32_t> ints(int n) { return std::vector<std::int32_t>(static_cast<std::size_t>(n), -1); }

TEST(ReadStatement, LinesUsedFollowTheReader) {
  struct Case {
    const char* name;
    const char* text;
    int first, items;
    int last_line;
    bool eof;
    std::vector<std::int32_t> values;
  };
  const Case cases[] = {
      {"one line", "1 2 3 9\n", 1, 3, 1, false, {1, 2, 3}},
      {"values continue past blank lines", "1 2\n\n \n3\n4 5 6\n", 1, 3, 4, false, {1, 2, 3}},
      {"a later statement starts on its own line", "1 2\n\n \n3\n4 5 6\n", 5, 3, 5, false, {4, 5, 6}},
      {"a carriage return ends the record", "1\r2\n3\n", 1, 2, 2, false, {1, 3}},
      {"CR LF line ends", "7 8\r\n9\r\n", 1, 3, 2, false, {7, 8, 9}},
      {"the end of the file", "1 2\n", 1, 3, 1, true, {1, 2, -1}},
      {"a slash ends the list", "1 /\n2 3\n", 1, 3, 1, false, {1, -1, -1}},
      {"beyond the last line", "1\n", 2, 1, 2, true, {-1}},
      // Lines 2-11 and 13-15 blank: the lines used are found past long runs.
      {"ten blank lines", "1\n\n\n\n\n\n\n\n\n\n\n2\n\n\n\n3 4\n", 1, 2, 12, false, {1, 2}},
      {"two runs of blank lines", "1\n\n\n\n\n\n\n\n\n\n\n2\n\n\n\n3 4\n", 1, 3, 16, false, {1, 2, 3}},
      {"blank lines to the end", "1\n\n\n\n\n\n\n\n", 1, 2, 8, true, {1, -1}},
  };
  for (const Case& c : cases) {
    const LineFile file(c.text);
    std::vector<std::int32_t> v = ints(c.items);
    const Statement st = read_statement(file, c.first, kUnit, [&] {
      std::vector<rt::Item> items;
      for (std::int32_t& x : v) items.push_back(rt::item(x));
      rt::read_list(kUnit, kSite, items.data(), items.size());
    });
    EXPECT_EQ(st.first_line, c.first) << c.name;
    EXPECT_EQ(st.last_line, c.last_line) << c.name;
    EXPECT_EQ(st.end_of_file(), c.eof) << c.name;
    EXPECT_EQ(v, c.values) << c.name;
  }
}

// A coefficient row as hgrvet's READ leaves it: a null value and the items a
// slash leaves have no value (and hold hgrvet's zero); list_values names where
// each value the READ took stands, repeat counts and nulls counted.
TEST(ReadStatement, CoefficientRowsAndTheirValues) {
  const LineFile file("ONE\n1.0,,2*1.5 /\n 3*0.5 4 5\n6 7 8 9 10 11 12\n");
  const CoefFile c = read_coefficient_file(file);
  ASSERT_EQ(c.blocks.size(), 1u);
  ASSERT_TRUE(c.stop.has_value());
  EXPECT_TRUE(c.stop->end_of_file());
  EXPECT_EQ(c.stop_in, CoefFile::kDescription);
  const CoefBlock& b = c.blocks[0];
  const std::array<bool, kMonths> etrs_given = {true,  false, true,  true,  false, false,
                                                false, false, false, false, false, false};
  EXPECT_EQ(b.etrs.given, etrs_given);
  const std::array<float, kMonths> etrs = {1.0f, 0, 1.5f, 1.5f, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(b.etrs.v, etrs);
  EXPECT_EQ(b.etos.st.first_line, 3);
  EXPECT_EQ(b.etos.st.last_line, 4);
  for (bool g : b.etos.given) EXPECT_TRUE(g);
  EXPECT_EQ(b.etos.v[2], 0.5f);
  EXPECT_EQ(b.etos.v[11], 12.0f);

  auto places = [&](const Statement& st) {
    std::string s;
    for (const ListValue& v : list_values(file, st, kMonths))
      s += std::to_string(v.line) + ":" + std::to_string(v.column) + "=" + std::string(v.text) + " ";
    return s;
  };
  EXPECT_EQ(places(b.etrs.st), "2:1=1.0 2:5= 2:6=1.5 2:6=1.5 2:12= 2:12= 2:12= 2:12= 2:12= 2:12= 2:12= 2:12= ");
  EXPECT_EQ(places(b.etos.st), "3:2=0.5 3:2=0.5 3:2=0.5 3:8=4 3:10=5 4:1=6 4:3=7 4:5=8 4:7=9 4:9=10 4:12=11 4:15=12 ");
}

// list_values held against the reader: the values it names as null are the
// items the READ leaves without a value, and the others hold their text.
TEST(ReadStatement, ListValuesAgreeWithTheReader) {
  const char* const texts[] = {",1\n2,\n,3\n", "1,,2\n3\n", "2*,4 5\n", "1 2\n/\n", " , , ,7\n", "3*8, 9\n"};
  for (const char* text : texts) {
    const LineFile file(text);
    std::vector<std::int32_t> v(4);
    const Statement st = read_statement(file, 1, kUnit, [&] {
      std::vector<rt::Item> items;
      for (std::int32_t& x : v) {
        rt::fill_undefined(x);
        items.push_back(rt::item(x));
      }
      rt::read_list(kUnit, kSite, items.data(), items.size());
    });
    ASSERT_FALSE(st.fault) << text;
    const std::vector<ListValue> values = list_values(file, st, 4);
    ASSERT_EQ(values.size(), 4u) << text;
    for (std::size_t i = 0; i < 4; ++i) {
      const bool given = !rt::is_undefined(v[i]);
      EXPECT_EQ(given, !values[i].text.empty()) << text << " item " << i + 1;
      if (given) {
        EXPECT_EQ(std::to_string(v[i]), values[i].text) << text << " item " << i + 1;
      }
    }
  }
}

TEST(Calendar, YearsAsHgrvetsLoopSetsThemUp) {
  const std::vector<YearDays> y = study_years(1899, 1902);
  ASSERT_EQ(y.size(), 4u);
  EXPECT_EQ(y[0].days, 365);
  EXPECT_EQ(y[1].days, 366);  // 1900: divisible by 4, no century exception
  EXPECT_EQ(y[1].month[1], 29);
  EXPECT_EQ(y[2].days, 365);
  EXPECT_EQ(y[3].days, 365);
  EXPECT_EQ(year_days(2000).days, 366);
  EXPECT_TRUE(study_years(1992, 1991).empty());
  const YearDays leap = year_days(1992);
  EXPECT_EQ(day_of_year(leap, 3, 1), 61);
  EXPECT_EQ(day_of_year(year_days(1991), 12, 31), 365);
  int m = 0, d = 0;
  date_of(leap, 60, &m, &d);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
  date_of(leap, 366, &m, &d);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 31);
}

TEST(StationOptions, LatitudeFields) {
  struct Case {
    const char* text;
    int d, m, s;
    double xltd;
  };
  // Decimal degrees go to the fields whose sum is nearest, to the second:
  // 0.5867 degrees = 2112.12 s = 35 min 12 s. Fields are added as they stand.
  const Case cases[] = {{"40.5867", 40, 35, 12, 40.58667}, {"40:35:12", 40, 35, 12, 40.58667},
                        {"-5.5", -6, 30, 0, -5.5},         {"-6:30:00", -6, 30, 0, -5.5},
                        {"39.99999", 40, 0, 0, 40.0},      {"0", 0, 0, 0, 0.0}};
  for (const Case& c : cases) {
    const LatitudeFields f = parse_latitude(c.text);
    EXPECT_EQ(f.lat[0], c.d) << c.text;
    EXPECT_EQ(f.lat[1], c.m) << c.text;
    EXPECT_EQ(f.lat[2], c.s) << c.text;
    EXPECT_NEAR(f.xltd, c.xltd, 1e-4) << c.text;
  }
  EXPECT_EQ(latitude_note(parse_latitude("40.5867")), "403512 (40 35 12), which hgrvet takes as 40.586666");
  const std::pair<const char*, const char*> bad[] = {
      {"-10.5", "--lat -10.5: hgrvet's degrees field holds -9..99 (two columns), so this latitude cannot be written"},
      {"70", "--lat 70: latitude 70.0 is beyond the polar circles, where hgrvet's day length stops"},
      {"40:60:00", "--lat 40:60:00: the minutes field 60 is outside 0..59"},
      {"north", "--lat north: give DD:MM:SS or decimal degrees"},
  };
  for (const auto& [text, why] : bad) {
    try {
      parse_latitude(text);
      ADD_FAILURE() << text;
    } catch (const Failure& f) {
      EXPECT_EQ(f.status, kUsage);
      EXPECT_EQ(std::string(f.what()), std::string(why) + " (see --help)");
    }
  }
}

}  // namespace
}  // namespace hgrvet::kit
