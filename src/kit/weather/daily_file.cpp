#include "kit/weather/daily_file.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "kit/base/failure.h"

#include "kit/base/text_out.h"
#include "kit/hgrvet/number_text.h"
#include "kit/base/units.h"

namespace hgrvet::kit {

namespace {
// Values of a daily file stay within -130..140 F and 78.74 inches: their
// hundredths within this span are looked up.
constexpr std::int64_t kSpan = 1 << 15;

// Two decimals: hundredths of an inch and of a degree, more than any station
// measures. A value that prints as -0.00 is written 0.00. Every value of a
// daily record passed the reader's limits; one that the fixed-point writer
// cannot hold in units is a fault of the tool itself.
std::int64_t hundredths(double v) {
  std::uint64_t units = 0;
  if (!fixed_units(v, 2, &units))
    throw Failure("internal error: the daily value " + number(v, 6) + " cannot be written");
  const auto q = static_cast<std::int64_t>(units);
  return std::signbit(v) ? -q : q;
}

// The size of a whole number, its sign apart.
std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// The text of hundredths ending just before `end`.
char* put_field(char* end, std::int64_t h) {
  return fixed_layout(put_units(end, magnitude(h), 2), end, h < 0);
}

// A text of at most 15 characters, and its length (0: not made yet).
struct ShortText {
  char text[15];
  std::uint8_t size = 0;
};

// The texts a daily file's records repeat, each made once: the fields by
// their hundredths, "M D J " by the day of the year, the year. Each is put at
// p, which moves past it; a line has room for 16 bytes more than it holds.
class RecordTexts {
 public:
  void year(char*& p, int year) {
    if (year != year_ || year_text_.size == 0) {
      year_ = year;
      year_text_ = made([&](char* end) { return whole(end, year); });
    }
    put(p, year_text_);
  }
  // "M D J " of a date and its day of the year.
  void day(char*& p, int month, int day, int doy) {
    const auto make = [&](char* end) {
      *--end = ' ';
      end = whole(end, doy);
      *--end = ' ';
      end = whole(end, day);
      *--end = ' ';
      end = whole(end, month);
      *--end = ' ';
      return end;
    };
    // A date the reader never gives (it checks every date) is laid out
    // straight into the line: its three numbers may need up to 37 bytes.
    if (doy < 1 || doy > 366 || month < 1 || month > 12 || day < 1 || day > 31) return put_long(p, make);
    Day& d = days_[static_cast<std::size_t>(doy)];
    if (d.text.size == 0 || d.month != month || d.day != day) d = Day{month, day, made(make)};
    put(p, d.text);
  }
  void field(char*& p, std::int64_t h) {
    const auto make = [h](char* end) { return put_field(end, h); };
    if (h <= -kSpan || h >= kSpan) return put_long(p, make);
    if (fields_.empty()) fields_.resize(2 * kSpan);
    ShortText& t = fields_[static_cast<std::size_t>(h + kSpan)];
    if (t.size == 0) t = made(make);
    put(p, t);
  }

 private:
  struct Day {
    int month = 0, day = 0;
    ShortText text;
  };
  // The text of a whole number ending before `end`.
  static char* whole(char* end, int v) { return fixed_layout(put_units(end, magnitude(v), 0), end, v < 0); }
  // A text that may be longer than a ShortText holds, laid out at p.
  template <typename Make>
  static void put_long(char*& p, const Make& make) {
    char text[48];
    const char* start = make(text + sizeof text);
    const auto n = static_cast<std::size_t>(text + sizeof text - start);
    std::memcpy(p, start, n);
    p += n;
  }
  // The usual texts (a year, "M D J " of a real date, a field within the
  // span) hold at most 15 characters.
  template <typename Make>
  static ShortText made(const Make& make) {
    char text[32];
    const char* start = make(text + sizeof text);
    ShortText t;
    t.size = static_cast<std::uint8_t>(text + sizeof text - start);
    std::memcpy(t.text, start, t.size);
    return t;
  }
  // The whole text block at once (16 bytes), the line moved on by its length.
  static void put(char*& p, const ShortText& t) {
    std::memcpy(p, &t, sizeof t);
    p += t.size;
  }
  int year_ = 0;
  ShortText year_text_;
  std::array<Day, 367> days_{};
  std::vector<ShortText> fields_;
};
}  // namespace

std::string field_text(std::int64_t h) {
  char text[32];
  const char* p = put_field(text + sizeof text, h);
  return std::string(p, static_cast<std::size_t>(text + sizeof text - p));
}

float DailyRecords::read_back(std::int64_t h) {
  if (h <= -kSpan || h >= kSpan) return hgrvet_read_real(field_text(h));
  if (known_.empty()) known_.assign(2 * kSpan, std::numeric_limits<float>::quiet_NaN());
  float& v = known_[static_cast<std::size_t>(h + kSpan)];
  if (std::isnan(v)) v = hgrvet_read_real(field_text(h));
  return v;
}

DailyRecords::Field DailyRecords::field(double v) {
  return (*seen_)(v, [this](double x) {
    const std::int64_t h = hundredths(x);
    return Field{h, read_back(h)};
  });
}

DailyRecord DailyRecords::operator()(const WeatherDay& d) { return (*this)(d.precip_mm, d.tmax_f, d.tmin_f, d.tavg_f); }

DailyRecord DailyRecords::operator()(double precip_mm, double tmax_f, double tmin_f, double tavg_f) {
  const Field pcp = field(precip_mm / kMmPerInch), tmx = field(tmax_f), tmn = field(tmin_f), tav = field(tavg_f);
  DailyRecord r;
  r.pcp = pcp.hundredths;
  r.tmx = tmx.hundredths;
  r.tmn = tmn.hundredths;
  r.tav = tav.hundredths;
  r.PCP = pcp.value;
  r.TMX = tmx.value;
  r.TMN = tmn.value;
  r.TAV = tav.value;
  return r;
}

DailyRecord daily_record(const WeatherDay& d) { return DailyRecords()(d); }

std::string daily_file_text(const Station& st, const WeatherSeries& s, const std::vector<DailyRecord>& records,
                            int first, int last) {
  std::vector<DailyLine> lines;
  for (std::size_t i = 0; i < s.days.size(); ++i) {
    const WeatherDay& d = s.days[i];
    if (d.date.year >= first && d.date.year <= last) lines.push_back(daily_line(d.date, d.doy, records[i]));
  }
  return daily_file_text(st, lines, first, last);
}

struct DailyFileText::Texts {
  RecordTexts texts;
};

DailyFileText::DailyFileText(const Station& st, int first, int last, std::size_t lines)
    : texts_(std::make_unique<Texts>()) {
  // A usual record is at most 40 characters long.
  out_.reserve(lines * 40 + 100);
  out_ += st.name + "\r\n";
  out_ += latitude_record(st.lat) + "\r\n";
  out_ += fmt("%.1f %d %d\r\n", st.elevation_ft, first, last);
}

DailyFileText::~DailyFileText() = default;

void DailyFileText::add(const DailyLine& r) {
  RecordTexts& texts = texts_->texts;
  // "%d %d %d %d %s %s %s %s\r\n", laid out by hand.
  char line[256];
  char* p = line;
  texts.year(p, r.date.year);
  texts.day(p, r.date.month, r.date.day, r.doy);
  texts.field(p, r.pcp);
  *p++ = ' ';
  texts.field(p, r.tmx);
  *p++ = ' ';
  texts.field(p, r.tmn);
  *p++ = ' ';
  texts.field(p, r.tav);
  *p++ = '\r';
  *p++ = '\n';
  out_.append(line, static_cast<std::size_t>(p - line));
}

std::string daily_file_text(const Station& st, const std::vector<DailyLine>& lines, int first, int last) {
  DailyFileText text(st, first, last, lines.size());
  for (const DailyLine& r : lines) text.add(r);
  return text.take();
}

}  // namespace hgrvet::kit
