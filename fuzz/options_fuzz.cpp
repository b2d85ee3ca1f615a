// Arbitrary bytes as a command line, split into arguments at each NUL byte,
// parsed by hgrvet::kit::parse_args with a table of the kinds the companion
// programs use (a value option with a letter, value options without one, a
// flag with a letter and one without), then hgrvet::kit::option_integer on
// the numeric option when it was given.
//
// Every line ends in options and operands that come from the line (each
// operand an argument, in order; each value an argument or the text after
// "=" or after a letter; nothing but the table's options and help/version)
// or in a usage Failure (status 2) that names an option standing on the line:
// the place of a command-line fault is the argument it names. The same line
// parsed twice gives the same result; the allocations stay within the bound
// of kit_support.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/kit_support.h"
#include "kit/cli/tool.h"

namespace kit = hgrvet::kit;
namespace fz = hgrvet::fuzz;

namespace {

const std::vector<kit::OptionDef> kTable = {
    {"jobs", 'j', true}, {"rows", 0, true}, {"units", 0, true}, {"verbose", 'v', false}, {"keep-flagged", 0, false}};

bool known(std::string_view name) {
  if (name == "help" || name == "version") return true;
  for (const kit::OptionDef& o : kTable)
    if (name == o.name) return true;
  return false;
}

bool is_argument(const std::vector<std::string>& args, const std::string& value) {
  for (const std::string& a : args) {
    if (a == value) return true;
    const std::size_t eq = a.find('=');
    if (a.compare(0, 2, "--") == 0 && eq != std::string::npos && a.substr(eq + 1) == value) return true;
    if (a.size() > 2 && a[0] == '-' && a[1] != '-' && a.substr(2) == value) return true;
  }
  return false;
}

// The option a usage message names, "--NAME" or "-L", stands on the line.
void check_usage(const kit::Failure& f, const std::vector<std::string>& args) {
  const std::string m = f.what();
  fz::expect(f.status == kit::kUsage, "status " + std::to_string(f.status) + " for: " + m);
  const std::size_t at = m.find('-');
  fz::expect(at != std::string::npos, "the message names no option: " + m);
  std::size_t end = at;
  while (end < m.size() && m[end] != ' ' && m[end] != ':') ++end;
  const std::string named = m.substr(at, end - at);
  bool stands = false;
  for (const std::string& a : args) {
    // The option as written, or the long name of the letter written.
    stands = stands || a.compare(0, named.size(), named) == 0;
    if (named.size() > 2 && a.size() >= 2 && a[0] == '-' && a[1] != '-')
      for (const kit::OptionDef& o : kTable)
        stands = stands || (o.letter == a[1] && named.substr(2) == o.name);
  }
  fz::expect(stands, "the message names " + named + ", which is not on the line: " + m);
}

std::string parse_once(const std::vector<std::string>& args, std::size_t size, bool metered) {
  try {
    kit::Args a;
    auto parse = [&] { a = kit::parse_args(args, kTable); };
    if (metered)
      fz::within_memory_bound("the option parser", size, parse);
    else
      parse();
    std::string o;
    std::size_t from = 0;
    for (const std::string& p : a.positional) {
      bool found = false;
      while (!found && from < args.size()) found = args[from++] == p;
      fz::expect(found, "operand " + p + " is not an argument in order");
      o += "operand " + p + "\n";
    }
    for (const auto& [name, value] : a.values) {
      fz::expect(known(name), "option " + name + " is not in the table");
      fz::expect(value.empty() || is_argument(args, value), "value " + value + " of --" + name + " is not on the line");
      o += "--" + name + "=" + value + "\n";
    }
    if (a.has("jobs")) o += "jobs " + std::to_string(kit::option_integer(a, "jobs", 1, 1024)) + "\n";
    return o;
  } catch (const kit::Failure& f) {
    check_usage(f, args);
    return "status " + std::to_string(f.status) + ": " + f.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  for (std::string_view a : fz::pieces(std::string_view(reinterpret_cast<const char*>(data), size), '\0'))
    args.emplace_back(a);
  fz::read_twice([&](bool metered) { return parse_once(args, size, metered); });
  return 0;
}
