// The internal-error road: a fault of the program itself ends the run in order
// (files closed, the closing lines) with status 16, whichever layer finds it;
// one met while the run is already ending ends it at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/checks.h"
#include "runtime/diagnostics.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "support/capture.h"

namespace hgrvet::rt {
namespace {

using test::Capture;

const Site kSite{ProgUnit::Main, 26};
// Compared against the whole of standard error together with the fault's line, so a missing,
// repeated or reordered closing line fails the tests.
constexpr const char* kClosing = "Program Completed\nPress Enter to Continue.\n";

TEST(InternalError, EndsTheRunInOrderWithStatus16) {
  test::TempDir dir;
  const std::string path = dir.file("out.txt");
  Capture cap;
  // The lambda never closes unit 15 itself. The text found in the file afterwards can therefore
  // only have been written out by the ending that internal_error starts.
  const int status = cap.run([&] {
    units().open(15, path, kSite);
    units().get(15).write_record("kept", kSite);  // still in the unit's buffer
    internal_error("something the program never does");
  });
  EXPECT_EQ(status, 16);
  EXPECT_EQ(cap.err, std::string("hgrvet: internal error: something the program never does\n") + kClosing);
  EXPECT_EQ(test::read_file(path), "kept\r\n");  // the file was closed with its records
}

TEST(InternalError, EveryLayerEndsOnTheSameRoad) {
  test::TempDir dir;
  test::write_file(dir.file("a.txt"), "");
  test::write_file(dir.file("b.txt"), "");
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::string line;
  };
  // Each entry pairs a fault with the full first line expected on standard error; the loop below
  // adds the line end and the closing lines.
  const Case cases[] = {
      {"a READ on a unit never connected", [] { units().get(42); },
       "hgrvet: internal error: a READ or WRITE on unit 42, which is not connected"},
      {"a WRITE on a unit connected to bytes in memory",
       [] {
         units().open_memory(3, "1 2 3\n");
         units().get(3).write_record("4 5 6", kSite);
       },
       "hgrvet: internal error: a WRITE on unit 3, which is connected for reading only"},
      {"a WRITE on the console input unit", [] { units().get(kInputUnit).write_record("x", kSite); },
       "hgrvet: internal error: a WRITE on unit 5, which is connected for reading only"},
      {"a second OPEN of a unit",
       [&] {
         units().open(1, dir.file("a.txt"), kSite);
         // A different file from the first OPEN, so what is refused is the unit number being in
         // use, not the same file being opened twice.
         units().open(1, dir.file("b.txt"), kSite);
       },
       "hgrvet: internal error: an OPEN of unit 1, which is connected already"},
      {"a call with more arguments than a record holds",
       [] {
         CallRecord rec;
         const ArgDesc i{ArgType::Integer, 4};
         record_call(rec, Site{ProgUnit::Main, 57}, {i, i, i, i, i});
       },
       "hgrvet: internal error: a call at line 57 passes more arguments than a call record holds"},
      {"a call whose arguments differ from the dummies",
       [] {
         CallRecord rec;
         record_call(rec, Site{ProgUnit::Main, 57}, {{ArgType::Integer, 4}, {ArgType::Integer, 4}});
         check_entry(rec, Site{ProgUnit::Daylit, 1}, {{ArgType::Integer, 4}, {ArgType::Real, 4}});
       },
       "hgrvet: internal error: the arguments recorded at the call differ from the dummy arguments at line 1 of "
       "_daylit_"},
      {"a call with fewer arguments than the dummies",
       [] {
         CallRecord rec;
         record_call(rec, Site{ProgUnit::Main, 57}, {{ArgType::Integer, 4}});
         // The one recorded argument matches the first dummy, so comparing just the recorded ones
         // would let this pass; the count has to be compared as well.
         check_entry(rec, Site{ProgUnit::Daylit, 1}, {{ArgType::Integer, 4}, {ArgType::Real, 4}});
       },
       "hgrvet: internal error: the arguments recorded at the call differ from the dummy arguments at line 1 of "
       "_daylit_"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps one fault's output out of the next comparison.
    Capture cap;
    EXPECT_EQ(cap.run(c.fault), 16) << c.what;
    EXPECT_EQ(cap.err, c.line + "\n" + kClosing) << c.what;
  }
  {  // the matching call passes
    Capture cap;
    // -1 is what the capture gives when the function returns without ending the run.
    EXPECT_EQ(cap.run([] {
      CallRecord rec;
      record_call(rec, Site{ProgUnit::Main, 57}, {{ArgType::Integer, 4}, {ArgType::Real, 4}});
      check_entry(rec, Site{ProgUnit::Daylit, 1}, {{ArgType::Integer, 4}, {ArgType::Real, 4}});
    }),
              -1);
    EXPECT_EQ(cap.err, "");
  }
}

// An exit hook that returns the first time it is called, as a faulty one would.
int g_hook_calls = 0;
void returning_once(int status) {
  // The count is tested before it is raised: the first call sees 0 and returns, the second sees 1
  // and throws with the status it was given.
  if (g_hook_calls++ > 0) throw test::RunEnded{status};
}

TEST(InternalError, MetWhileTheRunEndsItEndsAtOnce) {
  Capture cap;
  g_hook_calls = 0;
  set_exit_hook(returning_once);
  // The run starts ending with status 0, and the hook's return is itself an internal error. That
  // calls the hook again with 16, hence two calls and 16 as the final status.
  const int status = cap.run([] { end_run(0, kSite); });
  EXPECT_EQ(status, 16);
  EXPECT_EQ(g_hook_calls, 2);
  // The closing lines once, then the line of the fault; no second closing sequence.
  EXPECT_EQ(cap.err, std::string(kClosing) + "hgrvet: internal error: the exit hook returned\n");
}

TEST(DiagnosticLines, TheLongFormStartsWithTheIdentifier) {
  EXPECT_EQ(long_form_line(Msg::InvalidOption, {}), "jwe0909i-w An invalid run-time option was detected.");
  // The insert carries its own leading blank, which gives the two-column unit number in "(unit=
  // 2)".
  EXPECT_EQ(long_form_line(Msg::EndOfFile, {text_insert(" 2")}),
            "jwe0021i-s An endfile record was detected in a READ statement (unit= 2).");
}

}  // namespace
}  // namespace hgrvet::rt
