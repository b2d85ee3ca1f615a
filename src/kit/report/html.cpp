/*
 * Builds report pages and their inline SVG charts by appending to strings. The adding methods of
 * Page put escaped markup at the end of body_ in the order they are called, and finish() wraps
 * that body in the head, style sheet, title and footer. Both chart functions choose an axis step,
 * set up a Frame that turns values into pixels, draw the axes and then the data, so that later
 * shapes lie over earlier ones. Their result goes to Page::figure, which inserts it unescaped
 * because the charts have already passed their labels through text(). Plain text must go through
 * text() once: a second pass would show the entities themselves.
 */
#include "kit/report/html.h"

#include <algorithm>
#include <cmath>

#include "kit/base/text_out.h"

namespace hgrvet::kit::html {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// True for 0x80 to 0xBF, the bytes that may follow the first byte of a longer sequence.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at s[i] (1 to 4), or 0 when the
// bytes there are not one: overlong forms, surrogates and values above
// U+10FFFF included.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  // Reads without a bounds check, so each branch below compares `left` with the length it needs
  // before it asks for b(1) or beyond.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  const std::size_t left = s.size() - i;
  if (c < 0x80) return 1;
  // Starting at 0xC2 leaves out 0xC0 and 0xC1, which could only begin overlong forms; they fall
  // through to the final 0, as a stray continuation byte does.
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && continuation(b(1)) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !continuation(b(1)) || !continuation(b(2))) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
    if (c == 0xED && b(1) > 0x9F) return 0;  // a surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !continuation(b(1)) || !continuation(b(2)) || !continuation(b(3))) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && b(1) > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// A round step for an axis from 0 (or lo) to hi in about five steps: 1, 2 or 5 times a power of ten.
double axis_step(double span) {
  // Written as a negated comparison so that a NaN span also gets step 1; the logarithm below needs
  // a positive number.
  if (!(span > 0)) return 1;
  // Span 45 gives raw 9 and p 1; 1, 2 and 5 are all below 9, so the step is 10. Span 7 gives raw
  // 1.4 and step 2.
  const double raw = span / 5;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double k : {1.0, 2.0, 5.0})
    if (k * p >= raw) return k * p;
  return 10 * p;
}

// A coordinate to a tenth of a pixel, written by hand: a chart holds
// thousands, and a coordinate needs no printf's exact rounding.
void put_coord(std::string& o, double v) {
  char digits[24];
  char* const end = digits + sizeof digits;
  char* p = end;
  // The digits are made from the last to the first, filling the buffer backwards from `end`. For
  // 12.34 the tenths are 123, which gives 3, the point, 2 and then 1: "12.3".
  const bool negative = v < 0;
  // Charts are a few thousand pixels: the tenths fit an int.
  auto tenths = static_cast<unsigned>(static_cast<int>((negative ? -v : v) * 10 + 0.5));
  // The sign is decided after rounding, so -0.04 comes out as "0.0" and not "-0.0".
  const bool sign = negative && tenths != 0;
  *--p = static_cast<char>('0' + tenths % 10);
  *--p = '.';
  tenths /= 10;
  // Runs at least once, so that a value below 1 still has its zero before the point.
  do {
    *--p = static_cast<char>('0' + tenths % 10);
    tenths /= 10;
  } while (tenths != 0);
  if (sign) *--p = '-';
  o.append(p, static_cast<std::size_t>(end - p));
}
// ` name="v"` for a coordinate attribute.
void put_attr(std::string& o, const char* name, double v) {
  o += ' ';
  o += name;
  o += "=\"";
  put_coord(o, v);
  o += '"';
}

// A text at (x, y), anchored "start", "middle" or "end".
void label(std::string& o, double x, double y, const char* anchor, std::string_view t) {
  // Escapes `t` itself, so callers hand over the raw text; `anchor` is written as it stands.
  o += "<text";
  put_attr(o, "x", x);
  put_attr(o, "y", y);
  o += " text-anchor=\"";
  o += anchor;
  o += "\">";
  o += text(t);
  o += "</text>\n";
}

// An axis value: at most three decimals, trailing zeros dropped.
std::string tick_text(double v) {
  // The axis loops reach their values by repeated addition, which can leave a tiny residue where
  // zero is meant.
  if (std::fabs(v) < 1e-9) return "0";
  std::string t;
  append_fixed(t, v, 3);
  while (t.back() == '0') t.pop_back();
  // The point stops the loop above, so the zeros of a whole number stay: 10.000 becomes "10." and
  // then "10", while 2.500 becomes "2.5".
  if (t.back() == '.') t.pop_back();
  return t;
}

// The opening of a chart's SVG element with its title and description, the
// accessible name of the image.
std::string svg_open(int w, int h, const std::string& title, const std::string& description) {
  // The viewBox equals the pixel size, so one chart unit is one pixel until the page's style
  // shrinks the image. The caller must append the closing svg tag.
  std::string o = fmt(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
      "font-family=\"sans-serif\" font-size=\"11\">\n",
      w, h, w, h);
  o += "<title>" + text(title) + "</title>\n";
  o += "<desc>" + text(description) + "</desc>\n";
  o += fmt("<rect width=\"%d\" height=\"%d\" fill=\"white\"/>\n", w, h);
  return o;
}

// The plot area in pixels and the value range it shows. SVG's y grows downwards, so lo lies at top
// + h and hi at top: with top 30, h 200 and range 0 to 10, the value 2.5 lies at 180. hi must
// differ from lo, or y() divides by zero.
struct Frame {
  double left, top, w, h, lo, hi;
  double y(double v) const { return top + h - (v - lo) / (hi - lo) * h; }
};

// The horizontal grid with its values, the axes and the y label.
void axes(std::string& o, const Frame& f, double step, const std::string& y_label) {
  // `step` must be positive for the loop to end. The small allowance keeps the top line when the
  // repeated additions land just above hi.
  for (double v = f.lo; v <= f.hi + step * 1e-6; v += step) {
    o += "<line";
    put_attr(o, "x1", f.left);
    put_attr(o, "y1", f.y(v));
    put_attr(o, "x2", f.left + f.w);
    put_attr(o, "y2", f.y(v));
    o += " stroke=\"#dddddd\"/>\n";
    // The 4 pixels lower the text's baseline so that the value sits level with its grid line.
    label(o, f.left - 5, f.y(v) + 4, "end", tick_text(v));
  }
  o += "<path d=\"M";
  put_coord(o, f.left);
  o += ' ';
  put_coord(o, f.top);
  o += 'V';
  put_coord(o, f.top + f.h);
  o += 'H';
  put_coord(o, f.left + f.w);
  o += "\" fill=\"none\" stroke=\"black\"/>\n";
  o += fmt("<text x=\"12\" y=\"%.1f\" transform=\"rotate(-90 12 %.1f)\" text-anchor=\"middle\">%s</text>\n",
           f.top + f.h / 2, f.top + f.h / 2, text(y_label).c_str());
}

}  // namespace

std::string text(std::string_view s) {
  std::string o;
  o.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    const std::size_t n = sequence_length(s, i);
    // Only one byte is replaced before trying again, so a broken sequence never swallows the valid
    // character after it: 0xE2 0x82 followed by A gives two replacement characters and then A.
    if (n == 0) {
      o += kReplacement;
      ++i;
      continue;
    }
    if (n == 1) {
      switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        case '\'': o += "&#39;"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
            o += kReplacement;  // XML holds no other control character
          else
            o += c;
      }
    } else if (n == 3 && static_cast<unsigned char>(s[i]) == 0xEF && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
               static_cast<unsigned char>(s[i + 2]) >= 0xBE) {
      o += kReplacement;  // U+FFFE and U+FFFF are not characters of XML
    } else {
      o.append(s.substr(i, n));
    }
    i += n;
  }
  return o;
}

std::string line_chart(const LineChart& c) {
  // The legend along the top, as many rows as it takes (none past 12 series).
  std::size_t longest = 0;
  for (const Series& s : c.series) longest = std::max(longest, s.label.size());
  // The width of one legend entry, estimated from the longest label in bytes: up to 20 bytes fit
  // the minimum of 170, and 30 bytes take 235.
  const double item = std::max(170.0, 40 + 6.5 * static_cast<double>(longest));
  const std::size_t per_row = static_cast<std::size_t>(std::max(1.0, std::floor((c.width - 70) / item)));
  const bool legend = c.series.size() <= 12;
  // Rounds up: seven series at three per row take three rows, which puts the plot's top at 14 + 48
  // = 62. Without a legend, or without series, one row's height is still kept.
  const std::size_t legend_rows = legend ? (c.series.size() + per_row - 1) / per_row : 0;
  const double left = 58, right = 14, bottom = 34;
  const double top = 14 + 16.0 * static_cast<double>(std::max<std::size_t>(1, legend_rows));
  const std::size_t n = c.x_labels.size();
  // Starting both at 0 keeps the zero line in the chart even when all values lie on one side of
  // it.
  double lo = 0, hi = 0;
  for (const Series& s : c.series)
    for (double v : s.values)
      if (std::isfinite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  if (c.band) {
    lo = std::min(lo, c.band_lo);
    hi = std::max(hi, c.band_hi);
  }
  const double step = axis_step(hi - lo);
  // The range is widened to whole steps so that grid lines fall on both ends: values from -3 to 42
  // give step 10 and an axis from -10 to 50.
  Frame f{left, top, c.width - left - right, c.height - top - bottom, std::floor(lo / step) * step,
          std::ceil(hi / step) * step};
  // Happens when lo and hi are both still 0, as with no finite values and no band; the axis then
  // runs from 0 to 1 and Frame::y has a range to divide by.
  if (f.hi <= f.lo) f.hi = f.lo + step;
  std::string o = svg_open(c.width, c.height, c.title, c.description);
  const double slot = f.w / static_cast<double>(n);
  // The middle of category i's slot. At width 720 the plot is 648 wide, so twelve months get 54
  // each and the first lies at 58 + 27 = 85. It is called only for i below n, so an empty chart
  // never uses its slot width.
  const auto x = [&](std::size_t i) { return f.left + slot * (static_cast<double>(i) + 0.5); };
  // Drawn before the axes so that the grid lines stay visible over the band.
  if (c.band)
    o += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#e3f1e3\"><title>range %s to %s</title></rect>\n",
             f.left, f.y(c.band_hi), f.w, f.y(c.band_lo) - f.y(c.band_hi), tick_text(c.band_lo).c_str(),
             tick_text(c.band_hi).c_str());
  axes(o, f, step, c.y_label);
  for (std::size_t i = 0; i < n; ++i)
    if (!c.x_labels[i].empty())
      label(o, x(i), f.top + f.h + 15, "middle", c.x_labels[i]);
  // With more categories than this the ordinary dots are left out; points outside the band are
  // still marked.
  const bool dots = n <= 60;
  for (std::size_t k = 0; k < c.series.size(); ++k) {
    const Series& s = c.series[k];
    const std::string dash = s.dashed ? " stroke-dasharray=\"5,4\"" : "";
    // One polyline for each run of values, broken where a value is missing.
    std::string pts;
    // Writes the collected points as one polyline and empties them for the next run; with nothing
    // collected it does nothing, so several gaps in a row are harmless.
    auto flush = [&] {
      if (pts.empty()) return;
      o += fmt("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\"%s points=\"", s.colour.c_str(), s.width,
               dash.c_str());
      o += pts;
      o += "\"/>\n";
      pts.clear();
    };
    // Bounded by both lengths: values without a category are ignored, and a short series simply
    // ends early.
    for (std::size_t i = 0; i < n && i < s.values.size(); ++i) {
      if (!std::isfinite(s.values[i])) {
        flush();
        continue;
      }
      if (!pts.empty()) pts += ' ';
      put_coord(pts, x(i));
      pts += ',';
      put_coord(pts, f.y(s.values[i]));
    }
    // The last run has no missing value after it to close it.
    flush();
    // A second pass, so that the circles lie over the series' own line.
    for (std::size_t i = 0; i < n && i < s.values.size(); ++i) {
      const double v = s.values[i];
      if (!std::isfinite(v)) continue;
      // A value exactly on either edge of the band counts as inside.
      const bool outside = c.band && (v < c.band_lo || v > c.band_hi);
      if (outside)
        o += fmt("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"6\" fill=\"#d62728\" stroke=\"black\"><title>%s %s: %s, "
                 "outside %s to %s</title></circle>\n",
                 x(i), f.y(v), text(s.label).c_str(), text(c.x_labels[i]).c_str(), tick_text(v).c_str(),
                 tick_text(c.band_lo).c_str(), tick_text(c.band_hi).c_str());
      else if (dots && s.dots) {
        o += "<circle";
        put_attr(o, "cx", x(i));
        put_attr(o, "cy", f.y(v));
        o += " r=\"3\" fill=\"" + s.colour + "\"/>\n";
      }
    }
    if (!legend) continue;
    // Entries fill the rows from left to right: with three per row and entries 170 wide, series 4
    // goes to column 1 of row 1, at x 238 and y 30.
    const double lx = left + 10 + item * static_cast<double>(k % per_row);
    const double ly = 14 + 16.0 * static_cast<double>(k / per_row);
    // The sample line's width is held between 2 and 6 so that thin series can be seen and wide
    // ones stay within their row.
    o += fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%.1f\"%s/>\n", lx, ly,
             lx + 22, ly, s.colour.c_str(), std::max(2.0, std::min(6.0, s.width)), dash.c_str());
    o += fmt("<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", lx + 27, ly + 4, text(s.label).c_str());
  }
  o += "</svg>";
  return o;
}

std::string scatter_chart(const ScatterChart& c) {
  const double margin = 48;
  const int side = c.size;
  double hi = 0;
  for (double v : c.x) hi = std::max(hi, v);
  for (double v : c.y) hi = std::max(hi, v);
  const double step = axis_step(hi);
  // At least one step, so that data all at zero still gives a range to divide by; a largest value
  // of 42 gives step 10 and a top of 50.
  const double top_v = std::max(step, std::ceil(hi / step) * step);
  // Size 360 gives a plot 300 wide and 278 high, in an image 22 lower than it is wide; the 48 left
  // below the plot hold the tick values and the x label.
  Frame f{margin, 12, side - margin - 12, side - margin - 12 - 22, 0, top_v};
  std::string o = svg_open(side, side - 22, c.title, c.description);
  axes(o, f, step, c.y_label);
  // Uses the same top value as the y axis, which is what makes the 1:1 line run from corner to
  // corner.
  const auto px = [&](double v) { return f.left + v / top_v * f.w; };
  for (double v = 0; v <= top_v + step * 1e-6; v += step)
    label(o, px(v), f.top + f.h + 14, "middle", tick_text(v));
  o += fmt("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", f.left + f.w / 2, f.top + f.h + 28,
           text(c.x_label).c_str());
  // Values without a partner in the other list are not plotted, though they did count towards the
  // scale.
  const std::size_t n = std::min(c.x.size(), c.y.size());
  if (n <= c.max_dots) {
    for (std::size_t i = 0; i < n; ++i) {
      o += "<circle";
      put_attr(o, "cx", px(c.x[i]));
      put_attr(o, "cy", f.y(c.y[i]));
      o += " r=\"2\" fill=\"#1f4e9c\" fill-opacity=\"0.5\"/>\n";
    }
  } else {
    // The binned form: a cell's shade grows with the logarithm of its count,
    // in eight steps; the cells of one step are one path in grid units.
    const int b = std::max(4, c.bins);
    std::vector<int> count(static_cast<std::size_t>(b * b), 0);
    const double per_value = b / top_v;
    // The cell index along one axis, clamped before the conversion to int. With 40 bins and a top
    // of 50, 30 falls in cell 24, and 50 itself would give 40 but goes into the last cell, 39.
    const auto cell = [&](double v) {
      const double k = v * per_value;
      return k <= 0 ? 0 : k >= b - 1 ? b - 1 : static_cast<int>(k);
    };
    for (std::size_t i = 0; i < n; ++i) ++count[static_cast<std::size_t>(cell(c.y[i]) * b + cell(c.x[i]))];
    // This branch has at least one point, so `most` is at least 1 and the division by its
    // logarithm below is sound.
    const int most = *std::max_element(count.begin(), count.end());
    constexpr int kShades = 8;
    std::string path[kShades];
    for (int r = 0; r < b; ++r)
      for (int k = 0; k < b; ++k) {
        const int m = count[static_cast<std::size_t>(r * b + k)];
        if (m == 0) continue;
        // With a fullest cell of 100, a count of 1 gets shade 1 and a count of 10 shade 4; the
        // fullest cell itself works out at 8 and is brought back to 7.
        const int shade = std::min(kShades - 1, static_cast<int>(std::log1p(m) / std::log1p(most) * kShades));
        std::string& d = path[shade];
        d += 'M';
        d += std::to_string(k);
        d += ' ';
        // Row 0 holds the smallest y values and must be drawn at the bottom, while SVG counts
        // downwards.
        d += std::to_string(b - 1 - r);
        d += "h1v1h-1z";
      }
    // Stretches the grid of unit squares over the plot area, so the paths need only whole numbers:
    // 40 bins on a 300 by 278 plot make cells of 7.5 by 6.95 pixels.
    o += fmt("<g transform=\"translate(%.1f %.1f) scale(%.4f %.4f)\">\n", f.left, f.top, f.w / b, f.h / b);
    for (int k = 0; k < kShades; ++k)
      if (!path[k].empty())
        o.append(fmt("<path fill=\"#1f4e9c\" fill-opacity=\"%.2f\" d=\"", 0.15 + 0.85 * (k + 1) / kShades))
            .append(path[k])
            .append("\"/>\n");
    o += "</g>\n";
    o += fmt("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%zu days in %dx%d cells, darkest %d</text>\n",
             f.left + f.w - 4, f.top + 12, n, b, b, most);
  }
  o += fmt("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#d62728\" stroke-dasharray=\"4,3\"/>\n",
           px(0), f.y(0), px(top_v), f.y(top_v));
  o += "</svg>";
  return o;
}

// Copies both texts, so the caller's need not outlive the call.
Page::Page(std::string_view title, std::string_view generator) : title_(title), generator_(generator) {}

// `level` goes into the tag unchecked. finish() already writes the page title as the level 1
// heading, so sections start at 2.
void Page::heading(int level, std::string_view t, std::string_view id) {
  body_ += fmt("<h%d", level);
  if (!id.empty()) body_.append(" id=\"").append(text(id)).append("\"");
  body_.append(">").append(text(t)).append(fmt("</h%d>\n", level));
}

void Page::paragraph(std::string_view t) { body_.append("<p>").append(text(t)).append("</p>\n"); }

void Page::note(std::string_view t) { body_.append("<p class=\"note\">").append(text(t)).append("</p>\n"); }

void Page::preformatted(std::string_view t, std::string_view id) {
  body_ += "<pre";
  if (!id.empty()) body_.append(" id=\"").append(text(id)).append("\"");
  body_.append(">").append(text(t)).append("</pre>\n");
}

void Page::facts(const std::vector<std::pair<std::string, std::string>>& rows) {
  body_ += "<table class=\"facts\">\n";
  for (const auto& [k, v] : rows)
    body_.append("<tr><th>").append(text(k)).append("</th><td>").append(text(v)).append("</td></tr>\n");
  body_ += "</table>\n";
}

void Page::list(const std::vector<std::string>& items) {
  body_ += "<ul>\n";
  for (const std::string& i : items) body_.append("<li>").append(text(i)).append("</li>\n");
  body_ += "</ul>\n";
}

// Row lengths are not compared with the head: each row writes just the cells it has.
void Page::table(const Table& t) {
  body_ += "<table";
  if (!t.id.empty()) body_.append(" id=\"").append(text(t.id)).append("\"");
  body_ += ">\n";
  if (!t.caption.empty()) body_.append("<caption>").append(text(t.caption)).append("</caption>\n");
  body_ += "<thead><tr>";
  for (const std::string& h : t.head) body_.append("<th>").append(text(h)).append("</th>");
  body_ += "</tr></thead>\n<tbody>\n";
  for (const auto& row : t.rows) {
    body_ += "<tr>";
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string& cell = row[i];
      const bool marked = !cell.empty() && cell[0] == kMark;
      // The mark is cut off before escaping, since text() would turn that control character into a
      // visible U+FFFD.
      const std::string_view shown = marked ? std::string_view(cell).substr(1) : std::string_view(cell);
      // The first cell of a row is its heading; a mark there is removed but gives no highlight.
      body_ += i == 0 ? "<th>" : marked ? "<td class=\"out\">" : "<td>";
      body_ += text(shown);
      body_ += i == 0 ? "</th>" : "</td>";
    }
    body_ += "</tr>\n";
  }
  body_ += "</tbody>\n</table>\n";
}

// `svg` is inserted as it stands, so its texts must already be escaped, as those from the chart
// functions are; the caption is escaped here.
void Page::figure(const std::string& svg, std::string_view caption) {
  body_.append("<figure>\n").append(svg).append("\n<figcaption>").append(text(caption)).append("</figcaption>\n</figure>\n");
}

// Leaves the page's content unchanged, so it may be called again, also after more has been added.
std::string Page::finish() {
  std::string o;
  o.reserve(body_.size() + 2048);
  o += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // Nothing outside the file is ever fetched: the page's own policy refuses it.
  o += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
       "img-src data:\">\n";
  o += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  o += "<meta name=\"generator\" content=\"" + text(generator_) + "\">\n";
  o += "<title>" + text(title_) + "</title>\n";
  // The style has to stay inline: the policy above permits inline styles and no style sheet from
  // elsewhere.
  o += R"CSS(<style>
body { font-family: sans-serif; font-size: 13px; color: #111; margin: 1.5em auto; max-width: 60em; padding: 0 1em; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.25em; border-bottom: 1px solid #999; margin-top: 1.6em; }
h3 { font-size: 1.05em; }
table { border-collapse: collapse; margin: 0.6em 0; }
caption { text-align: left; font-weight: bold; padding: 0.3em 0; }
th, td { border: 1px solid #bbb; padding: 2px 6px; }
td { text-align: right; font-variant-numeric: tabular-nums; }
thead th { background: #eef; }
tbody th { text-align: left; font-weight: normal; background: #f7f7f7; }
table.facts td { text-align: left; }
td.out { background: #fdd; font-weight: bold; }
p.note { background: #fff4d6; border-left: 4px solid #e0a000; padding: 0.3em 0.6em; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }
figure { margin: 1em 0; }
figcaption { font-size: 0.92em; color: #333; max-width: 48em; }
svg { max-width: 100%; height: auto; }
footer { margin-top: 2em; font-size: 0.85em; color: #555; }
@page { size: A4; margin: 14mm; }
@media print {
  body { max-width: none; margin: 0; font-size: 10pt; }
  h2 { break-after: avoid; }
  figure, table, pre { break-inside: avoid; }
}
</style>
</head>
<body>
)CSS";
  o += "<h1>" + text(title_) + "</h1>\n";
  // Not escaped here, because the adding methods have already done so for their texts.
  o += body_;
  o += "<footer>Written by " + text(generator_) + ".</footer>\n</body>\n</html>\n";
  return o;
}

}  // namespace hgrvet::kit::html
