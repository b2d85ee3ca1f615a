// The hgrvet daily weather input file: name (A28), latitude (3I2), elevation
// and study period, then one list-directed record per day (year, month, day,
// day of year, precipitation in inches, maximum, minimum and average
// temperature in degrees Fahrenheit), every record ending in CR LF.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/hgrvet/station.h"
#include "kit/weather/remembered.h"
#include "kit/weather/weather.h"

namespace hgrvet::kit {

// A day's four REAL fields as they are written, with two decimals: each in
// hundredths (the units of its last digit, negative below zero; a value that
// rounds to -0.00 is written 0.00), and the REAL values hgrvet reads back from
// those texts.
struct DailyRecord {
  std::int64_t pcp = 0, tmx = 0, tmn = 0, tav = 0;
  float PCP = 0, TMX = 0, TMN = 0, TAV = 0;
};
// The text of a field given in hundredths: "35.60", "-0.50", "0.00".
std::string field_text(std::int64_t hundredths);

// Makes the records of a run. The text of a field is a whole number of
// hundredths, and the days of a station repeat their values: each value met
// is rounded to hundredths and read back through hgrvet's conversion once,
// then looked up.
class DailyRecords {
 public:
  DailyRecords() : seen_(std::make_unique<RememberedByValue<Field>>()) {}
  DailyRecord operator()(const WeatherDay& d);
  // The same from the four values the file carries.
  DailyRecord operator()(double precip_mm, double tmax_f, double tmin_f, double tavg_f);

 private:
  struct Field {
    std::int64_t hundredths = 0;
    float value = 0;  // as read back
  };
  Field field(double v);
  float read_back(std::int64_t hundredths);
  std::vector<float> known_;  // by hundredths + kSpan; NaN where not read back yet
  std::unique_ptr<RememberedByValue<Field>> seen_;  // by the value met
};
// One record (a maker of its own).
DailyRecord daily_record(const WeatherDay& d);

// The whole calendar years of the series: first and last, or false when the
// series holds none.
template <class Day, class List>
bool whole_years(const BasicSeries<Day, List>& s, int* first, int* last) {
  const Date a = s.days.front().date, b = s.days.back().date;
  *first = (a.month == 1 && a.day == 1) ? a.year : a.year + 1;
  *last = (b.month == 12 && b.day == 31) ? b.year : b.year - 1;
  return *first <= *last;
}

// The file text for the whole years first..last of the series.
std::string daily_file_text(const Station& st, const WeatherSeries& s, const std::vector<DailyRecord>& records,
                            int first, int last);

// One line of the file as it is written: the date, the day of the year and
// the four fields in hundredths, without the values read back.
struct DailyLine {
  Date date;
  int doy = 0;
  std::int64_t pcp = 0, tmx = 0, tmn = 0, tav = 0;
};
inline DailyLine daily_line(Date date, int doy, const DailyRecord& r) {
  return DailyLine{date, doy, r.pcp, r.tmx, r.tmn, r.tav};
}
// The file text whose records are `lines`, in order, for the years first..last.
std::string daily_file_text(const Station& st, const std::vector<DailyLine>& lines, int first, int last);

// The same text made a record at a time, so that a run need not hold its
// lines beside the text: the header first, then each record as it is added.
class DailyFileText {
 public:
  // Room is made for `lines` records of the usual length.
  DailyFileText(const Station& st, int first, int last, std::size_t lines);
  ~DailyFileText();
  void add(const DailyLine& line);
  std::string take() { return std::move(out_); }

 private:
  struct Texts;
  std::string out_;
  std::unique_ptr<Texts> texts_;  // the texts the records repeat, made once
};

}  // namespace hgrvet::kit
