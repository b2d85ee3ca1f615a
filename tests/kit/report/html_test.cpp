// The report page's text rule: what reaches the page is UTF-8 that HTML and
// XML read as written, whatever bytes a file name or a cell brought.
#include "kit/report/html.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace hgrvet::kit::html {
namespace {

TEST(HtmlText, EntitiesAndBytesThatAreNotUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } const cases[] = {
      {"a<b & \"c\" 'd'>", "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;"},
      {"M\xC3\xBCller \xC5\x81\xC3\xB3" "d\xC5\xBA", "M\xC3\xBCller \xC5\x81\xC3\xB3" "d\xC5\xBA"},  // kept
      {"\xF0\x9F\x8C\xA7 rain", "\xF0\x9F\x8C\xA7 rain"},                                      // four bytes, kept
      {"x\xFFy", "x" + fffd + "y"},                                 // never a lead byte
      {"\xC3", fffd},                                               // cut at the end
      {"\xC3(", fffd + "("},                                        // lead without continuation
      {"\xC0\xAF", fffd + fffd},                                    // overlong "/"
      {"\xE0\x80\xAF", fffd + fffd + fffd},                         // overlong, three bytes
      {"\xED\xA0\x80", fffd + fffd + fffd},                         // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},              // above U+10FFFF
      {"\xEF\xBF\xBE", fffd},                                       // U+FFFE, no character of XML
      {std::string("a\0b", 3), "a" + fffd + "b"},                   // control characters
      {"tab\tline\nend\r", "tab\tline\nend" + fffd},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.in), c.out) << c.in;
}

// Many days are drawn as a grid of shaded cells, a few as dots: the page of
// thirty years stays small and holds no element per day.
TEST(HtmlScatter, ManyPointsAreBinned) {
  ScatterChart few, many;
  for (int i = 0; i < 100; ++i) {
    few.x.push_back(i * 0.05);
    few.y.push_back(i * 0.05);
  }
  for (int i = 0; i < 11000; ++i) {
    many.x.push_back(std::fmod(i * 0.37, 9));
    many.y.push_back(std::fmod(i * 0.41, 9));
  }
  const std::string a = scatter_chart(few), b = scatter_chart(many);
  auto count = [](const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(a, "<circle"), 100u);
  EXPECT_EQ(count(b, "<circle"), 0u);
  EXPECT_NE(b.find("11000 days in 40x40 cells"), std::string::npos);
  EXPECT_LT(b.size(), 40000u);
}

// A value outside the band is drawn marked, with what it is and the range.
TEST(HtmlLineChart, PointsOutsideTheBandAreMarked) {
  LineChart c;
  c.title = "Wind";
  c.x_labels = {"Jan", "Feb", "Mar"};
  c.series = {{"monthly mean", "#000000", {2.0, 9.5, std::nan("")}}};
  c.band = true;
  c.band_lo = 0.5;
  c.band_hi = 8;
  const std::string s = line_chart(c);
  EXPECT_NE(s.find("<title>monthly mean Feb: 9.5, outside 0.5 to 8</title>"), std::string::npos) << s;
  EXPECT_EQ(s.find("Jan: 2"), std::string::npos);
  EXPECT_NE(s.find("<title>Wind</title>"), std::string::npos);
}

}  // namespace
}  // namespace hgrvet::kit::html
