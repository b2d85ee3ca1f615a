// A report page to open and share: one self-contained HTML file, its style
// inline, its charts inline SVG, nothing outside it (a Content-Security-Policy
// in the page itself refuses any request for another resource), readable
// without script and printed on A4. Shared by the companion programs'
// --report outputs.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace hgrvet::kit::html {

// A text for HTML or SVG: & < > " ' as entities, and every byte that is not
// part of valid UTF-8, and every control character but tab and line feed,
// shown as U+FFFD, so that the page is UTF-8 and every SVG well-formed XML.
std::string text(std::string_view s);

// One table: a caption, the column heads, the rows of cell texts (escaped
// when written). A cell whose text starts with kMark is drawn marked (a value
// out of its range); the mark itself is not shown.
inline constexpr char kMark = '\x01';
struct Table {
  std::string id;  // the element's id, for the tests and links
  std::string caption;
  std::vector<std::string> head;
  std::vector<std::vector<std::string>> rows;
};

// A line chart over categories (months, days, years): each series a
// polyline with dots, an optional band of the range a value should lie in,
// the points outside it marked.
struct Series {
  std::string label;
  std::string colour;  // "#1d6b2e"
  std::vector<double> values;  // NaN: no value there
  bool dashed = false;
  bool dots = true;
  double width = 1.6;  // of the line; a wide pale line shows a series another covers
};
struct LineChart {
  std::string title;        // the SVG's <title>
  std::string description;  // the SVG's <desc>: the chart in words
  std::string y_label;      // "mm/day"
  std::vector<std::string> x_labels;  // one per category; "" for none
  std::vector<Series> series;
  bool band = false;
  double band_lo = 0, band_hi = 0;  // with band: the range drawn and the points outside it marked
  int width = 720, height = 260;
};
std::string line_chart(const LineChart& c);

// Pairs of values (x, y) against each other with the 1:1 line: each point
// as a dot while there are few, else a grid of cells shaded by how many
// points fall in each, so that thousands of days stay a few kilobytes.
struct ScatterChart {
  std::string title, description, x_label, y_label;
  std::vector<double> x, y;
  std::size_t max_dots = 1500;  // above this, the binned form
  int bins = 40;
  int size = 360;
};
std::string scatter_chart(const ScatterChart& c);

class Page {
 public:
  // `title` is the page's <title> and first heading, `generator` the program
  // and version that wrote it.
  Page(std::string_view title, std::string_view generator);
  void heading(int level, std::string_view text, std::string_view id = {});
  void paragraph(std::string_view text);
  void note(std::string_view text);  // a paragraph marked as a warning
  void preformatted(std::string_view text, std::string_view id = {});
  // A list of term and value pairs (the station and the run).
  void facts(const std::vector<std::pair<std::string, std::string>>& rows);
  void list(const std::vector<std::string>& items);
  void table(const Table& t);
  // A chart (an SVG element) with its caption.
  void figure(const std::string& svg, std::string_view caption);
  // The whole document.
  std::string finish();

 private:
  std::string body_;
  std::string title_, generator_;
};

}  // namespace hgrvet::kit::html
