#include "tools/calibrate/coef_file.h"

#include <algorithm>

#include "kit/base/failure.h"
#include "kit/hgrvet/number_text.h"
#include "kit/base/text_out.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/hgrvet/records.h"
#include "kit/weather/calendar.h"

namespace hgrvet::calibrate {

std::optional<float> coefficient_in_layout(double x) {
  if (!(x >= 0.0)) return std::nullopt;  // negative, or not a number
  const std::string text = hgrvet_fixed(static_cast<float>(x), 6, 3);
  if (text[0] != ' ' || text.find('*') != std::string::npos) return std::nullopt;
  return hgrvet_read_real(text);
}

std::string coefficient_cause(double x) {
  if (x >= 0.0)
    return "a month's ASCE total ten or more times hgrvet's Hargreaves total: most likely an input in another unit "
           "(an average temperature in degrees C under a tavg_f header, humidity as a fraction under a % header, "
           "reference ET in inches under an _mm header); check those columns' units";
  return "a month whose ASCE or reference ET total is below zero: most likely a reference ET column with a sign or "
         "an offset; check the reference ET columns";
}

namespace {

const char* const kRowName[2] = {"ETrs", "ETos"};

// What one block of a text just written must hold when hgrvet reads it:
// the values this tool wrote, or a block of the file as hgrvet read it
// before (its values, and which of them a null value or a slash left).
struct ExpectedBlock {
  int number = 0;  // 1-based, in the file
  std::string description;
  const float* row[2] = {nullptr, nullptr};  // ETrs, ETos
  const kit::CoefBlock* before = nullptr;    // a block left as it was
};

// The text read back with hgrvet's own READs (kit/hgrvet/hgrvet_files.h),
// block by block, against what each block must hold. `what` names the text in
// the failure: the file, or the block printed.
void prove_read_back(std::string_view text, const std::string& what, const std::vector<ExpectedBlock>& want) {
  const kit::LineFile lines{std::string(text)};
  const kit::CoefFile c = kit::read_coefficient_file(lines, static_cast<int>(want.size()));
  for (std::size_t i = 0; i < want.size(); ++i) {
    const ExpectedBlock& w = want[i];
    const std::string block = "block " + std::to_string(w.number);
    // The first value of the block whose text cannot stand in its field, in
    // the rows the READs did not finish.
    auto unreadable = [&](int from_row, const std::string& fault) {
      for (int r = from_row; r < 2; ++r)
        for (int m = 0; m < 12; ++m) {
          const float x = w.row[r][m];
          if (coefficient_in_layout(x)) continue;
          const std::string field = hgrvet_fixed(x, 6, 3);
          return Failure(what + ": hgrvet could not read back " + block + ": the " + kRowName[r] +
                         " coefficient of month " + std::to_string(m + 1) + " (" + month_name(m + 1) + "), " +
                         number(x) + ", is written " + quote_text(field) +
                         " with no blank before it (the (12F6.3) layout holds " + kLayoutRange + "); " +
                         coefficient_cause(x));
        }
      return Failure(what + ": hgrvet could not read back " + block + " (" + fault +
                     "); this is a fault of hgrvet-calibrate's block writer: no file was changed");
    };
    if (i >= c.blocks.size()) {
      const std::string fault = c.stop && c.stop->fault ? c.stop->fault->message : "the text ends";
      throw unreadable(i == c.blocks.size() && c.stop_in == kit::CoefFile::kEtosRow ? 1 : 0, fault);
    }
    const kit::CoefBlock& b = c.blocks[i];
    std::string description = w.description;
    description.resize(28, ' ');
    if (b.text != description)
      throw Failure(what + ": hgrvet would read the description of " + block + " as " + quote_text(b.text) +
                    " instead of " + quote_text(description) +
                    "; this is a fault of hgrvet-calibrate's block writer: no file was changed");
    if (w.before) {
      const kit::CoefBlock& p = *w.before;
      if (b.etrs.v != p.etrs.v || b.etrs.given != p.etrs.given || b.etos.v != p.etos.v ||
          b.etos.given != p.etos.given)
        throw Failure(what + ": hgrvet would read " + block +
                      " differently after the replacement; this is a fault of hgrvet-calibrate's block writer: no "
                      "file was changed");
      continue;
    }
    for (int r = 0; r < 2; ++r) {
      const kit::CoefRow& row = r == 0 ? b.etrs : b.etos;
      for (int m = 0; m < 12; ++m) {
        // The REAL the value's F6.3 text stands for: the value itself for
        // every coefficient the fit gives (each is read back from its text).
        const std::optional<float> held = coefficient_in_layout(w.row[r][m]);
        if (!held) throw unreadable(r, "");
        const float x = *held;
        const float got = row.v[static_cast<std::size_t>(m)];
        if (row.given[static_cast<std::size_t>(m)] && got == x) continue;
        throw Failure(what + ": hgrvet would read the " + kRowName[r] + " coefficient of month " +
                      std::to_string(m + 1) + " (" + month_name(m + 1) + ") of " + block + " as " + number(got, 6) +
                      " instead of " + number(x, 6) +
                      "; this is a fault of hgrvet-calibrate's block writer: no file was changed");
      }
    }
  }
}

std::string unproven_block_text(std::string_view description, const float etrs[12], const float etos[12],
                                std::string_view eol) {
  // The description record as hgrvet holds it: 28 characters, blank-padded.
  std::string s(description);
  if (s.size() < 28) s.resize(28, ' ');
  s += eol;
  for (const float* row : {etrs, etos}) {
    for (int m = 0; m < 12; ++m) s += hgrvet_fixed(row[m], 6, 3);
    s += eol;
  }
  return s;
}

}  // namespace

std::string block_text(std::string_view description, const float etrs[12], const float etos[12],
                       std::string_view eol) {
  std::string s = unproven_block_text(description, etrs, etos, eol);
  prove_read_back(s, "the station block", {ExpectedBlock{1, std::string(description), {etrs, etos}}});
  return s;
}

namespace {

// What mends a file hgrvet cannot read as its coefficient file: the line, or
// the name when another file was meant.
constexpr const char* kCoefficientFileMend = "correct the line, or the name of the file";

std::string not_coefficients(const std::string& file, int line, const std::string& what) {
  return place(file, line) + ": " + what +
         "; this is not a coefficient file (15 blocks of a description and two rows of 12 values 0..10): " +
         kCoefficientFileMend;
}

// A READ of the station table that stopped with anything but the end of the
// file: the failure naming the line and column.
Failure stop_failure(const kit::CoefFile& c, const kit::LineFile& lines, const std::string& file) {
  const kit::Statement& st = *c.stop;
  const rt::Fault& f = *st.fault;
  const int line = st.last_line;
  const std::string_view rec = lines.record(line);
  const int column = kit::fault_column(f, rec);
  const auto at = static_cast<std::size_t>(column - 1);
  auto unreadable = [&](int at_column, const std::string& what) {
    return Failure(place(file, line, at_column) + ": not a coefficient row hgrvet can read (" + what + "): " +
                   kCoefficientFileMend);
  };
  switch (f.msg) {
    case rt::Msg::CharacterForNumber:
    case rt::Msg::ComplexConstant:
      return unreadable(column, "\"" + std::string(1, at < rec.size() ? rec[at] : '?') + "\"");
    case rt::Msg::RepeatCount: {
      // The value the count starts: the text before its '*'.
      const std::size_t start = at < rec.size() ? rec.find_last_of(" \t,/", at) : std::string_view::npos;
      const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
      const std::string_view v = rec.substr(std::min(from, rec.size()));
      return unreadable(static_cast<int>(from) + 1, "repeat count \"" + std::string(v.substr(0, v.find('*'))) + "\"");
    }
    default:
      break;
  }
  if (c.stop_in != kit::CoefFile::kDescription) {
    // The value the READ could not take: its number in the row and its text.
    const int block = static_cast<int>(c.blocks.size()) + 1;
    const char* row = kRowName[c.stop_in == kit::CoefFile::kEtrsRow ? 0 : 1];
    const std::vector<kit::ListValue> values = kit::list_values(lines, st, kit::kMonths);
    for (std::size_t m = 0; m < values.size(); ++m) {
      const kit::ListValue& v = values[m];
      if (v.line != line || v.column > column) continue;
      // The columns of the value's text, a repeat count included.
      const std::size_t end = rec.find_first_of(" \t,/", static_cast<std::size_t>(v.column - 1));
      if (column <= (end == std::string_view::npos ? static_cast<int>(rec.size()) : static_cast<int>(end)))
        return Failure(not_coefficients(file, line,
                                        std::string(row) + " value " + std::to_string(m + 1) + " of block " +
                                            std::to_string(block) + " " + quote_text(v.text) +
                                            " is not a number hgrvet reads"));
    }
  }
  return Failure(place(file, line, column) + ": hgrvet cannot read this coefficient file here (" + f.message + "): " +
                 kCoefficientFileMend);
}

}  // namespace

std::vector<BlockSpan> locate_blocks(std::string_view bytes, const std::string& file) {
  const kit::LineFile lines{std::string(bytes)};
  const kit::CoefFile c = kit::read_coefficient_file(lines);
  // The end of the file is an ordinary stop here, so a file with fewer than 15 blocks still gives
  // the blocks it completes. Null or out-of-range values are not looked at.
  if (c.stop && !c.stop->end_of_file()) throw stop_failure(c, lines, file);
  std::vector<BlockSpan> spans;
  for (const kit::CoefBlock& b : c.blocks) {
    BlockSpan s;
    const int first = b.description.first_line, last = b.etos.st.last_line;
    s.begin = lines.begin_of(first);
    s.end = lines.end_of(last);
    // The line end the description record carries; CR LF when it has none.
    const std::string_view d = lines.span(first, first);
    // More than one byte beyond the record's text means CR LF: a 28-character record spanning 30
    // bytes has CR LF, one spanning 29 has LF.
    s.eol = d.empty() || d.back() != '\n' || lines.record(first).size() + 1 < d.size() ? "\r\n" : "\n";
    const std::string_view e = lines.span(last, last);
    s.ends_with_line_end = !e.empty() && e.back() == '\n';
    spans.push_back(s);
  }
  return spans;
}

std::vector<StationBlock> read_coefficient_file(std::string_view bytes, const std::string& file) {
  const kit::LineFile lines{std::string(bytes)};
  const kit::CoefFile c = kit::read_coefficient_file(lines);
  // The first fault in the file's order: the values of the complete blocks,
  // then where the READs stopped.
  std::vector<StationBlock> blocks;
  for (const kit::CoefBlock& cb : c.blocks) {
    const int block_no = static_cast<int>(blocks.size()) + 1;
    StationBlock b;
    b.line = cb.description.first_line;
    b.description = cb.text;
    // Cuts a longer text as well as padding a shorter one, so the description has exactly 28
    // characters.
    b.description.resize(28, ' ');
    for (int r = 0; r < 2; ++r) {
      const kit::CoefRow& row = r == 0 ? cb.etrs : cb.etos;
      const std::vector<kit::ListValue> values = kit::list_values(lines, row.st, kit::kMonths);
      for (std::size_t m = 0; m < static_cast<std::size_t>(kit::kMonths); ++m) {
        // The list can hold fewer than 12 values, as when a slash ends the row; a missing one is
        // reported at the row's last line.
        const int line = m < values.size() ? values[m].line : row.st.last_line;
        const std::string which =
            std::string(kRowName[r]) + " value " + std::to_string(m + 1) + " of block " + std::to_string(block_no);
        // Tested before the value is used, since a null value in list-directed input assigns
        // nothing to its variable.
        if (!row.given[m]) throw Failure(not_coefficients(file, line, which + " is not given (a null value or a slash)"));
        const float x = row.v[m];
        const std::string text = m < values.size() ? std::string(values[m].text) : number(x);
        // Written as a negated range test so that a NaN, which fails both comparisons, is refused
        // too.
        if (!(x >= 0.0f && x <= kMaxCoefficient))
          throw Failure(not_coefficients(file, line, which + " " + quote_text(text) + " is outside 0..10"));
        (r == 0 ? b.etrs : b.etos)[m] = x;
      }
    }
    blocks.push_back(b);
  }
  if (c.stop) {
    if (!c.stop->end_of_file()) throw stop_failure(c, lines, file);
    const int last = std::max(lines.lines(), 1);
    const int block = static_cast<int>(c.blocks.size()) + 1;
    // A stop at a description falls between blocks, so the message counts the complete ones; a
    // stop in a row names the row and block left unfinished.
    if (c.stop_in == kit::CoefFile::kDescription)
      throw Failure(not_coefficients(
          file, last, "the file ends after " + std::to_string(c.blocks.size()) + " complete station blocks"));
    throw Failure(not_coefficients(file, last,
                                   "the file ends inside the " +
                                       std::string(kRowName[c.stop_in == kit::CoefFile::kEtrsRow ? 0 : 1]) +
                                       " row of block " + std::to_string(block)));
  }
  return blocks;
}

std::string replace_block(std::string_view bytes, const std::string& file, int station, std::string_view description,
                          const float etrs[12], const float etos[12]) {
  const std::vector<BlockSpan> blocks = locate_blocks(bytes, file);
  if (station < 1 || station > static_cast<int>(blocks.size()))
    throw Failure(file + ": holds " + std::to_string(blocks.size()) + " complete station block" +
                  (blocks.size() == 1 ? "" : "s") + ", so there is no block " + std::to_string(station) +
                  " to replace: correct the name, or add the blocks the file lacks");
  const BlockSpan& b = blocks[static_cast<std::size_t>(station - 1)];
  std::string block = unproven_block_text(description, etrs, etos, b.eol);
  if (!b.ends_with_line_end) block.resize(block.size() - b.eol.size());
  std::string out;
  out.reserve(bytes.size() + block.size());
  out.append(bytes.substr(0, b.begin));
  out += block;
  out.append(bytes.substr(b.end));
  // The whole new file as hgrvet will read it: the replaced block as given,
  // every other block as it read before.
  const kit::LineFile old_lines{std::string(bytes)};
  const kit::CoefFile before = kit::read_coefficient_file(old_lines);
  std::vector<ExpectedBlock> want;
  for (std::size_t i = 0; i < before.blocks.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    want.push_back(number == station ? ExpectedBlock{number, std::string(description), {etrs, etos}, nullptr}
                                     : ExpectedBlock{number, before.blocks[i].text, {nullptr, nullptr}, &before.blocks[i]});
  }
  prove_read_back(out, file, want);
  return out;
}

}  // namespace hgrvet::calibrate
