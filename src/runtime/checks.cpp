// Failure paths of the run-time checks, and the call record of DAYLIT.
#include "runtime/checks.h"

#include <string>

#include "runtime/diagnostics.h"
#include "runtime/startup.h"

namespace hgrvet::rt {
namespace {

std::string join_subscripts(int rank, const int* subs) {
  std::string s;
  for (int k = 0; k < rank; ++k) {
    if (k > 0) s += ',';
    s += std::to_string(subs[k]);
  }
  return s;
}

}  // namespace

void report_undefined(const char* name, const Site& site) {
  report(Msg::Undefined, {name_insert(name)}, site);
}

void report_undefined_element(const char* name, int rank, const int* subs, const Site& site) {
  const std::string element = std::string(name) + "(" + join_subscripts(rank, subs) + ")";
  report(Msg::Undefined, {name_insert(element)}, site);
}

void report_subscript(const char* name, int rank, const int* subs, const int* upper, const Site& site) {
  std::string bounds;
  for (int k = 0; k < rank; ++k) {
    if (k > 0) bounds += ',';
    bounds += "1:" + std::to_string(upper[k]);
  }
  const std::string refs = join_subscripts(rank, subs);
  report(Msg::Subscript, {name_insert(name), text_insert(refs), text_insert(bounds)}, site);
}

void record_call(CallRecord& rec, const Site& call_site, std::initializer_list<ArgDesc> actuals) {
  if (actuals.size() > CallRecord::kMaxArgs)
    internal_error("a call at line " + std::to_string(call_site.line) + " passes more arguments than a call record holds");
  rec.count = 0;
  for (const ArgDesc& a : actuals) rec.args[rec.count++] = a;
  set_caller_line(call_site.line);
}

void check_entry(const CallRecord& rec, const Site& entry_site, std::initializer_list<ArgDesc> dummies) {
  // The one call of the program always matches its subroutine; a mismatch can
  // only come from a change to the program itself.
  bool same = rec.count == static_cast<int>(dummies.size());
  int k = 0;
  for (const ArgDesc& d : dummies) {
    if (!same) break;
    same = rec.args[k].type == d.type && rec.args[k].length == d.length;
    ++k;
  }
  if (!same)
    internal_error("the arguments recorded at the call differ from the dummy arguments at line " +
                   std::to_string(entry_site.line) + " of " + link_name(entry_site.unit));
}

}  // namespace hgrvet::rt
