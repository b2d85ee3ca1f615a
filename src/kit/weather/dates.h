// The date column's reading: a --date-format compiled once into its steps and
// walked over each cell with a cursor, the ten-character ISO cell read at its
// fixed places, and the three-column date read from its parts. Dates take
// hgrvet's calendar (calendar.h): 29 February in every year divisible by 4.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/weather/calendar.h"

namespace hgrvet::kit {

// A date form: %Y (four digits), %m, %d, %j (day of the year) and literal
// characters, as "%Y-%m-%d", "%m/%d/%Y", "%d.%m.%Y", "%Y%m%d", "%Y-%j". A field
// directly followed by another field has its full width (%Y%m%d); one followed
// by a literal or the end takes 1 to its width digits (1/1/2019); %Y always
// takes four. A field named twice keeps the last one read.
class DateForm {
 public:
  // What the form lacks to be one the reader takes: an unknown field (a %
  // not followed by Y, m, d or j), or not %Y with %m and %d, or %Y with %j.
  enum class Check : std::uint8_t { Ok, UnknownField, Incomplete };

  explicit DateForm(std::string_view form);

  Check check() const { return check_; }
  const std::string& text() const { return text_; }
  // The form "%Y-%m-%d", whose cells parse_iso_date reads.
  bool iso() const { return text_ == "%Y-%m-%d"; }
  // The cell as a date of this form, walked step by step. A form with an
  // unknown field reads no cell; a trailing % is a literal.
  bool read(std::string_view cell, Date* d) const;

 private:
  enum class Field : std::uint8_t { Literal, Year, Month, Day, YearDay, Unknown };
  struct Step {
    Field field = Field::Literal;
    char literal = 0;        // the character of a Literal step
    std::uint8_t width = 0;  // most digits of a field
    bool fixed = false;      // exactly `width` digits
  };
  std::string text_;
  std::vector<Step> steps_;
  Check check_ = Check::Ok;
};

// A cell of the ISO form of exactly ten characters, its digits and dashes at
// their fixed places: the usual cell, read without walking the form. Any
// other text is no date here. Inline: it runs for every row.
inline bool parse_iso_date(std::string_view s, Date* d) {
  const auto digit = [&s](std::size_t k) { return static_cast<unsigned>(s[k] - '0') <= 9u; };
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digit(0) || !digit(1) || !digit(2) || !digit(3) || !digit(5) ||
      !digit(6) || !digit(8) || !digit(9))
    return false;
  const int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  const int month = (s[5] - '0') * 10 + (s[6] - '0');
  const int day = (s[8] - '0') * 10 + (s[9] - '0');
  // Every month has at least 28 days: only a later day is looked up.
  if (year < 1 || month < 1 || month > 12 || day < 1 || (day > 28 && day > days_in_month(year, month))) return false;
  *d = Date{year, month, day};
  return true;
}

// A date from its year (at least 1), month (1..12) and day (one the month
// has), or false.
bool make_date(int year, int month, int day, Date* d);

// A date from three cells: the year of four digits, the month and the day of
// one or two.
bool date_from_parts(std::string_view year, std::string_view month, std::string_view day, Date* d);

}  // namespace hgrvet::kit
