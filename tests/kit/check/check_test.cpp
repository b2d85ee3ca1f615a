// The check of a daily file the kit has just written, judged by the values
// its records were written from: the same findings, in the same order and
// with the same words, as the check that reads every record of the text.
#include "kit/check/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit/hgrvet/number_text.h"
#include "kit/weather/placeholders.h"

namespace hgrvet::kit {
namespace {

// One record as a writer lays it out, and the values its READ stores.
struct Record {
  int year, month, day, doy;
  std::string pcp, tmx, tmn, tav;
};

// A daily file of the years first..last, one record a line, `edit` changing
// a record (or dropping it: year 0); its text and the records written.
struct Written {
  std::string text;
  std::vector<WrittenDay> days;
};
Written written(const std::string& header, int first, int last, const std::function<void(Record&)>& edit = {}) {
  Written w{header, {}};
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int y = first; y <= last; ++y) {
    int doy = 0;
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= (m == 2 && y % 4 == 0 ? 29 : kDays[m - 1]); ++d) {
        // Every other day 2 F warmer, so that no week lies on a straight line.
        ++doy;
        const bool odd = doy % 2 != 0;
        Record r{y, m, d, doy, "0.00", odd ? "70.00" : "72.00", odd ? "40.00" : "42.00", odd ? "55.00" : "57.00"};
        if (edit) edit(r);
        if (r.year == 0) continue;
        w.text += std::to_string(r.year) + " " + std::to_string(r.month) + " " + std::to_string(r.day) + " " +
                  std::to_string(r.doy) + " " + r.pcp + " " + r.tmx + " " + r.tmn + " " + r.tav + "\r\n";
        w.days.push_back(WrittenDay{r.year, r.month, r.day, r.doy, hgrvet_read_real(r.pcp), hgrvet_read_real(r.tmx),
                                    hgrvet_read_real(r.tmn), hgrvet_read_real(r.tav)});
      }
  }
  return w;
}

std::vector<std::string> lines_of(const std::vector<Finding>& found) {
  std::vector<std::string> out;
  for (const Finding& f : found) out.push_back(finding_line(f) + (f.implausible ? " [implausible]" : ""));
  return out;
}

TEST(CheckWrittenDaily, FindsWhatReadingTheTextFinds) {
  const std::string head = "TEST STATION\r\n403512\r\n1500.0 1991 1992\r\n";
  struct Case {
    const char* what;
    std::string header;
    std::function<void(Record&)> edit;
    const char* first;  // the start of the first finding's line; "" for none
  } const cases[] = {
      {"clean", head, {}, ""},
      {"placeholder", head, [](Record& r) { if (r.year == 1991 && r.doy == 30) r.tmn = "-99.00"; },
       "d.txt:33:"},
      {"precipitation out of range", head, [](Record& r) { if (r.doy == 40) r.pcp = "80.00"; }, "d.txt:43:"},
      {"maximum below minimum", head, [](Record& r) { if (r.year == 1992 && r.doy == 7) r.tmx = "35.00"; },
       "d.txt:375:"},
      {"month and day not the day of the year", head,
       [](Record& r) { if (r.year == 1991 && r.doy >= 100 && r.doy < 103) r.month = 2; }, "d.txt:103:"},
      {"a day missing", head, [](Record& r) { if (r.year == 1991 && r.doy == 50) r.year = 0; }, "d.txt:53:"},
      {"another year written", head, [](Record& r) { if (r.year == 1992 && r.doy < 5) r.year = 1990; },
       "d.txt:369:"},
      {"degrees C", head, [](Record& r) { r.tmx = "20.00"; r.tmn = "5.00"; r.tav = "12.50"; }, "d.txt:4:"},
      // 55 F averages written as 12.78 C, the extremes in F; 2.30 mm a day
      // written as inches (839.50 in, 21,323 mm, in 1991).
      {"averages in degrees C", head, [](Record& r) { r.tav = "12.78"; }, "d.txt:4:"},
      {"precipitation in mm", head, [](Record& r) { r.pcp = "2.30"; }, "d.txt:4:"},
      {"a polar latitude", "TEST STATION\r\n700000\r\n1500.0 1991 1992\r\n", {}, "d.txt:2:"},
      // A header whose study period runs on to line 4: the records, one line
      // further down than written, are read from the text.
      {"header of four lines", "TEST STATION\r\n403512\r\n1500.0 1991\r\n1992\r\n", {}, ""},
      {"header of four lines, a record out of range", "TEST STATION\r\n403512\r\n1500.0 1991\r\n1992\r\n",
       [](Record& r) { if (r.year == 1991 && r.doy == 3) r.tmx = "150.00"; }, "d.txt:7:"},
      {"a name longer than A28", "A STATION NAME LONGER THAN TWENTY-EIGHT\r\n403512\r\n1500.0 1991 1992\r\n", {},
       "d.txt:1:29:"},
  };
  for (const Case& c : cases) {
    Written w = written(c.header, 1991, 1992, c.edit);
    std::vector<Finding> all = check_daily("d.txt", w.text);
    // A written file's check leaves out the straight-line warnings.
    all.erase(std::remove_if(all.begin(), all.end(), [](const Finding& f) { return f.straight_line; }), all.end());
    const std::vector<std::string> read = lines_of(all);
    const std::string text = w.text;
    EXPECT_EQ(lines_of(check_written_daily("d.txt", w.text, w.days)), read) << c.what;
    EXPECT_EQ(w.text, text) << c.what << ": the text lent to the check comes back as it was";
    if (*c.first == '\0') {
      EXPECT_TRUE(read.empty()) << c.what;
    } else {
      ASSERT_FALSE(read.empty()) << c.what;
      EXPECT_EQ(read[0].rfind(c.first, 0), 0u) << c.what << ": " << read[0];
    }
  }
}

// The placeholders the check names in a daily file are the numbers of the
// weather reader's default --missing list, however a record writes them; a
// number beside them is a temperature.
TEST(CheckDaily, PlaceholdersAreTheWeatherReadersNumbers) {
  const std::string head = "TEST STATION\r\n403512\r\n1500.0 1991 1991\r\n";
  std::vector<std::string> texts;
  for (const double v : default_placeholder_values()) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    texts.push_back(b);
  }
  const struct {
    std::string text;
    bool placeholder;
  } more[] = {{"-99", true}, {"-9.9E1", true}, {"-999.900", true}, {"-99.50", false}, {"-98.99", false}};
  std::vector<std::pair<std::string, bool>> cases;
  for (const std::string& t : texts) cases.push_back({t, true});
  for (const auto& m : more) cases.push_back({m.text, m.placeholder});
  ASSERT_EQ(texts.size(), 8u);
  for (const auto& c : cases) {
    const std::string& text = c.first;
    const bool placeholder = c.second;
    const Written w = written(head, 1991, 1991, [&](Record& r) { if (r.doy == 30) r.tmn = text; });
    bool warned = false;
    for (const std::string& line : lines_of(check_daily("d.txt", w.text)))
      warned = warned ||
               (line.find("d.txt:33:") == 0 && line.find("looks like a missing-value placeholder") != std::string::npos);
    EXPECT_EQ(warned, placeholder) << text;
  }
}

}  // namespace
}  // namespace hgrvet::kit
