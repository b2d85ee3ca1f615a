#include "kit/weather/daily_file.h"

#include <cstdio>

#include "kit/cli/text_out.h"
#include "kit/hgrvet/number_text.h"
#include "kit/weather/units.h"

namespace hgrvet::kit {

namespace {
// Two decimals: hundredths of an inch and of a degree, more than any station
// measures. A value that prints as -0.00 is written 0.00.
std::string two_decimals(double v) {
  std::string s;
  append_fixed(s, v, 2);
  if (s == "-0.00") s = "0.00";
  return s;
}

void append_int(std::string& out, int v) {
  char digits[16];
  int n = 0;
  unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) out.push_back('-');
  while (n > 0) out.push_back(digits[--n]);
}
}  // namespace

DailyRecord daily_record(const WeatherDay& d) {
  DailyRecord r;
  r.pcp = two_decimals(d.precip_mm / kMmPerInch);
  r.tmx = two_decimals(d.tmax_f);
  r.tmn = two_decimals(d.tmin_f);
  r.tav = two_decimals(d.tavg_f);
  r.PCP = hgrvet_read_real(r.pcp);
  r.TMX = hgrvet_read_real(r.tmx);
  r.TMN = hgrvet_read_real(r.tmn);
  r.TAV = hgrvet_read_real(r.tav);
  return r;
}

std::string latitude_record(const int lat[3]) {
  std::string s;
  char buf[8];
  for (int i = 0; i < 3; ++i) {
    // I2 input skips leading zeros, so 5 is written 05 like the header examples.
    std::snprintf(buf, sizeof buf, lat[i] < 0 ? "%2d" : "%02d", lat[i]);
    s += buf;
  }
  return s;
}

bool whole_years(const WeatherSeries& s, int* first, int* last) {
  const Date a = s.days.front().date, b = s.days.back().date;
  *first = (a.month == 1 && a.day == 1) ? a.year : a.year + 1;
  *last = (b.month == 12 && b.day == 31) ? b.year : b.year - 1;
  return *first <= *last;
}

std::string daily_file_text(const Station& st, const WeatherSeries& s, const std::vector<DailyRecord>& records,
                            int first, int last) {
  std::string out;
  out.reserve(s.days.size() * 40 + 100);
  out += st.name + "\r\n";
  out += latitude_record(st.lat) + "\r\n";
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.1f %d %d\r\n", st.elevation_ft, first, last);
  out += buf;
  for (std::size_t i = 0; i < s.days.size(); ++i) {
    const WeatherDay& d = s.days[i];
    if (d.date.year < first || d.date.year > last) continue;
    const DailyRecord& r = records[i];
    // "%d %d %d %d %s %s %s %s\r\n", laid out by hand.
    for (const int v : {d.date.year, d.date.month, d.date.day, d.doy}) {
      append_int(out, v);
      out.push_back(' ');
    }
    out.append(r.pcp).append(1, ' ').append(r.tmx).append(1, ' ').append(r.tmn).append(1, ' ').append(r.tav);
    out.append("\r\n");
  }
  return out;
}

}  // namespace hgrvet::kit
