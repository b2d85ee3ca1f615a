// hgrvet-batch's state of a manifest: when an output is complete for its
// input, --status and --only-missing over runs that failed, and the row locks
// (held, left by a process that has gone, of another host, half written).
#include "tools/batch/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

#include "runtime/platform_process.h"
#include "tools/support.h"
#include "tools/batch/batch.h"

namespace hgrvet::tools::batch {
namespace {

namespace fs = std::filesystem;
using test::lines_of;

const std::string kExamples = std::string(HGRVET_SOURCE_DIR) + "/examples/";

// The example's coefficient file and daily file (1991 to 1992, 731 days), one
// that ends a day early, and a manifest of `rows` rows over them.
fs::path job(const std::string& rows) {
  const fs::path dir = test::scratch();
  fs::copy_file(kExamples + "COEFHGRV.DAT", dir / "COEFHGRV.DAT");
  const std::string daily = test::slurp(kExamples + "daily.txt");
  test::spit(dir / "good.txt", daily);
  test::spit(dir / "short.txt", daily.substr(0, daily.rfind("1992 12 31")));
  test::spit(dir / "m.csv", "station,input,output\n" + rows);
  return dir;
}

RunResult batch(const fs::path& dir, std::vector<std::string> more = {}) {
  std::vector<std::string> a = {(dir / "m.csv").string(), "--hgrvet", HGRVET_EXE, "-j", "2"};
  a.insert(a.end(), more.begin(), more.end());
  return run(a);
}

// The id of a process that has ended.
long long ended_process(const fs::path& dir) {
  test::spit(dir / "empty.txt", "");
  const platform::ChildRun child{HGRVET_EXE, dir.string(), (dir / "empty.txt").string(),
                                 (dir / "ended.out").string(), (dir / "ended.err").string()};
  platform::ChildId id = 0, ended = 0;
  int status = 0;
  std::string error;
  EXPECT_TRUE(platform::start_child(child, &id, &error)) << error;
  EXPECT_TRUE(platform::wait_child(&ended, &status));
  return id;
}

std::string lock_text(long long pid, const std::string& host) {
  return "pid=" + std::to_string(pid) + "\nhost=" + host + "\nmark=1-2\n";
}

void age(const fs::path& p, std::chrono::minutes by) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - by);
}

TEST(State, CompleteOutputForTheInput) {
  const fs::path dir = job("1,good.txt,good.out\n");
  ASSERT_EQ(batch(dir).status, kOk);
  const std::string good = test::slurp(dir / "good.out");
  const std::vector<std::string> lines = lines_of(good);
  ASSERT_EQ(lines.size(), 2u + 731u);
  ManifestRow row;
  row.number = 1;
  row.input = dir / "good.txt";
  row.output = dir / "x.out";
  const std::string out = row.output.string();
  auto joined = [&](std::size_t from, std::size_t to) {  // lines [from, to) with CR LF
    std::string t;
    for (std::size_t i = from; i < to; ++i) t += lines[i] + "\r\n";
    return t;
  };
  struct Case {
    const char* name;
    std::optional<std::string> text;  // nothing: no output file
    bool complete;
    int days;
    std::string why;
  };
  // Line 2 + k holds day k of the study period: 731 days end on line 733.
  std::string day_two_changed = good;
  day_two_changed.replace(day_two_changed.find("1991    2"), 9, "1991    3");
  const std::vector<Case> cases = {
      {"the run's output", good, true, 731, ""},
      {"no file", std::nullopt, false, 0, "no output file"},
      {"the last day missing", joined(0, 732), false, 730,
       "output incomplete: 730 of the input's 731 days (it ends before 1992 day 366)"},
      {"only the header", joined(0, 2), false, 0,
       "output incomplete: 0 of the input's 731 days (it ends before 1991 day 1)"},
      {"a day out of place", day_two_changed, false, 731,
       out + ":4: not the line of 1991 day 2 that the input's study period has there"},
      {"a day after the period", good + lines[732] + "\r\n", false, 732,
       out + ":734: a daily line after the input's study period"},
      {"cut in a line", good.substr(0, good.size() - 10), false, 0,
       out + ":733:1: not a daily line of hgrvet's output file (29 characters; hgrvet writes 37)"},
  };
  for (const Case& c : cases) {
    fs::remove(row.output);
    if (c.text) test::spit(row.output, *c.text);
    const OutputCheck k = check_output(row);
    EXPECT_EQ(k.complete, c.complete) << c.name;
    EXPECT_EQ(k.days, c.days) << c.name;
    EXPECT_EQ(k.why, c.why) << c.name;
  }
}

TEST(State, StatusAndOnlyMissing) {
  const fs::path dir = job(
      "1,good.txt,out1.txt\n"
      "2,good.txt,out2.txt\n"
      "1,short.txt,out3.txt\n"
      "1,nosuch.txt,out4.txt\n");
  auto d = [&](const char* name) { return (dir / name).string(); };
  const RunResult before = batch(dir, {"--status"});
  EXPECT_EQ(before.status, kBadData);
  EXPECT_EQ(lines_of(before.out).back(), "4 rows: 0 done, 0 stale, 0 failed, 4 not run, 0 locked");
  EXPECT_FALSE(fs::exists(dir / "m.csv.hgrvet-batch"));  // --status writes nothing

  EXPECT_EQ(batch(dir).status, kBadData);
  const std::string endfile = "status 12: An endfile record was detected in a READ statement (unit= 1).";
  const RunResult after = batch(dir, {"--status"});
  EXPECT_EQ(after.status, kBadData);
  EXPECT_EQ(after.out,
            " Row  Line  Station  State      Days  Output / last diagnostic / what is missing\n"
            "   1     2        1  done        731  " + d("out1.txt") + "\n" +
            "   2     3        2  done        731  " + d("out2.txt") + "\n" +
            "   3     4        1  failed        0  " + endfile + "\n" +
            "   4     5        1  failed        0  not run: " + d("nosuch.txt") +
                ": no such input file: correct the row's input cell\n" +
            "4 rows: 2 done, 0 stale, 2 failed, 0 not run, 0 locked\n");

  // Row 2's output lost, row 3's input mended: only those two and row 4 run.
  fs::remove(dir / "out2.txt");
  test::spit(dir / "short.txt", test::slurp(dir / "good.txt"));
  const std::string out2_before = test::slurp(dir / "out1.txt");
  const RunResult again = batch(dir, {"--only-missing"});
  EXPECT_EQ(again.status, kBadData);
  const std::vector<std::string> lines = lines_of(again.out);
  ASSERT_EQ(lines.size(), 5u) << again.out;
  EXPECT_EQ(lines[1].substr(0, 4), "   2");
  EXPECT_EQ(lines[2].substr(0, 4), "   3");
  EXPECT_EQ(lines[3].substr(0, 4), "   4");
  EXPECT_EQ(lines[4], "3 rows of 4, 1 already done: 2 done, 1 failed");
  const RunResult last = batch(dir, {"--status"});
  EXPECT_EQ(lines_of(last.out).back(), "4 rows: 3 done, 0 stale, 1 failed, 0 not run, 0 locked");
  EXPECT_EQ(test::slurp(dir / "out1.txt"), out2_before);

  // A row whose last attempt failed after its output was written is failed,
  // and run again by --only-missing; its output stays until a run succeeds.
  test::spit(dir / "short.txt", test::slurp(dir / "good.txt").substr(0, 200));
  fs::last_write_time(dir / "out3.txt", fs::file_time_type::clock::now() - std::chrono::minutes(1));
  EXPECT_EQ(batch(dir, {"--rows", "3"}).status, kBadData);
  const RunResult failed_since = batch(dir, {"--status", "--rows", "3-3"});
  EXPECT_EQ(lines_of(failed_since.out)[1].substr(0, 28), "   3     4        1  failed ");
  EXPECT_TRUE(fs::exists(dir / "out3.txt"));
  // With every row done, --status is 0 and --only-missing runs nothing.
  fs::remove(dir / "m.csv");
  test::spit(dir / "m.csv", "station,input,output\n1,good.txt,out1.txt\n2,good.txt,out2.txt\n");
  EXPECT_EQ(batch(dir, {"--status"}).status, kOk);
  const RunResult nothing = batch(dir, {"--only-missing"});
  EXPECT_EQ(nothing.status, kOk);
  EXPECT_EQ(lines_of(nothing.out).back(), "0 rows of 2, 2 already done: 0 done, 0 failed");
  const RunResult u = batch(dir, {"--status", "--only-missing"});
  EXPECT_EQ(u.status, kUsage);
  EXPECT_EQ(u.err, "hgrvet-batch: --status runs nothing: give it without --only-missing (see --help)\n");
}

// The lock's exclusive create refused as taken, by a run that has given the
// lock back by the time it is looked at: the first time only.
int g_taken_meanwhile = 0;
bool taken_and_given_back(const char* name, std::uint32_t mode, platform::Handle* h, platform::SysError* e) {
  if (std::string(name).size() > 5 && std::string(name).substr(std::string(name).size() - 5) == ".lock" &&
      g_taken_meanwhile++ == 0) {
    e->text = "File exists";
    return false;
  }
  return platform::system_file_ops().create_new(name, mode, h, e);
}

// Another run that wins the lock and gives it back between this run's create
// and its look is no error: the lock is tried again, and taken.
TEST(State, ALockWonMeanwhileIsNoError) {
  const fs::path dir = job("1,good.txt,out1.txt\n");
  fs::create_directory(dir / "m.csv.hgrvet-batch");
  StateFolder state((dir / "m.csv.hgrvet-batch").string());
  g_taken_meanwhile = 0;
  platform::file_ops().create_new = taken_and_given_back;
  std::string holder;
  bool taken = false;
  EXPECT_NO_THROW(taken = state.lock(1, &holder));
  platform::file_ops() = platform::system_file_ops();
  EXPECT_TRUE(taken) << holder;
  EXPECT_EQ(g_taken_meanwhile, 2);
  state.unlock(1);
  EXPECT_FALSE(fs::exists(dir / "m.csv.hgrvet-batch" / "row-1.lock"));
}

TEST(State, LocksHeldAndLocksLeftBehind) {
  const fs::path dir = job("1,good.txt,out1.txt\n");
  const fs::path state = dir / "m.csv.hgrvet-batch";
  fs::create_directory(state);
  const fs::path lock = state / "row-1.lock";
  const std::string host = platform::host_name();
  const long long gone = ended_process(dir);
  struct Case {
    const char* name;
    std::string text;
    std::chrono::minutes age;
    bool held;
    std::string holder;  // as --status and the run's table name it
    std::string why;     // in the lock's parentheses ("lost since TIME: " left out)
  };
  const long long me = platform::own_process_id();
  const std::string my_start = std::to_string(platform::process_start_time(me));
  auto with_start = [&](const std::string& start) {
    return "pid=" + std::to_string(me) + "\nhost=" + host + "\nstart=" + start + "\nmark=1-2\n";
  };
  const std::string mine = "process " + std::to_string(me) + " on " + host;
  const std::string elsewhere = "process " + std::to_string(gone) + " on " + host + "-elsewhere";
  std::vector<Case> cases = {
      {"a running process of this host", lock_text(me, host), std::chrono::minutes(0), true, mine, "alive"},
      {"a running process that started when its lock says", with_start(my_start), std::chrono::minutes(0), true, mine,
       "alive"},
      // The process id is a running process's, but not the one that took the lock.
      {"a process id used again", with_start(std::to_string(platform::process_start_time(me) + 1)),
       std::chrono::minutes(0), false, mine, "its process id is another process's now"},
      {"a process that has gone", lock_text(gone, host), std::chrono::minutes(0), false,
       "process " + std::to_string(gone) + " on " + host, "no such process"},
      {"another host, recent", lock_text(gone, host + "-elsewhere"), std::chrono::minutes(kForeignLockMinutes - 1),
       true, elsewhere,
       "another host, taken " + std::to_string(kForeignLockMinutes - 1) + " min ago; lost after " +
           std::to_string(kForeignLockMinutes) + " min, or clear it with --unlock"},
      {"another host, old", lock_text(gone, host + "-elsewhere"), std::chrono::minutes(kForeignLockMinutes + 1),
       false, elsewhere, "another host's, older than " + std::to_string(kForeignLockMinutes) + " min"},
      {"half written, recent", "pid=1", std::chrono::minutes(0), true, "a lock being written", "alive"},
      {"half written, old", "", std::chrono::minutes(1), false, "a lock being written", "left unfinished"},
  };
  // Where the system does not tell a process's start, the id alone is asked.
  if (platform::process_start_time(me) == 0) cases.erase(cases.begin() + 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "out1.txt");
    test::spit(lock, c.text);
    age(lock, c.age);
    const RunResult status = batch(dir, {"--status"});
    const std::string line = lines_of(status.out)[1];
    if (c.held) {
      EXPECT_EQ(status.status, kHeld);
      EXPECT_EQ(line, "   1     2        1  locked        0  locked by " + c.holder + " (" + c.why + ")");
    } else {
      EXPECT_EQ(status.status, kBadData);
      EXPECT_EQ(line.rfind("   1     2        1  not run       0  no output file; locked by " + c.holder + " (lost since ", 0),
                0u) << line;
      EXPECT_NE(line.find(" UTC: " + c.why + "; the next run takes it over)"), std::string::npos) << line;
    }
    const RunResult r = batch(dir);
    if (c.held) {
      EXPECT_EQ(r.status, kHeld);
      EXPECT_EQ(lines_of(r.out)[1], "   1     2        1  locked        0  locked by " + c.holder + ", which is running it");
      EXPECT_EQ(lines_of(r.out).back(), "1 row: 0 done, 0 failed, 1 locked by another run");
      EXPECT_FALSE(fs::exists(dir / "out1.txt"));
      EXPECT_EQ(test::slurp(lock), c.text);  // not ours to remove
    } else {
      EXPECT_EQ(r.status, kOk) << r.out;
      EXPECT_TRUE(fs::exists(dir / "out1.txt"));
      EXPECT_FALSE(fs::exists(lock));  // taken over, then given back
    }
  }
  // --unlock clears a lost lock, and another host's (which only its user can
  // know is lost), never a lock a running process of this host holds.
  const std::vector<std::pair<std::string, std::string>> unlocks = {
      {lock_text(gone, host + "-elsewhere"), "Row 1: lock of " + elsewhere + " (another host, taken 0 min ago; lost "
                                             "after 15 min, or clear it with --unlock) cleared\n1 lock cleared\n"},
      {lock_text(me, host), "Row 1: locked by " + mine + " (alive): not cleared\n0 locks cleared\n"},
  };
  for (const auto& [text, said] : unlocks) {
    test::spit(lock, text);
    const RunResult u = run({(dir / "m.csv").string(), "--unlock", "1"});
    EXPECT_EQ(u.status, kOk);
    EXPECT_EQ(u.out, said);
    EXPECT_EQ(fs::exists(lock), text == lock_text(me, host));
  }
  fs::remove(lock);
  const RunResult none = run({(dir / "m.csv").string(), "--unlock", "1-"});
  EXPECT_EQ(none.out, "0 locks cleared\n");
  const RunResult beyond = run({(dir / "m.csv").string(), "--unlock", "2"});
  EXPECT_EQ(beyond.status, kUsage);
  // A process that died while taking a lock over left its takeover file: both go.
  fs::remove(dir / "out1.txt");
  test::spit(lock, lock_text(gone, host));
  test::spit(state / "row-1.lock.takeover", lock_text(gone, host));
  EXPECT_EQ(batch(dir).status, kOk);
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_FALSE(fs::exists(state / "row-1.lock.takeover"));
  // Two holders in one process: the second is refused while the first holds it.
  StateFolder a(state.string()), b(state.string());
  std::string holder;
  EXPECT_TRUE(a.lock(1, &holder));
  EXPECT_FALSE(b.lock(1, &holder));
  EXPECT_EQ(holder, "process " + std::to_string(platform::own_process_id()) + " on " + host);
  b.unlock(1);  // not b's: stays
  EXPECT_TRUE(fs::exists(lock));
  a.unlock(1);
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_TRUE(b.lock(1, &holder));
  b.unlock(1);
}

}  // namespace
}  // namespace hgrvet::tools::batch

namespace hgrvet::tools::batch {
namespace {

// The status lines of a run of --status, without the header and count lines.
std::vector<std::string> status_rows(const fs::path& dir) {
  std::vector<std::string> lines = lines_of(batch(dir, {"--status"}).out);
  if (lines.size() >= 2) lines = std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
  return lines;
}

// Done means that the output is what its row makes now: a row whose station,
// input or coefficient block changed after its run, whose output another run
// rewrote, or whose output was made with no record of this manifest, is
// stale and run again by --only-missing; a file touched with its bytes the
// same, or another station's block changed, leaves the row done.
TEST(State, DoneMeansUpToDate) {
  const fs::path dir = job(
      "1,in1.txt,o1.txt\n"
      "1,in2.txt,o2.txt\n"
      "3,in3.txt,o3.txt\n"
      "2,in4.txt,o4.txt\n"
      "1,in5.txt,o5.txt\n"
      "1,in6.txt,o6.txt\n");
  const std::string daily = test::slurp(dir / "good.txt");
  for (int i = 1; i <= 6; ++i) test::spit(dir / ("in" + std::to_string(i) + ".txt"), daily);
  ASSERT_EQ(batch(dir).status, kOk);
  // (The name built by appending: GCC 12 warns wrongly of an overlap in "o" + std::string.)
  auto o = [&](int i) { return (dir / (std::string("o").append(std::to_string(i)).append(".txt"))).string(); };
  const std::string done = "  done        731  ";
  for (const std::string& line : status_rows(dir)) EXPECT_NE(line.find(done), std::string::npos) << line;

  // Row 1's station changed in the manifest.
  test::spit(dir / "m.csv", test::slurp(dir / "m.csv").replace(test::slurp(dir / "m.csv").find("1,in1"), 5, "4,in1"));
  // Row 2's input corrected over the same years (a day's maximum temperature).
  std::string corrected = daily;
  corrected.replace(corrected.find("1991 1 2 2 0.00 30.6"), 20, "1991 1 2 2 0.00 31.6");
  test::spit(dir / "in2.txt", corrected);
  // Station 3's block of the coefficient file rewritten; station 2's not.
  std::string coef = test::slurp(dir / "COEFHGRV.DAT");
  coef.replace(coef.find("0.984 1.048"), 11, "0.994 1.048");
  test::spit(dir / "COEFHGRV.DAT", coef);
  // Row 5's input written again with the same bytes, later.
  test::spit(dir / "in5.txt", daily);
  fs::last_write_time(dir / "in5.txt", fs::file_time_type::clock::now() + std::chrono::minutes(1));
  // Row 6's output rewritten by something else (another manifest sharing it).
  test::spit(dir / "o6.txt", test::slurp(o(3)));

  const std::vector<std::string> stale = status_rows(dir);
  ASSERT_EQ(stale.size(), 6u);
  EXPECT_EQ(stale[0], "   1     2        4  stale         0  made for station 1; the row names station 4");
  EXPECT_EQ(stale[1], "   2     3        1  stale         0  the input " + (dir / "in2.txt").string() +
                          " changed since the output was made");
  EXPECT_EQ(stale[2], "   3     4        3  stale         0  station 3's block of " + (dir / "COEFHGRV.DAT").string() +
                          " changed since the output was made");
  EXPECT_EQ(stale[3], "   4     5        2" + done + o(4));
  EXPECT_EQ(stale[4], "   5     6        1" + done + o(5));
  EXPECT_EQ(stale[5], "   6     7        1  stale         0  the output was changed since this row made it");
  EXPECT_EQ(batch(dir, {"--status"}).status, kBadData);

  // --only-missing runs exactly the stale rows, and then every row is done.
  const std::string o4_before = test::slurp(o(4));
  const auto o4_time = fs::last_write_time(o(4));
  const RunResult again = batch(dir, {"--only-missing"});
  EXPECT_EQ(again.status, kOk) << again.out;
  const std::vector<std::string> ran = lines_of(again.out);
  ASSERT_EQ(ran.size(), 6u) << again.out;
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(ran[k + 1].substr(0, 4), std::string("   ") + "1236"[k]) << again.out;
  EXPECT_EQ(ran[5], "4 rows of 6, 2 already done: 4 done, 0 failed");
  EXPECT_EQ(fs::last_write_time(o(4)), o4_time);
  for (const std::string& line : status_rows(dir)) EXPECT_NE(line.find(done), std::string::npos) << line;
  EXPECT_EQ(test::slurp(o(4)), o4_before);
  EXPECT_NE(test::slurp(o(3)), test::slurp(o(1)));  // station 3's new block
}

// A run whose output bytes are the ones in place leaves that file alone: the
// same file (identity) and the same modification time; the table says so.
TEST(State, AnUnchangedOutputIsLeftInPlace) {
  const fs::path dir = job("1,good.txt,o1.txt\n1,good.txt,o2.txt\n");
  ASSERT_EQ(batch(dir).status, kOk);
  test::spit(dir / "o2.txt", "an older result\n");
  const platform::FileIdentity id = platform::file_identity((dir / "o1.txt").string());
  fs::last_write_time(dir / "o1.txt", fs::file_time_type::clock::now() - std::chrono::minutes(5));
  const auto time = fs::last_write_time(dir / "o1.txt");
  const RunResult r = batch(dir);
  EXPECT_EQ(r.status, kOk);
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1].substr(0, 36), "   1     2        1  unchanged   731");
  EXPECT_EQ(lines[2].substr(0, 36), "   2     3        1  done        731");
  EXPECT_TRUE(platform::file_identity((dir / "o1.txt").string()) == id);
  EXPECT_EQ(fs::last_write_time(dir / "o1.txt"), time);
  EXPECT_EQ(test::slurp(dir / "o2.txt"), test::slurp(dir / "o1.txt"));
  // Made outside the batch: a complete output with no record of this manifest.
  fs::remove(dir / "m.csv.hgrvet-batch" / "row-2.made");
  EXPECT_EQ(lines_of(batch(dir, {"--status"}).out)[2],
            "   2     3        1  stale       731  no record of what the output was made from (not made by this "
            "manifest's batch)");
}

// The record reads back as written, names with any byte included, and a record
// cut short or mangled is no record.
TEST(State, RecordsReadBack) {
  kit::MadeFrom m;
  m.station = "7";
  m.input = "/d/in\n%x.txt";
  m.coef = "/d/C.DAT";
  m.output = "/d/o.txt";
  m.input_file = {1, 2, -3, 0xffffffffffffffffULL};
  m.coef_file = {4, 5, 6, 7};
  m.output_file = {8, 9, 10, 11};
  m.coef_block = 12;
  m.days = 731;
  m.version = "1.2.3";
  const std::string text = kit::record_text(m);
  const std::optional<kit::MadeFrom> back = kit::parse_record(text);
  ASSERT_TRUE(back.has_value()) << text;
  EXPECT_EQ(kit::record_text(*back), text);
  EXPECT_EQ(back->input, m.input);
  EXPECT_EQ(back->input_file.modified, -3);
  EXPECT_FALSE(kit::parse_record(text.substr(0, text.size() - 1)).has_value());
  EXPECT_FALSE(kit::parse_record(text.substr(0, text.find("coef="))).has_value());
  std::string bad = text;
  bad.replace(bad.find("days=731"), 8, "days=7x1");
  EXPECT_FALSE(kit::parse_record(bad).has_value());
  // The hash tells apart texts that differ in one bit, anywhere, and in length.
  const std::string base(100, 'a');
  std::vector<std::uint64_t> seen = {kit::content_hash(base), kit::content_hash(base + '\0'), kit::content_hash("")};
  for (std::size_t i = 0; i < base.size(); i += 7) {
    std::string t = base;
    t[i] ^= (i % 2 ? 0x01 : 0x80);
    seen.push_back(kit::content_hash(t));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

}  // namespace
}  // namespace hgrvet::tools::batch

namespace hgrvet::tools::batch {
namespace {

// The state of a manifest is one, whatever name it is given by: absolute,
// relative, with dots, or through a symbolic link from another folder (whose
// relative names are the manifest's own). --status says the same under each,
// and a lock taken under one name holds under the others.
TEST(State, OneStatePerManifestWhateverItsName) {
  const fs::path dir = job("1,good.txt,out/o1.txt\n1,short.txt,out/o2.txt\n");
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "elsewhere" / "deeper");
  EXPECT_EQ(batch(dir).status, kBadData);
  auto states = [&](const std::string& name) {
    std::vector<std::string> cells;
    const RunResult r = run({name, "--status"});
    for (const std::string& line : lines_of(r.out)) cells.push_back(line.substr(0, std::min<std::size_t>(line.size(), 36)));
    cells.push_back(std::to_string(r.status));
    return cells;
  };
  const std::vector<std::string> want = states((dir / "m.csv").string());
  ASSERT_EQ(want.size(), 5u);
  EXPECT_EQ(want[1], "   1     2        1  done        731");
  EXPECT_EQ(want[2], "   2     3        1  failed        0");
  std::vector<std::string> names = {(dir / "elsewhere" / ".." / "m.csv").string(), "m.csv", "./elsewhere/../m.csv"};
  std::error_code link_error;
  fs::create_symlink(dir / "m.csv", dir / "elsewhere" / "deeper" / "link.csv", link_error);
  if (!link_error) names.push_back((dir / "elsewhere" / "deeper" / "link.csv").string());
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  for (const std::string& name : names) EXPECT_EQ(states(name), want) << name;
  // A lock taken through the link's state folder is the manifest's lock.
  if (!link_error) {
    StateFolder held(state_folder_of((dir / "elsewhere" / "deeper" / "link.csv").string()));
    std::string holder;
    ASSERT_TRUE(held.lock(2, &holder));
    const RunResult r = run({"m.csv", "--hgrvet", HGRVET_EXE, "--rows", "2"});
    EXPECT_NE(lines_of(r.out)[1].find("locked"), std::string::npos) << r.out;
    held.unlock(2);
  }
  fs::current_path(before);
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "deeper" / "link.csv.hgrvet-batch"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "m.csv.hgrvet-batch"));
}

}  // namespace
}  // namespace hgrvet::tools::batch

namespace hgrvet::tools::batch {
namespace {

// --dry-run lists what a run would run and runs nothing: the rows (with
// --only-missing, those not done), or with --sbatch each task's slice and how
// many of its rows are not done; no output, no state folder, no script.
TEST(State, ADryRunRunsNothing) {
  const fs::path dir = job("1,good.txt,o1.txt\n1,good.txt,o2.txt\n1,short.txt,o3.txt\n1,good.txt,o4.txt\n1,good.txt,o5.txt\n");
  const RunResult all = batch(dir, {"--dry-run"});
  EXPECT_EQ(all.status, kOk);
  EXPECT_EQ(all.out,
            " Row  Line  Station  State      Output\n"
            "   1     2        1  not run    " + (dir / "o1.txt").string() + "\n" +
            "   2     3        1  not run    " + (dir / "o2.txt").string() + "\n" +
            "   3     4        1  not run    " + (dir / "o3.txt").string() + "\n" +
            "   4     5        1  not run    " + (dir / "o4.txt").string() + "\n" +
            "   5     6        1  not run    " + (dir / "o5.txt").string() + "\n" +
            "5 rows would run\n");
  EXPECT_FALSE(fs::exists(dir / "m.csv.hgrvet-batch"));
  EXPECT_EQ(batch(dir, {"--rows", "1-2"}).status, kOk);
  const RunResult missing = batch(dir, {"--dry-run", "--only-missing"});
  EXPECT_EQ(lines_of(missing.out).back(), "3 rows of 5 would run, 2 already done");
  const RunResult tasks = batch(dir, {"--dry-run", "--sbatch", "2"});
  EXPECT_EQ(tasks.status, kOk) << tasks.err;
  // Each task's input bytes: the sizes of the files its rows name.
  const std::uintmax_t good = fs::file_size(dir / "good.txt"), short_file = fs::file_size(dir / "short.txt");
  char line[2][64];
  std::snprintf(line[0], sizeof line[0], "   0   1-3                 3         1  %11ju\n", 2 * good + short_file);
  std::snprintf(line[1], sizeof line[1], "   1   4-5                 2         2  %11ju\n", 2 * good);
  EXPECT_EQ(tasks.out, std::string("Task   Rows            Count  Not done  Input bytes\n") + line[0] + line[1] +
                           "2 tasks, 5 rows: 3 would run\n");
  for (const char* o : {"o3.txt", "o4.txt", "o5.txt"}) EXPECT_FALSE(fs::exists(dir / o)) << o;
  EXPECT_FALSE(fs::exists(dir / "m.csv.hgrvet-batch" / "row-3.failed"));
  EXPECT_EQ(batch(dir, {"--dry-run", "--status"}).status, kUsage);
}

}  // namespace
}  // namespace hgrvet::tools::batch

namespace hgrvet::tools::batch {
namespace {

// Every run of a row is accounted for in its run's journal, one journal a
// run: --status --log gives them all under one header, for the rows asked.
TEST(State, TheJournalAccountsForEveryRun) {
  const fs::path dir = job("1,good.txt,o1.txt\n1,short.txt,o2.txt\n");
  const auto t0 = std::chrono::system_clock::now();
  EXPECT_EQ(batch(dir).status, kBadData);
  test::spit(dir / "short.txt", test::slurp(dir / "good.txt"));
  EXPECT_EQ(batch(dir, {"--only-missing"}).status, kOk);
  EXPECT_TRUE(fs::exists(dir / "m.csv.hgrvet-batch" / "journal-1.csv"));
  EXPECT_TRUE(fs::exists(dir / "m.csv.hgrvet-batch" / "journal-2.csv"));
  const RunResult log = batch(dir, {"--status", "--log"});
  EXPECT_EQ(log.status, kOk);
  const std::vector<std::string> lines = lines_of(log.out);
  ASSERT_EQ(lines.size(), 4u) << log.out;
  EXPECT_EQ(lines[0] + "\n", kJournalHeader);
  const std::string tail = "," + platform::host_name() + "," + std::to_string(platform::own_process_id()) + ",";
  struct Want {
    std::string start, outcome;  // the line's first fields, and its outcome on
  };
  const std::vector<Want> want = {{"1,2,1," + (dir / "o1.txt").string() + ",", ",0,0,done" + tail},
                                  {"2,3,1," + (dir / "o2.txt").string() + ",", ",12,0,status 12" + tail},
                                  {"2,3,1," + (dir / "o2.txt").string() + ",", ",0,0,done" + tail}};
  std::vector<std::string> got(lines.begin() + 1, lines.end());
  std::sort(got.begin(), got.end());  // the two rows of the first run end in either order
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(got[k].rfind(want[k].start, 0), 0u) << got[k];
    EXPECT_NE(got[k].find(want[k].outcome), std::string::npos) << got[k];
    // start_utc, wall_s and cpu_s: a time since the test began, and times that are numbers.
    std::vector<std::string> cells;
    std::size_t pos = 0;
    for (std::size_t c; (c = got[k].find(',', pos)) != std::string::npos; pos = c + 1) cells.push_back(got[k].substr(pos, c - pos));
    cells.push_back(got[k].substr(pos));
    ASSERT_EQ(cells.size(), 13u) << got[k];
    // ISO times compare as texts: between the test's start and now.
    auto iso = [](std::chrono::system_clock::time_point t) {
      const std::time_t s = std::chrono::system_clock::to_time_t(t);
      std::tm tm{};
#ifdef _WIN32
      gmtime_s(&tm, &s);
#else
      gmtime_r(&s, &tm);
#endif
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
      return std::string(text);
    };
    EXPECT_EQ(cells[4].size(), 24u) << cells[4];
    EXPECT_GE(cells[4], iso(t0 - std::chrono::seconds(1))) << cells[4];
    EXPECT_LE(cells[4], iso(std::chrono::system_clock::now() + std::chrono::seconds(1)) + "Z") << cells[4];
    EXPECT_EQ(cells[4].back(), 'Z');
    EXPECT_GE(std::stod(cells[5]), 0.0);
    EXPECT_GE(std::stod(cells[6]), 0.0);
    EXPECT_LT(std::stod(cells[6]), 60.0);
  }
  // Only the rows asked for.
  const RunResult one = batch(dir, {"--status", "--log", "--rows", "1"});
  EXPECT_EQ(lines_of(one.out).size(), 2u) << one.out;
  EXPECT_EQ(batch(dir, {"--log"}).status, kUsage);
}

// The state folder is one that colleagues can read (--status of another
// user): the mode a new folder gets under the process's umask, as
// std::filesystem makes one, less the write permission of every user, so that
// no other user makes, removes or renames a lock in it, and a lock file is
// not writable by every user where the umask says so. (On Windows a folder's
// permissions are inherited from its parent.)
TEST(State, TheStateFolderIsReadableByOthers) {
#ifdef _WIN32
  GTEST_SKIP() << "permissions inherited from the parent folder";
#endif
  const fs::path dir = job("1,good.txt,o1.txt\n");
  const fs::path usual = dir / "usual";
  ASSERT_TRUE(fs::create_directory(usual));
  const fs::perms expected = fs::status(usual).permissions() & ~fs::perms::others_write;
  ASSERT_EQ(batch(dir).status, kOk);
  const fs::path state = dir / "m.csv.hgrvet-batch";
  EXPECT_EQ(fs::status(state).permissions(), expected);
  EXPECT_NE(fs::status(state).permissions() & fs::perms::owner_all, fs::perms::none);
  StateFolder folder(state.string());
  std::string holder;
  ASSERT_TRUE(folder.lock(1, &holder));
  const fs::perms lock = fs::status(state / "row-1.lock").permissions();
  folder.unlock(1);
  EXPECT_NE(lock & fs::perms::owner_write, fs::perms::none);
  if ((fs::status(usual).permissions() & fs::perms::others_write) == fs::perms::none) {
    EXPECT_EQ(lock & fs::perms::others_write, fs::perms::none);
  }
  EXPECT_EQ(lock & fs::perms::others_read, fs::status(usual).permissions() & fs::perms::others_read);
}

// --retries N runs a row again when its hgrvet died by a signal, up to N
// times, and never a row that failed with a status of its own; each attempt is
// a line of the journal. The stand-in for hgrvet kills itself once for one
// station's file, every time for another, fails with status 3 for a third, and
// is hgrvet for the rest.
TEST(State, RetriesRunAgainOnlyRowsKilledByASignal) {
#ifdef _WIN32
  GTEST_SKIP() << "the stand-in for hgrvet is a shell script";
#endif
  const fs::path dir = job("1,once.txt,o1.txt\n1,always.txt,o2.txt\n1,fails.txt,o3.txt\n1,good.txt,o4.txt\n");
  const std::string daily = test::slurp(dir / "good.txt");
  const std::string rest = daily.substr(daily.find('\n'));
  for (const char* name : {"once", "always", "fails"}) test::spit(dir / (std::string(name) + ".txt"), std::string(name) + rest);
  test::spit(dir / "stand-in",
             "#!/bin/sh\n"
             "case $(head -n 1 in.txt) in\n"
             "once) [ -e '" + (dir / "killed").string() + "' ] || { : > '" + (dir / "killed").string() +
                 "'; kill -9 $$; } ;;\n"
             "always) kill -9 $$ ;;\n"
             "fails) exit 3 ;;\n"
             "esac\n"
             "exec '" HGRVET_EXE "'\n");
  fs::permissions(dir / "stand-in", fs::perms::owner_all);
  const std::string m = (dir / "m.csv").string();
  const RunResult r = run({m, "--hgrvet", (dir / "stand-in").string(), "-j", "2", "--retries", "2"});
  EXPECT_EQ(r.status, kBadData);
  const std::vector<std::string> table = lines_of(r.out);
  ASSERT_EQ(table.size(), 6u) << r.out;
  EXPECT_EQ(table[1].substr(0, 36), "   1     2        1  done        731");
  EXPECT_EQ(table[2].substr(0, 37), "   2     3        1  status 137     0");
  EXPECT_EQ(table[3].substr(0, 36), "   3     4        1  status 3      0");
  EXPECT_EQ(table[4].substr(0, 36), "   4     5        1  done        731");
  // Row 1, killed once and run again, is what hgrvet writes for its input
  // (the same days as row 4's, under another station name line).
  const std::string o1 = test::slurp(dir / "o1.txt"), o4 = test::slurp(dir / "o4.txt");
  EXPECT_EQ(o1.substr(o1.find('\n', o1.find('\n') + 1)), o4.substr(o4.find('\n', o4.find('\n') + 1)));
  // The journal: row 1 twice (killed, then done), row 2 three times (killed
  // each time), row 3 and row 4 once.
  std::map<int, std::vector<std::string>> outcomes;
  const std::vector<std::string> log = lines_of(batch(dir, {"--status", "--log"}).out);
  for (std::size_t k = 1; k < log.size(); ++k) {
    std::vector<std::string> cells(1);
    for (const char c : log[k]) {
      if (c == ',')
        cells.emplace_back();
      else
        cells.back().push_back(c);
    }
    ASSERT_EQ(cells.size(), 13u) << log[k];
    outcomes[std::stoi(cells[0])].push_back(cells[7] + " " + cells[8] + " " + cells[9]);
  }
  const std::map<int, std::vector<std::string>> want = {
      {1, {"137 9 status 137; retry 1 of 2", "0 0 done"}},
      {2, {"137 9 status 137; retry 1 of 2", "137 9 status 137; retry 2 of 2", "137 9 status 137"}},
      {3, {"3 0 status 3"}},
      {4, {"0 0 done"}}};
  EXPECT_EQ(outcomes, want);
  // Without --retries a killed row is not run again.
  fs::remove(dir / "killed");
  fs::remove(dir / "o1.txt");
  const RunResult once = run({m, "--hgrvet", (dir / "stand-in").string(), "--rows", "1"});
  EXPECT_EQ(lines_of(once.out)[1].substr(0, 37), "   1     2        1  status 137     0");
  EXPECT_FALSE(fs::exists(dir / "o1.txt"));
  EXPECT_EQ(run({m, "--retries", "101"}).status, kUsage);
}

// -j N runs at most N hgrvet processes at once, each row once; at -j 1 the
// rows run in their order, each row's run ending before the next one starts
// (though the next rows are made ready meanwhile). The stand-in for hgrvet
// notes the start and the end of each run in one log (at -j 3 two runs
// started one after the other may note their starts in either order).
TEST(State, RunsStartInTheRowsOrderAndNoMoreThanJobsAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "the stand-in for hgrvet is a shell script";
#endif
  constexpr int kRows = 8;
  std::string rows;
  for (int r = 1; r <= kRows; ++r) rows += "1,in" + std::to_string(r) + ".txt,o" + std::to_string(r) + ".txt\n";
  const fs::path dir = job(rows);
  const std::string daily = test::slurp(dir / "good.txt");
  const std::string rest = daily.substr(daily.find('\n'));
  for (int r = 1; r <= kRows; ++r) test::spit(dir / ("in" + std::to_string(r) + ".txt"), "ROW" + std::to_string(r) + rest);
  const std::string log = (dir / "runs.log").string();
  test::spit(dir / "stand-in", "#!/bin/sh\n"
                               "row=$(head -n 1 in.txt)\n"
                               "echo \"start $row\" >> '" + log + "'\n"
                               "sleep 0.05\n"
                               "'" HGRVET_EXE "'\n"
                               "status=$?\n"
                               "echo \"end $row\" >> '" + log + "'\n"
                               "exit $status\n");
  fs::permissions(dir / "stand-in", fs::perms::owner_all);
  const std::string m = (dir / "m.csv").string();
  for (const int jobs : {1, 3}) {
    fs::remove(log);
    const RunResult r = run({m, "--hgrvet", (dir / "stand-in").string(), "-j", std::to_string(jobs)});
    EXPECT_EQ(r.status, kOk) << r.out;
    int running = 0, most = 0;
    std::vector<std::string> started;
    for (const std::string& line : lines_of(test::slurp(log))) {
      if (line.rfind("start ROW", 0) == 0) {
        started.push_back(line.substr(6));
        most = std::max(most, ++running);
      } else {
        --running;
      }
    }
    std::vector<std::string> in_order;
    for (int k = 1; k <= kRows; ++k) in_order.push_back("ROW" + std::to_string(k));
    if (jobs > 1) std::sort(started.begin(), started.end());
    EXPECT_EQ(started, in_order) << "-j " << jobs;
    EXPECT_LE(most, jobs);
    if (jobs == 1) {
      EXPECT_EQ(most, 1);
    }
  }
}

}  // namespace
}  // namespace hgrvet::tools::batch
