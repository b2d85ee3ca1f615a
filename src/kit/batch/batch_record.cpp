/*
 * Turns what a finished row was made from into a text of key=value lines and back, and judges
 * later whether that record still holds. The judgement loads the row's record, then compares the
 * output, the station, the input, the coefficient file and the program's version in that order,
 * and the first difference becomes the reason given. Files are compared by identity and time first
 * and read for a hash only where those differ. A read that fails leaves an empty hash, which
 * equals no recorded one, so it counts as a change. The writing and the parsing half must change
 * together.
 */
#include "kit/batch/batch_record.h"

#include <vector>

#include "hgrvet_version.h"
#include "kit/base/failure.h"
#include "kit/hgrvet/hgrvet_files.h"
#include "kit/hgrvet/records.h"
#include "kit/output/file_names.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "kit/base/units.h"
#include "kit/base/text_out.h"
#include "runtime/platform.h"
#include "runtime/platform_process.h"

namespace hgrvet::kit {

std::string state_folder_of(const std::string& manifest) { return resolved_name(manifest) + ".hgrvet-batch"; }

// Whole words go first, then the bytes left over: 11 bytes make one word and three single steps.
// Records keep these values, so a change to any step makes unchanged bytes disagree with the
// records already written.
std::uint64_t content_hash(std::string_view bytes) {
  constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // The word's bytes in a fixed order, whatever the processor's.
    std::uint64_t w = 0;
    // Running k from 7 down leaves p[i] in the lowest byte: the bytes 01 02 and six zeros give
    // 0x0201.
    for (int k = 7; k >= 0; --k) w = (w << 8) | p[i + static_cast<std::size_t>(k)];
    h ^= w;
    h *= kPrime;
    h ^= h >> 29;  // the high bits back into the low ones
  }
  for (; i < n; ++i) {
    h ^= p[i];
    h *= kPrime;
  }
  // The length joins in before the closing shifts and multiplications, which spread a difference
  // of a few bits over the whole result.
  h ^= static_cast<std::uint64_t>(n);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Only the lines from the station's description to the end of its ETos row are hashed, so an edit
// to another station's block leaves the value alone. Stations count from 1: station 3 is
// blocks[2].
std::uint64_t coefficient_block_hash(const std::string& text, int station) {
  const LineFile file(text);
  const CoefFile coef = read_coefficient_file(file);
  // Flipping the lowest bit keeps this value apart from the plain content_hash of the same text.
  if (station < 1 || static_cast<std::size_t>(station) > coef.blocks.size()) return content_hash(text) ^ 1;
  const CoefBlock& b = coef.blocks[static_cast<std::size_t>(station - 1)];
  return content_hash(file.span(b.description.first_line, b.etos.st.last_line));
}

FileStamp stamp_of(const std::string& name) {
  FileStamp s;
  platform::FileInfo info;
  platform::SysError e;
  // Anything but a regular file leaves modified at 0, which freshness() takes as no file and
  // same_file_and_time() never matches.
  if (platform::file_ops().info(name.c_str(), &info, &e) && info.kind == platform::FileKind::Regular) {
    s.modified = info.modified;
    const platform::FileIdentity id = platform::file_identity(name);
    if (id.known) {
      s.device = id.device;
      s.file = id.file;
    }
  }
  return s;
}

namespace {

std::string hex(std::uint64_t v) { return fmt("%016llx", static_cast<unsigned long long>(v)); }

// Up to 16 hexadecimal digits, their letters from `ten` on ('a' for the
// stamps' lower case, 'A' for the escapes' upper case).
std::optional<std::uint64_t> hex_number(std::string_view t, char ten) {
  // A 17th digit would push the first one out of the 64 bits.
  if (t.empty() || t.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : t) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    // Only one letter case is taken: with ten = 'a', 'c' gives 12 and 'C' is refused.
    if (c >= ten && c <= ten + 5) d = c - ten + 10;
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  return v;
}
std::optional<std::uint64_t> unhex(std::string_view t) { return hex_number(t, 'a'); }

// A name on one line of the record: '%', control bytes as %XX.
std::string escaped(const std::string& name) {
  std::string o;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    // A line feed left as it is would end the record's line early, and a bare '%' would read back
    // as the start of an escape: "a%b" is written "a%25b". Bytes from 0x80 up, as in UTF-8 names,
    // stay as they are.
    if (b < 0x20 || b == 0x7f || c == '%') {
      o += fmt("%%%02X", b);
    } else {
      o += c;
    }
  }
  return o;
}
std::optional<std::string> unescaped(std::string_view t) {
  std::string o;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '%') {
      o += t[i];
      continue;
    }
    // Both digits must be there: in "a%2" the '%' is at 1 and the size is 3, so the text is
    // refused.
    if (i + 2 >= t.size()) return std::nullopt;
    const std::optional<std::uint64_t> v = hex_number(t.substr(i + 1, 2), 'A');
    if (!v) return std::nullopt;
    o += static_cast<char>(*v);
    i += 2;
  }
  return o;
}

// The signed time is written as its unsigned bit pattern, -1 as sixteen f's, and parse_stamp casts
// it back to the same value.
std::string stamp_text(const FileStamp& s) {
  return hex(s.device) + ":" + hex(s.file) + ":" + hex(static_cast<std::uint64_t>(s.modified)) + ":" + hex(s.hash);
}
std::optional<FileStamp> parse_stamp(std::string_view t) {
  std::vector<std::uint64_t> parts;
  std::size_t pos = 0;
  while (parts.size() < 4) {
    const std::size_t end = t.find(':', pos);
    const std::optional<std::uint64_t> v = unhex(t.substr(pos, end == std::string_view::npos ? t.npos : end - pos));
    // An empty part fails here too, since unhex takes no empty text.
    if (!v) return std::nullopt;
    parts.push_back(*v);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  if (parts.size() != 4) return std::nullopt;
  FileStamp s;
  s.device = parts[0];
  s.file = parts[1];
  s.modified = static_cast<std::int64_t>(parts[2]);
  s.hash = parts[3];
  return s;
}

// A time of 0 means that no file was found; without that test two empty stamps would pass as the
// same file. Where the identity is unknown on both sides, the zeros agree and the time alone
// decides.
bool same_file_and_time(const FileStamp& a, const FileStamp& b) {
  return a.modified != 0 && a.device == b.device && a.file == b.file && a.modified == b.modified;
}

// The file's content hash, or nothing when it cannot be read.
std::optional<std::uint64_t> hash_of_file(const std::string& name) {
  try {
    return content_hash(read_file_bytes(name, "file"));
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

// Names and the version are escaped, so no value can break its line. parse_record finds the fields
// by key, not by their order.
std::string record_text(const MadeFrom& m) {
  std::string t;
  t += "station=" + escaped(m.station) + "\n";
  t += "input=" + escaped(m.input) + "\n";
  t += "input-file=" + stamp_text(m.input_file) + "\n";
  t += "coef=" + escaped(m.coef) + "\n";
  t += "coef-file=" + stamp_text(m.coef_file) + "\n";
  t += "coef-block=" + hex(m.coef_block) + "\n";
  t += "output=" + escaped(m.output) + "\n";
  t += "output-file=" + stamp_text(m.output_file) + "\n";
  t += "days=" + std::to_string(m.days) + "\n";
  t += "version=" + escaped(m.version) + "\n";
  return t;
}

std::optional<MadeFrom> parse_record(const std::string& text) {
  MadeFrom m;
  int seen = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) return std::nullopt;  // a record cut short
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    // The first '=' splits the line, so a name may hold more of them: "input=/a=b" gives the value
    // "/a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    auto name = [&](std::string* into) {
      const std::optional<std::string> v = unescaped(value);
      if (!v) return false;
      *into = *v;
      return true;
    };
    auto stamp = [&](FileStamp* into) {
      const std::optional<FileStamp> v = parse_stamp(value);
      if (!v) return false;
      *into = *v;
      return true;
    };
    bool ok = true;
    if (key == "station") ok = name(&m.station);
    else if (key == "input") ok = name(&m.input);
    else if (key == "input-file") ok = stamp(&m.input_file);
    else if (key == "coef") ok = name(&m.coef);
    else if (key == "coef-file") ok = stamp(&m.coef_file);
    else if (key == "coef-block") {
      const std::optional<std::uint64_t> v = unhex(value);
      ok = v.has_value();
      m.coef_block = v.value_or(0);
    } else if (key == "output") ok = name(&m.output);
    else if (key == "output-file") ok = stamp(&m.output_file);
    else if (key == "days") {
      const std::optional<long long> v = parse_integer(std::string(value));
      // The upper bound keeps the cast to int below from overflowing.
      ok = v && *v >= 0 && *v < 100000000;
      m.days = ok ? static_cast<int>(*v) : 0;
    } else if (key == "version") ok = name(&m.version);
    else continue;  // a field of a later version
    if (!ok) return std::nullopt;
    ++seen;
  }
  // Ten is the number of fields record_text writes. A field added there needs a branch above and a
  // higher count here, and records written before it then no longer parse, which leaves their rows
  // at kNoRecord.
  if (seen != 10) return std::nullopt;
  return m;
}

// The name follows the row's position, 7 giving row-7.made, so after rows are moved in the
// manifest it may hold another row's record; freshness() notices by the output's name.
std::string record_file(const std::string& state_folder, int row) {
  return name_of(as_path(state_folder) / ("row-" + std::to_string(row) + ".made"));
}

Freshness freshness(const ManifestRow& row, const std::string& state_folder, SharedFiles* shared) {
  SharedFiles own;
  // Without a shared table the lookups live for this call only.
  SharedFiles& known = shared != nullptr ? *shared : own;
  // The references handed out stay good while later lookups add entries, because an unordered_map
  // does not move its elements when it grows.
  auto full = [&](const std::filesystem::path& p) -> const std::string& {
    const std::string name = name_of(p);
    auto [it, fresh] = known.full_name.try_emplace(name);
    if (fresh) it->second = resolved_name(name);
    return it->second;
  };
  auto stamp = [&](const std::string& name) -> const FileStamp& {
    auto [it, fresh] = known.stamp.try_emplace(name);
    if (fresh) it->second = stamp_of(name);
    return it->second;
  };
  auto hash = [&](const std::string& name) -> const std::optional<std::uint64_t>& {
    auto [it, fresh] = known.hash.try_emplace(name);
    if (fresh) it->second = hash_of_file(name);
    return it->second;
  };
  Freshness f;
  std::optional<MadeFrom> made;
  // A record that is absent, unreadable or malformed leaves `made` empty, and the row then counts
  // as having none.
  try {
    const std::string file = record_file(state_folder, row.number);
    platform::FileInfo info;
    platform::SysError e;
    if (platform::file_ops().info(file.c_str(), &info, &e) && info.kind == platform::FileKind::Regular)
      made = parse_record(read_file_bytes(file, "record of the state folder"));
  } catch (const Failure&) {
    made.reset();
  }
  const std::string output = resolved_name(name_of(row.output));
  if (!made || made->output != output) return f;  // no record of this row's output
  // From here every early return means stale; only the end of the function changes the kind again.
  f.kind = Freshness::kStale;
  const FileStamp out = stamp_of(output);
  if (out.modified == 0) {
    f.why = "no output file";
    return f;
  }
  // Equal identity and time spare reading the file. A file copied back or touched without a change
  // of content still passes by its hash.
  if (!same_file_and_time(out, made->output_file) && hash_of_file(output) != made->output_file.hash) {
    f.why = "the output was changed since this row made it";
    return f;
  }
  if (made->station != row.station) {
    f.why = "made for station " + made->station + "; the row names station " + row.station;
    return f;
  }
  const std::string& input = full(row.input);
  if (made->input != input) {
    f.why = "made from the input " + made->input + "; the row names " + input;
    return f;
  }
  if (!same_file_and_time(stamp(input), made->input_file) && hash(input) != made->input_file.hash) {
    f.why = "the input " + name_of(row.input) + " changed since the output was made";
    return f;
  }
  const std::string& coef = full(row.coef);
  if (made->coef != coef) {
    f.why = "made with the coefficient file " + made->coef + "; the row names " + coef;
    return f;
  }
  // When the file's stamp differs, the station's block decides rather than the whole file, so
  // recalibrating station 4 does not make the rows of station 3 stale.
  if (!same_file_and_time(stamp(coef), made->coef_file)) {
    auto [it, fresh] = known.block.try_emplace(row.station + "\n" + coef);
    // Rows of one station and file share the answer, a failed read included, so the file is not
    // read again for them.
    if (fresh) {
      try {
        const auto st = parse_integer(row.station);
        // A station that is no number becomes 0, which no block has, and so takes the whole-text
        // hash.
        it->second = coefficient_block_hash(read_file_bytes(coef, "coefficient file"), st ? static_cast<int>(*st) : 0);
      } catch (const Failure&) {
        it->second.reset();
      }
    }
    if (it->second != made->coef_block) {
      f.why = "station " + row.station + "'s block of " + name_of(row.coef) + " changed since the output was made";
      return f;
    }
  }
  // Compared last, so that a changed file is named as the reason ahead of a new version.
  if (made->version != HGRVET_VERSION) {
    f.why = "made by version " + made->version + "; this is " + std::string(HGRVET_VERSION);
    return f;
  }
  f.kind = Freshness::kUpToDate;
  f.days = made->days;
  return f;
}

}  // namespace hgrvet::kit
