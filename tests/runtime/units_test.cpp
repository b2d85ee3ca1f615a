// File connection and record transport: the name rules, open-or-create, the
// cut at close, line ends, end of file and the system failures.
#include "runtime/units.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "runtime/startup.h"
#include "support/capture.h"

namespace hgrvet::rt {
namespace {

using test::Capture;
using test::read_file;
using test::field80;
using test::WorkDir;
using test::write_file;

const Site kSite{ProgUnit::Main, 31};

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// Diagnostic 0022 starts with the system's own wording (which wine words
// differently from Windows); the call, the error number and the unit are fixed.
#ifdef _WIN32
constexpr bool kSystemWordsVary = true;
const std::string kMissingDirTail = " (CreateFile, errno=3, unit=15).";
const std::string kDiskFullTail = " (WriteFile, errno=112, unit=15).";
#else
constexpr bool kSystemWordsVary = false;
const std::string kMissingDirTail = "No such file or directory (open, errno=2, unit=15).";
const std::string kDiskFullTail = "No space left on device (write, errno=28, unit=15).";
#endif
void expect_system_line(const std::string& line, const std::string& tail) {
  if (!kSystemWordsVary) {
    EXPECT_EQ(line, tail);
    return;
  }
  ASSERT_GT(line.size(), tail.size()) << line;
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

std::vector<std::string> all_records(Connection& c) {
  std::vector<std::string> out;
  std::string_view rec;
  while (c.try_read_record(&rec, kSite)) out.emplace_back(rec);
  return out;
}

TEST(Records, CrLfAndLfOnlyFilesReadAlikeAndALastLineNeedsNoLineFeed) {
  WorkDir dir;
  const std::vector<std::string> expected = {"first", "", "  third", "last"};
  for (const char* bytes : {"first\r\n\r\n  third\r\nlast\r\n", "first\n\n  third\nlast\n", "first\n\n  third\nlast",
                            "first\r\n\n  third\rjunk after CR\nlast"}) {
    Capture cap;
    write_file(dir.file("in.txt"), bytes);
    units().open(1, field80(dir.file("in.txt")), kSite);
    EXPECT_EQ(all_records(units().get(1)), expected) << bytes;
  }
}

TEST(Records, RecordsLongerThanTheBufferAreWhole) {
  WorkDir dir;
  Capture cap;
  const std::string a(kFileBufferSize + 100, 'a'), b(3 * kFileBufferSize, 'b');
  write_file(dir.file("long.txt"), a + "\r\n" + b + "\nend");
  units().open(1, field80(dir.file("long.txt")), kSite);
  EXPECT_EQ(all_records(units().get(1)), (std::vector<std::string>{a, b, "end"}));
}

TEST(Records, EndOfFileIsDiagnostic21ForTheUnit) {
  WorkDir dir;
  Capture cap;
  write_file(dir.file("empty.txt"), "");
  const int status = cap.run([&] {
    units().open(2, field80(dir.file("empty.txt")), kSite);
    units().get(2).read_record(kSite);
  });
  EXPECT_EQ(status, 12);
  EXPECT_EQ(first_line(cap.err), "An endfile record was detected in a READ statement (unit= 2).");
}

TEST(Open, AMissingFileIsCreatedEmpty) {
  WorkDir dir;
  Capture cap;
  EXPECT_EQ(cap.run([&] { units().open(1, field80(dir.file("new.txt")), kSite); }), -1);
  EXPECT_TRUE(std::filesystem::exists(dir.file("new.txt")));
  EXPECT_EQ(std::filesystem::file_size(dir.file("new.txt")), 0u);
}

TEST(Open, FaultsOfTheConnection) {
  WorkDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  struct OpenCase {
    std::string field;
    int status;
    std::string line;
  };
  const OpenCase cases[] = {
      {field80(dir.file("sub")), 8, "An I/O statement cannot be executed for a directory (unit=15)."},
      {field80(dir.file("missing/out.txt")), 12, kMissingDirTail},
      {field80(dir.file("a//b")), 8, "The value of the FILE specifier in an OPEN statement is invalid (unit=15)."},
      {field80(" /x"), 8, "The value of the FILE specifier in an OPEN statement is invalid (unit=15)."},
      {std::string(79, 'a') + "/", 8, "The value of the FILE specifier in an OPEN statement is invalid (unit=15)."},
  };
  for (const OpenCase& c : cases) {
    Capture cap;
    EXPECT_EQ(cap.run([&] { units().open(15, c.field, kSite); }), c.status) << c.field;
    if (c.status == 12)
      expect_system_line(first_line(cap.err), c.line);
    else
      EXPECT_EQ(first_line(cap.err), c.line);
    EXPECT_NE(cap.err.find(" Error occurs at or near line 31 of _MAIN__   \n"), std::string::npos);
  }
}

TEST(Open, AReadOnlyInputIsOpenedAndRead) {
  WorkDir dir;
  Capture cap;
  write_file(dir.file("ro.txt"), "1 2 3\n");
  std::filesystem::permissions(dir.file("ro.txt"), std::filesystem::perms::owner_read);
  units().open(1, field80(dir.file("ro.txt")), kSite);
  EXPECT_EQ(all_records(units().get(1)), std::vector<std::string>{"1 2 3"});
}

TEST(Open, TheFallbacksTryReadThenWriteAccess) {
  WorkDir dir;
  Capture cap;
  static std::vector<platform::Access> tried;
  tried.clear();
  platform::ops().open = [](const char* name, platform::Access a, platform::Handle* h, platform::SysError* e) {
    tried.push_back(a);
    if (a != platform::Access::Write) {
      *e = {"Permission denied", "open", 13};
      return false;
    }
    return platform::system_ops().open(name, a, h, e);
  };
  units().open(15, field80(dir.file("w.txt")), kSite);
  EXPECT_EQ(tried, (std::vector<platform::Access>{platform::Access::ReadWrite, platform::Access::Read,
                                                  platform::Access::Write}));
}

TEST(Open, TheSameFileOnTwoUnitsIsRefusedAndLeftUntouched) {
  WorkDir dir;
  Capture cap;
  write_file(dir.file("data.txt"), "keep me\r\n");
  const int status = cap.run([&] {
    units().open(1, field80(dir.file("data.txt")), kSite);
    units().open(15, field80(dir.file("./data.txt")), kSite);
  });
  EXPECT_EQ(status, 8);
  EXPECT_EQ(first_line(cap.err),
            "The file specified in the OPEN statement is already connected to another unit (unit=15).");
  EXPECT_EQ(read_file(dir.file("data.txt")), "keep me\r\n");
}

TEST(Open, ABlankNamePromptsOnTheConsole) {
  WorkDir dir;
  std::string answers = "\n";  // an empty line first: asked again
  answers += dir.file("asked.txt");
  answers += "\n";
  Capture cap(answers);
  units().open(1, std::string(80, ' '), kSite);
  EXPECT_EQ(cap.out, "Please enter file name\n UNIT 1:Please enter file name\n UNIT 1:");
  EXPECT_TRUE(std::filesystem::exists(dir.file("asked.txt")));
}

TEST(Open, ABlankNameWithStandardInputAtItsEndIs21ForTheUnit) {
  Capture cap("");
  EXPECT_EQ(cap.run([&] { units().open(1, std::string(80, ' '), kSite); }), 12);
  EXPECT_EQ(first_line(cap.err), "An endfile record was detected in a READ statement (unit= 1).");
}

TEST(Close, AnExistingLongerFileIsOverwrittenAndCut) {
  WorkDir dir;
  Capture cap;
  write_file(dir.file("out.txt"), std::string(20000, 'x'));
  units().open(15, field80(dir.file("out.txt")), kSite);
  units().get(15).write_record("line one", kSite);
  units().get(15).write_record("", kSite);
  EXPECT_EQ(cap.run([] { end_run(0, kSite); }), 0);
  EXPECT_EQ(read_file(dir.file("out.txt")), "line one\r\n\r\n");
}

TEST(Close, AFileNeverWrittenIsLeftAsItWas) {
  WorkDir dir;
  Capture cap;
  write_file(dir.file("out.txt"), "old\nbytes");
  units().open(15, field80(dir.file("out.txt")), kSite);
  cap.run([] { end_run(0, kSite); });
  EXPECT_EQ(read_file(dir.file("out.txt")), "old\nbytes");
}

TEST(Close, TheOutputIsCompleteBeforeTheClosingLines) {
  WorkDir dir;
  Capture cap;
  std::string seen_at_closing;
  const std::string path = dir.file("out.txt");
  cap.on_err = [&](const std::string& text) {
    if (text.rfind("Program Completed", 0) == 0) seen_at_closing = read_file(path);
  };
  units().open(15, field80(path), kSite);
  for (int i = 0; i < 2000; ++i) units().get(15).write_record("1990    1   1   1  0.042  0.061  0.00", kSite);
  cap.run([] { end_run(0, kSite); });
  EXPECT_EQ(seen_at_closing.size(), 2000u * 39u);
  EXPECT_EQ(seen_at_closing, read_file(path));
}

TEST(Close, AWriteFailureIs22AndANonZeroStatus) {
  Capture cap;
  units().open(15, field80("/dev/full"), kSite);
  units().get(15).write_record("x", kSite);
  EXPECT_EQ(cap.run([] { end_run(0, kSite); }), 12);
  expect_system_line(first_line(cap.err), kDiskFullTail);
  EXPECT_NE(cap.err.find("Program Completed\nPress Enter to Continue.\n"), std::string::npos);
}

TEST(Console, CarriageControlAndTheLazyLineFeed) {
  Capture cap;
  Connection& con = units().get(kOutputUnit);
  for (const char* rec : {" THIS PROGRAM", "", "  the 1985", "0after blank", "+over", "1page"})
    con.write_record(rec, kSite);
  EXPECT_EQ(cap.out, "THIS PROGRAM\n\n the 1985\n\nafter blank\rover\n\fpage");
  cap.run([] { end_run(0, kSite); });
  EXPECT_EQ(cap.out, "THIS PROGRAM\n\n the 1985\n\nafter blank\rover\n\fpage\n");
}

TEST(Console, ThePauseWaitsOnlyWhenBothStreamsAreTerminals) {
  for (bool terminal : {false, true}) {
    Capture cap("typed\nleft over\n");
    cap.terminal = terminal;
    cap.run([] { end_run(0, kSite); });
    EXPECT_EQ(cap.in, terminal ? "left over\n" : "typed\nleft over\n");
  }
}

TEST(StartUp, AnInvalidRunTimeOptionWarnsFirstAndEndsACleanRunWith4) {
  struct OptionCase {
    const char* env;
    std::vector<const char*> argv;
    bool warns;
  };
  const OptionCase cases[] = {
      {nullptr, {"hgrvet", "-Wl,-q"}, true},    {nullptr, {"hgrvet", "/Wl,x"}, true},
      {"-Wl,-e", {"hgrvet"}, true},             {nullptr, {"hgrvet", "other", "words"}, false},
      {"  unrelated text ", {"hgrvet"}, false}, {nullptr, {"hgrvet", "-Wl"}, false},
  };
  for (const OptionCase& c : cases) {
    Capture cap;
    static const char* env;
    env = c.env;
    platform::ops().get_env = [](const char*) { return env; };
    start_run(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(cap.run([] { end_run(0, kSite); }), c.warns ? 4 : 0);
    EXPECT_EQ(cap.err.rfind("jwe0909i-w An invalid run-time option was detected.\n", 0) == 0, c.warns);
  }
}

}  // namespace
}  // namespace hgrvet::rt
