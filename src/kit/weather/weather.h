// One station's daily weather, read from the CSV table: days in calendar
// order, each with its temperatures and either the inputs of the ASCE
// computation or reference ET given in the file. Weather-network exports have
// gaps: a day may be absent, and a cell may be empty or hold one of the texts
// that stand for a missing value. Such a value is marked missing; the caller
// decides what a day without it can still be used for.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/base/text_out.h"
#include "kit/base/units.h"
#include "kit/weather/asce.h"
#include "kit/weather/calendar.h"
#include "kit/weather/columns.h"
#include "kit/weather/csv.h"
#include "kit/weather/faults.h"
#include "kit/weather/placeholders.h"

namespace hgrvet::kit {

struct WeatherOptions {
  // Cell texts that mean "no value": a text that is not a number compared
  // without regard to case, a number by its value (an empty cell always is
  // one).
  std::vector<std::string> missing = split_list(kDefaultMissing);
  // The date column's form: %Y (four digits), %m, %d, %j (day of the year)
  // and literal characters; "%Y-%m-%d", "%m/%d/%Y", "%d.%m.%Y", "%Y%m%d", "%Y-%j".
  std::string date_format = "%Y-%m-%d";
  // Whether the file must give reference ET or the weather of the ASCE
  // computation (the calibration); a daily input file needs temperatures only.
  bool references = true;
  // Numbers written with a decimal comma (34,6), as European spreadsheets save
  // them; also taken when the delimiter is a semicolon and no number of the
  // file holds a period (--decimal-comma).
  bool decimal_comma = false;
  // Texts of the precipitation column that stand for a trace (an amount below
  // the smallest written), read as 0 like "T": a network's own code, as
  // KNMI's -1.
  std::vector<std::string> trace;
};

// 72 bytes: what a day gives hgrvet's daily input file (its temperatures and
// precipitation), and its place. The values are the doubles the outputs
// print, so they are kept as read; the two masks take the room the alignment
// of the values leaves.
struct DailyDay {
  int line = 0;  // line of the CSV file
  Date date;
  int doy = 0;   // day of the year as hgrvet counts it
  std::uint16_t missing = 0;                  // one bit per Quantity whose cell holds no value
  std::uint16_t bad = 0;                      // one bit per Quantity whose cell is a fault
  double tmax_c = 0, tmin_c = 0;
  double tmax_f = 0, tmin_f = 0, tavg_f = 0;  // for the daily input file
  double precip_mm = 0;                       // 0 when the file has no precipitation column
  bool lacks(Quantity q) const { return (missing >> static_cast<int>(q)) & 1u; }
};

// 144 bytes: a day with the inputs of the ASCE computation and the reference
// ET the file gives, for the calibration.
struct WeatherDay : DailyDay {
  double ea_kpa = 0, rs_mj = 0, uz_ms = 0;    // ASCE inputs, when the weather columns are used
  double given_mm[kReferences] = {0, 0};      // reference ET taken from the file
  double network_mm[kReferences] = {0, 0};    // the network's own ETos / ETrs, to compare with
  double humidity[2] = {0, 0};                // the humidity column(s) as read, working units
};

static_assert(static_cast<int>(Quantity::kCount) <= 16, "a day's masks have a bit for every quantity");
static_assert(sizeof(DailyDay) <= 72 && sizeof(WeatherDay) <= 144, "a day takes the room its values need");

// How often each text that stands for no value was met, in the order first met
// ("" for an empty cell).
struct MissingCount {
  std::string text;
  int cells = 0;
};
// "40 empty cells, 12 "NA", 3 "-9999""; "" when there were none.
std::string missing_counts_text(const std::vector<MissingCount>& counts);

// Cells that hold a value of the default --missing list which the --missing
// given leaves out, read as data: per column, the first place and text.
struct SuspectPlaceholder {
  Quantity quantity = Quantity::kCount;
  int first_line = 0;
  std::string text;  // as the first such cell spells it
  int cells = 0;
};

// What the read found out about a file, beside its days.
struct SeriesShape {
  std::string file;
  int header_line = 1;  // the line of the file's header row
  bool decimal_comma = false;  // its numbers were read with a decimal comma
  std::vector<MissingCount> missing_counts;
  bool given[kReferences] = {false, false};  // ETos / ETrs taken from columns
  bool network[kReferences] = {false, false};  // the network's own ETos / ETrs read to compare with
  std::string layout;  // how the file was read: "read as a KNMI daily export; ...", or empty
  bool weather = false;                      // the ASCE inputs were read
  std::string humidity_source;               // the column(s) ea comes from
  Quantity humidity[2] = {Quantity::kCount, Quantity::kCount};  // those columns' quantities
  bool has_tavg = false, has_precip = false;
  std::vector<SuspectPlaceholder> suspects;  // in the order first met
};
// The days of a series read for hgrvet's daily input file alone, 48 bytes a
// day: the date packed, and of each temperature one double, the one the
// file gives (degrees F, or degrees C in whatever scale), the other made
// from it as the reader makes it; an absent value is 0 in both. A day is
// given back as the DailyDay it was made from, to the bit: as it is kept,
// each part that is not stored as it stands is checked to come back the
// same, and a day of which one would not (a cell that is a fault, a year
// beyond 16 bits) is kept whole beside the others.
class DailyDays {
 public:
  std::size_t size() const { return packed_.size(); }
  bool empty() const { return packed_.empty(); }
  void reserve(std::size_t n) { packed_.reserve(n); }
  void push_back(const DailyDay& d);
  DailyDay operator[](std::size_t i) const { return unpacked(packed_[i]); }
  // The date alone, without the values.
  Date date(std::size_t i) const {
    const Packed& p = packed_[i];
    return (p.form & kWhole) ? whole_[static_cast<std::size_t>(std::bit_cast<std::uint64_t>(p.values[0]))].date
                             : Date{p.year, p.month, p.day};
  }
  DailyDay front() const { return (*this)[0]; }
  DailyDay back() const { return (*this)[size() - 1]; }

  class const_iterator {
   public:
    const_iterator(const DailyDays* days, std::size_t i) : days_(days), i_(i) {}
    DailyDay operator*() const { return (*days_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

   private:
    const DailyDays* days_;
    std::size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  // How a temperature's pair is kept: the degrees F given and the degrees C
  // made from them, or the other way round.
  static constexpr std::uint8_t kCelsiusGiven = 1;    // a bit per temperature: max, min
  static constexpr std::uint8_t kAverageMade = 4;     // tavg_f is the midpoint of max and min
  static constexpr std::uint8_t kWhole = 8;           // kept whole in whole_, values[0] its index
  struct Packed {
    std::int32_t line;
    std::int16_t year;
    std::uint8_t month, day;
    std::uint16_t doy, missing, bad;
    std::uint8_t form;
    double values[4];  // tmax, tmin (as given), tavg_f, precip_mm
  };
  static_assert(sizeof(double) == 8 && alignof(double) <= 8, "a packed day is 48 bytes");
  static Packed packed(const DailyDay& d, std::uint8_t form);
  static bool pair_packs(const DailyDay& d, Quantity q, double c, double f, bool* celsius_given);
  [[gnu::noinline]] void keep_whole(const DailyDay& d);
  DailyDay unpacked(const Packed& p) const;
  std::vector<Packed> packed_;
  std::vector<DailyDay> whole_;
};

inline DailyDays::Packed DailyDays::packed(const DailyDay& d, std::uint8_t form) {
  Packed p;
  p.line = d.line;
  p.year = static_cast<std::int16_t>(d.date.year);
  p.month = static_cast<std::uint8_t>(d.date.month);
  p.day = static_cast<std::uint8_t>(d.date.day);
  p.doy = static_cast<std::uint16_t>(d.doy);
  p.missing = d.missing;
  p.bad = d.bad;
  p.form = form;
  p.values[0] = (form & kCelsiusGiven) ? d.tmax_c : d.tmax_f;
  p.values[1] = (form & (kCelsiusGiven << 1)) ? d.tmin_c : d.tmin_f;
  p.values[2] = d.tavg_f;
  p.values[3] = d.precip_mm;
  return p;
}

inline DailyDay DailyDays::unpacked(const Packed& p) const {
  if (p.form & kWhole) return whole_[static_cast<std::size_t>(std::bit_cast<std::uint64_t>(p.values[0]))];
  DailyDay d;
  d.line = p.line;
  d.date = Date{p.year, p.month, p.day};
  d.doy = p.doy;
  d.missing = p.missing;
  d.bad = p.bad;
  // The other degrees of a pair as the reader makes them; a value the cell
  // does not give is 0 in both.
  const auto pair = [&](Quantity q, bool celsius_given, double v, double* c, double* f) {
    if (d.lacks(q)) return;
    *c = celsius_given ? v : fahrenheit_to_celsius(v);
    *f = celsius_given ? celsius_to_fahrenheit(v) : v;
  };
  pair(Quantity::Tmax, p.form & kCelsiusGiven, p.values[0], &d.tmax_c, &d.tmax_f);
  pair(Quantity::Tmin, p.form & (kCelsiusGiven << 1), p.values[1], &d.tmin_c, &d.tmin_f);
  d.tavg_f = p.values[2];
  d.precip_mm = p.values[3];
  return d;
}

// Whether a temperature's pair comes back from the degrees packed, and
// which are packed: the degrees F unless the degrees C are not made from them.
inline bool DailyDays::pair_packs(const DailyDay& d, Quantity q, double c, double f, bool* celsius_given) {
  if (d.lacks(q)) return std::bit_cast<std::uint64_t>(c) == 0 && std::bit_cast<std::uint64_t>(f) == 0;
  *celsius_given = std::bit_cast<std::uint64_t>(fahrenheit_to_celsius(f)) != std::bit_cast<std::uint64_t>(c);
  return !*celsius_given || std::bit_cast<std::uint64_t>(celsius_to_fahrenheit(c)) == std::bit_cast<std::uint64_t>(f);
}

inline void DailyDays::push_back(const DailyDay& d) {
  bool tmax_c = false, tmin_c = false;
  const bool packs = d.date.year >= INT16_MIN && d.date.year <= INT16_MAX &&
                     static_cast<unsigned>(d.date.month) <= UINT8_MAX && static_cast<unsigned>(d.date.day) <= UINT8_MAX &&
                     static_cast<unsigned>(d.doy) <= UINT16_MAX && pair_packs(d, Quantity::Tmax, d.tmax_c, d.tmax_f, &tmax_c) &&
                     pair_packs(d, Quantity::Tmin, d.tmin_c, d.tmin_f, &tmin_c);
  if (packs) [[likely]] {
    packed_.push_back(packed(d, static_cast<std::uint8_t>((tmax_c ? kCelsiusGiven : 0) | (tmin_c ? kCelsiusGiven << 1 : 0))));
    return;
  }
  keep_whole(d);
}

// The date of day i of either list.
inline Date date_of(const DailyDays& days, std::size_t i) { return days.date(i); }
template <class Day>
Date date_of(const std::vector<Day>& days, std::size_t i) {
  return days[i].date;
}

// The days of a file as one of the two day records above.
template <class D, class List = std::vector<D>>
struct BasicSeries : SeriesShape {
  using Day = D;
  List days;
};
using WeatherSeries = BasicSeries<WeatherDay>;
// A series read for hgrvet's daily input file alone (hgrvet-convert): a third
// of the room a day, the ASCE inputs and reference ET not kept (their cells
// are still read and checked).
using DailySeries = BasicSeries<DailyDay, DailyDays>;

// The physical limits of a quantity's daily value, in working units: beyond
// them a cell is refused as it is read.
struct Limits {
  double lo, hi;
};
inline constexpr Limits kPhysicalLimits[static_cast<int>(Quantity::kCount)] = {
    {0, 0},         // date
    {-90, 60},      // tmax, C
    {-90, 60},      // tmin
    {-90, 60},      // tavg
    {0, 2000},      // precipitation, mm
    {-90, 60},      // dew point, C
    {0.001, 10},    // ea, kPa
    {0, 110},       // rhmax, %
    {0, 110},       // rhmin
    {0, 50},        // Rs, MJ/m2
    {0, 100},       // wind, m/s
    {-5, 50},       // ETos, mm
    {-5, 50},       // ETrs
    {0, 110},       // rhmean, %
    {-5, 50},       // the network's ETos, mm
    {-5, 50},       // the network's ETrs
};
constexpr Limits physical_limits(Quantity q) { return kPhysicalLimits[static_cast<int>(q)]; }
// The limits within which a station's daily values lie: a number beyond the
// physical limits is named with the unit or scale that brings it within
// these (a temperature within -60 to 60 C, colder only in the Antarctic and
// at Oymyakon, so -100 in tenths is no -100 F; a daily mean wind within 25
// m/s; Rs within 40 MJ/m2, above the clear sky of any station; ea within 8
// kPa, a dew point of 41 C).
Limits likely_limits(Quantity q);

// Read and check every row. Throws Failure naming the columns that are
// missing, or, after the whole file was read, every bad cell, unreadable
// date and day out of order or duplicated, grouped by kind (faults.h).
WeatherSeries read_weather(const CsvTable& table, const Columns& columns);
WeatherSeries read_weather(const CsvTable& table, const Columns& columns, const WeatherOptions& options);
// The same, gathering the faults of the rows in `faults` instead of failing
// (a missing column still fails at once): a cell that is a fault holds 0 and
// is marked bad, a row whose date is a fault is left out.
WeatherSeries read_weather(const CsvTable& table, const Columns& columns, const WeatherOptions& options,
                           Faults* faults);

// The same for hgrvet's daily input file alone (the options' `references`
// is not looked at: no reference ET is needed).
DailySeries read_daily_weather(const CsvTable& table, const Columns& columns, const WeatherOptions& options,
                               Faults* faults);

// The first quantity that the fit needs and the day lacks (temperatures, the
// ASCE inputs or the given reference ET); Quantity::kCount when none.
Quantity lacking_for_fit(const WeatherSeries& s, const WeatherDay& d);
// The same for a record of hgrvet's daily input file (temperatures, and
// precipitation when the file has it).
Quantity lacking_for_daily_file(const WeatherSeries& s, const DailyDay& d);

std::string date_text(Date d);  // YYYY-MM-DD
// The same written at `at` (room for 16 characters), returning its end.
char* put_unusual_date_text(char* at, Date d);
inline char* put_date_text(char* at, Date d) {
  if (d.year < 0 || d.year > 9999 || d.month < 0 || d.month > 99 || d.day < 0 || d.day > 99)
    return put_unusual_date_text(at, d);
  // "%04d-%02d-%02d" by hand, two digits at a time: the one form of every
  // date a file holds.
  const auto pair = [](int v) { return kDigitPairs + 2 * v; };
  const int century = d.year / 100;
  std::memcpy(at, pair(century), 2);
  std::memcpy(at + 2, pair(d.year - 100 * century), 2);
  at[4] = '-';
  std::memcpy(at + 5, pair(d.month), 2);
  at[7] = '-';
  std::memcpy(at + 8, pair(d.day), 2);
  return at + 10;
}

}  // namespace hgrvet::kit
