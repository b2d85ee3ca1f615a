/*
 * Turns the text of date cells into checked calendar dates, by a form such as %Y-%m-%d or from
 * separate year, month and day texts. A form is broken into steps once, when its DateForm is made,
 * and each cell is read by walking those steps with a cursor. Both ways end in make_date, which
 * alone writes the date, so a failed read leaves the caller's as it was.
 */
#include "kit/weather/dates.h"

namespace hgrvet::kit {

namespace {

// A character below '0' gives a negative difference, which wraps to a large unsigned number and
// fails the one compare.
constexpr bool is_digit(char c) { return static_cast<unsigned>(c - '0') <= 9u; }

// A place in a cell, moved on by each step that reads there.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  bool literal(char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
  }
  // 1 to `width` digits (exactly `width` when fixed) as a whole number.
  bool digits(std::size_t width, bool fixed, int* v) {
    std::size_t n = 0;
    int x = 0;
    while (n < width && at + n < text.size() && is_digit(text[at + n])) x = x * 10 + (text[at + n++] - '0');
    if (n == 0 || (fixed && n != width)) return false;
    at += n;
    *v = x;
    return true;
  }
  bool done() const { return at == text.size(); }
};

// A text of `least` to `most` digits as a whole number.
bool whole_number(std::string_view text, std::size_t least, std::size_t most, int* v) {
  if (text.size() < least || text.size() > most) return false;
  int x = 0;
  for (const char c : text) {
    if (!is_digit(c)) return false;
    x = x * 10 + (c - '0');
  }
  *v = x;
  return true;
}

}  // namespace

DateForm::DateForm(std::string_view form) : text_(form) {
  bool year = false, month = false, day = false, yday = false, unknown = false;
  for (std::size_t f = 0; f < form.size(); ++f) {
    if (form[f] != '%' || f + 1 >= form.size()) {
      // A % at the end is read as itself, but is no form the options take.
      unknown = unknown || form[f] == '%';
      steps_.push_back({Field::Literal, form[f], 0, false});
      continue;
    }
    const char c = form[++f];
    Step s;
    s.field = c == 'Y'   ? Field::Year
              : c == 'm' ? Field::Month
              : c == 'd' ? Field::Day
              : c == 'j' ? Field::YearDay
                         : Field::Unknown;
    s.width = c == 'Y' ? 4 : c == 'j' ? 3 : 2;
    // With another % next, no literal ends the digits, so the width must be exact: %Y%m%d splits
    // 20240105 into 2024, 01 and 05. Elsewhere fewer digits will do: %m/%d/%Y takes 1/5/2024.
    s.fixed = c == 'Y' || (f + 1 < form.size() && form[f + 1] == '%');
    year = year || s.field == Field::Year;
    month = month || s.field == Field::Month;
    day = day || s.field == Field::Day;
    yday = yday || s.field == Field::YearDay;
    unknown = unknown || s.field == Field::Unknown;
    steps_.push_back(s);
  }
  // Besides the year, either month with day or the day of the year is needed; the equality catches
  // both and neither.
  if (unknown)
    check_ = Check::UnknownField;
  else if (!year || (month && day) == yday)
    check_ = Check::Incomplete;
}

bool DateForm::read(std::string_view cell, Date* d) const {
  int year = -1, month = -1, day = -1, yday = -1;
  Cursor at{cell};
  for (const Step& s : steps_) {
    if (s.field == Field::Literal) {
      if (!at.literal(s.literal)) return false;
      continue;
    }
    int v = 0;
    if (!at.digits(s.width, s.fixed, &v)) return false;
    switch (s.field) {
      case Field::Year: year = v; break;
      case Field::Month: month = v; break;
      case Field::Day: day = v; break;
      case Field::YearDay: yday = v; break;
      default: return false;
    }
  }
  if (!at.done() || year < 1) return false;
  if (yday >= 0) {
    if (yday < 1 || yday > days_in_year(year)) return false;
    // Whole months come off the day of the year: day 60 less January's 31 leaves 29, which is
    // February 29 in 2024 but March 1 in 2023.
    month = 1;
    while (yday > days_in_month(year, month)) yday -= days_in_month(year, month++);
    day = yday;
  }
  return make_date(year, month, day, d);
}

bool make_date(int year, int month, int day, Date* d) {
  // The month's range is tested before days_in_month is asked about it.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  *d = Date{year, month, day};
  return true;
}

bool date_from_parts(std::string_view year, std::string_view month, std::string_view day, Date* d) {
  int y = 0, m = 0, dd = 0;
  return whole_number(year, 4, 4, &y) && whole_number(month, 1, 2, &m) && whole_number(day, 1, 2, &dd) &&
         make_date(y, m, dd, d);
}

}  // namespace hgrvet::kit
