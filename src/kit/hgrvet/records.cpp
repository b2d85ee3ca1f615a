#include "kit/hgrvet/records.h"

#include <algorithm>

#include "kit/hgrvet/library_call.h"
#include "runtime/units.h"

namespace hgrvet::kit {

LineFile::LineFile(std::string bytes) : bytes_(std::move(bytes)) {
  // Room for a line start every 16 bytes, made once: the lines of hgrvet's
  // files are longer, so their index never grows beside a copy half its size
  // (the room a file of shorter lines does not touch costs no memory; one
  // with more lines grows its index as any vector).
  starts_.reserve(bytes_.size() / 16 + 16);
  std::size_t pos = 0;
  while (pos < bytes_.size()) {
    starts_.push_back(pos);
    const std::size_t lf = bytes_.find('\n', pos);
    pos = lf == std::string::npos ? bytes_.size() : lf + 1;
  }
}

std::size_t LineFile::end_of(int n) const { return n < lines() ? starts_[static_cast<std::size_t>(n)] : bytes_.size(); }

std::string_view LineFile::record(int n) const {
  const std::string_view line = span(n, n);
  // One pass for the first CR or LF (find_first_of looks each byte up in the
  // set of two).
  std::size_t stop = 0;
  while (stop < line.size() && line[stop] != '\r' && line[stop] != '\n') ++stop;
  return line.substr(0, stop);
}

std::string_view LineFile::span(int first, int last) const {
  const std::size_t b = begin_of(first), e = end_of(last);
  return std::string_view(bytes_).substr(b, e - b);
}

Statement read_statement(const LineFile& file, int first, int unit, const std::function<void()>& read, int fewest) {
  LibraryCalls calls;
  Statement st;
  st.first_line = first;
  // The statement over lines first..last: false when it met the end of them.
  auto attempt = [&](int last) {
    const std::string_view bytes = first <= file.lines() ? file.span(first, last) : std::string_view();
    rt::units().open_memory(unit, bytes);
    st.last_line = last;
    try {
      read();
      st.fault.reset();
    } catch (const LibraryFault& f) {
      st.fault = f.fault;
    }
    return !st.end_of_file();
  };
  // A statement reads the same from any unit that holds its lines, so the
  // lines it uses are the fewest with which it does not meet the end. Most
  // statements use one line; runs of blank lines are passed over by doubling
  // the lines given, then halving the interval back to the fewest.
  int last = std::max(first, std::min(file.lines(), first + fewest - 1));
  if (attempt(last) || last >= file.lines()) return st;
  int lo = last + 1, step = 1;
  for (;;) {
    last = std::min(file.lines(), last + step);
    step *= 2;
    if (attempt(last)) break;
    if (last >= file.lines()) return st;  // the end of the file: the statement's fault
    lo = last + 1;
  }
  int hi = last;  // the statement completes with lines first..hi, not with first..lo-1
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (attempt(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  attempt(hi);  // the items as the statement over exactly its own lines leaves them
  return st;
}

namespace {
bool separates(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }
}  // namespace

std::vector<ListValue> list_values(const LineFile& file, const Statement& st, int items) {
  std::vector<ListValue> out;
  const auto count = static_cast<std::size_t>(items);
  bool comma_pending = true;  // a comma now would stand for a null value
  for (int line = st.first_line; line <= st.last_line && line <= file.lines() && out.size() < count; ++line) {
    const std::string_view r = file.record(line);
    for (std::size_t i = 0; i < r.size() && out.size() < count;) {
      const int column = static_cast<int>(i) + 1;
      if (r[i] == ' ' || r[i] == '\t') {
        ++i;
      } else if (r[i] == ',') {
        if (comma_pending) out.push_back({line, column, {}});
        comma_pending = true;
        ++i;
      } else if (r[i] == '/') {
        while (out.size() < count) out.push_back({line, column, {}});
      } else {
        std::size_t j = i;
        while (j < r.size() && !separates(r[j])) ++j;
        std::string_view v = r.substr(i, j - i);
        long repeat = 1;
        const std::size_t star = v.find('*');
        if (star != std::string_view::npos && star > 0 &&
            v.substr(0, star).find_first_not_of("0123456789") == std::string_view::npos && star < 7) {
          repeat = std::stol(std::string(v.substr(0, star)));
          v = v.substr(star + 1);
        }
        for (long k = 0; k < repeat && out.size() < count; ++k) out.push_back({line, column, v});
        comma_pending = false;
        i = j;
      }
    }
  }
  return out;
}

int fault_column(const rt::Fault& f, std::string_view record) {
  if (f.column > 0) return f.column;
  std::size_t at = std::string_view::npos;
  if ((f.msg == rt::Msg::IntegerRange || f.msg == rt::Msg::RealRange) && !f.inserts.empty())
    at = record.find(f.inserts[0]);
  else if (f.msg == rt::Msg::CharacterForNumber)
    at = record.find_first_of("'\"");
  return at == std::string_view::npos ? 1 : static_cast<int>(at) + 1;
}

}  // namespace hgrvet::kit
