// Parsing a format specification into its operations.
#include "runtime/format.h"

#include <string>

#include "runtime/startup.h"

namespace hgrvet::rt {
namespace detail {

void malformed_format(std::string_view text, std::size_t column, const char* why) {
  internal_error("malformed format " + std::string(text) + ": " + why + " (column " + std::to_string(column) + ")");
}

namespace {

// The parser's output at run time: the operations and the literal texts.
class FormatBuild {
 public:
  FormatBuild(std::vector<Format::Op>& ops, std::string& text) : ops_(ops), text_(text) {}
  Format::Op& push(Format::Kind k) {
    ops_.push_back(Format::Op{k, 0, 0, 0, 1, 0});
    return ops_.back();
  }
  std::size_t text_size() const { return text_.size(); }
  void text_char(char c) { text_ += c; }

 private:
  std::vector<Format::Op>& ops_;
  std::string& text_;
};

}  // namespace
}  // namespace detail

Format::Format(FormatText text) : Format(text.text(), Parsed{}) {}

Format Format::parse(std::string_view text) { return Format(text, Parsed{}); }

Format::Format(std::string_view text, Parsed) : source_(text) {
  detail::FormatBuild out(ops_, text_);
  detail::FormatParser<detail::FormatBuild>(source_, out).parse();
  // Reversion point: the last group opened at nesting level 1, else the start.
  for (std::size_t i = 0; i < ops_.size(); ++i)
    if (ops_[i].kind == Kind::Open && ops_[i].level == 1) reversion_ = static_cast<std::uint32_t>(i);
  for (std::size_t i = reversion_; i < ops_.size(); ++i)
    if (is_data(ops_[i].kind)) reversion_has_data_ = true;
}

void FormatWalk::no_data_descriptor(const Format& f) {
  internal_error("format " + std::string(f.source()) + " has no data descriptor for the items left over at its end");
}

}  // namespace hgrvet::rt
