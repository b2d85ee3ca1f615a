// End-to-end tests of how hgrvet-calibrate treats the files it writes: only
// regular files are replaced, read-only files and files with other hard links
// are refused, symbolic links are followed, permissions are kept, standard
// output is delivered before the first rename, a signal leaves no temporary
// file, and --into changes nothing that is not a whole coefficient file.
#include "e2e_support.h"

namespace hgrvet::calibrate {
namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Run a bash script in the scratch folder; its exit status.
int shell(const Scratch& s, const std::string& script) {
  spit(s.dir() / ".." / "script.sh", script);
  const std::string cmd = "cd " + quote(s.dir().string()) + " && bash " + quote((s.dir() / ".." / "script.sh").string());
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::vector<std::string> outputs_of(const std::string& csv) {
  return with(station_args(), {"--chart", "syn.svg", "--export-daily", "SYN.DAT", csv});
}

// The shell words of the tool run with these arguments.
std::string command(const std::vector<std::string>& args, const std::string& exe = HGRVET_CALIBRATE_EXE) {
  std::string cmd = quote(exe);
  for (const std::string& a : args) cmd.append(1, ' ').append(quote(a));
  return cmd;
}
std::string message(const char* text, const char* tail = "\n") {
  std::string m = "hgrvet-calibrate: ";
  return m.append(text).append(tail);
}

bool temporaries_left(const Scratch& s) {
  for (const auto& e : fs::recursive_directory_iterator(s.dir()))
    if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
  return false;
}

// Where an ordinary user can run the tool. Any other user runs it as itself,
// in the usual scratch folder. The superuser runs it as nobody, who may not
// reach the build or its scratch folders (a checkout below a folder that only
// its owner may enter): so from a fresh folder of mode 0755 below the
// system's temporary folder, with a copy of the tool in it.
class OrdinaryUser {
 public:
  OrdinaryUser() {
    superuser_ = std::system("[ \"$(id -u)\" = 0 ]") == 0;
    if (!superuser_) return;
    std::string name = (fs::temp_directory_path() / "hgrvet-user-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return;
    base_ = name;
    fs::permissions(base_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    exe_ = (base_ / "hgrvet-calibrate").string();
    fs::copy_file(HGRVET_CALIBRATE_EXE, exe_);
    fs::permissions(exe_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  }
  ~OrdinaryUser() {
    std::error_code ec;
    if (!base_.empty()) fs::remove_all(base_, ec);
  }
  OrdinaryUser(const OrdinaryUser&) = delete;
  OrdinaryUser& operator=(const OrdinaryUser&) = delete;

  // Why the tool cannot be run as an ordinary user here, or "" when it can.
  std::string unavailable() const {
    if (!superuser_) return "";
    if (base_.empty()) return "no folder can be made below " + fs::temp_directory_path().string();
    const std::string probe = prefix() + "test -x " + quote(exe_);
    if (std::system(probe.c_str()) != 0) return "nobody cannot run a tool in " + base_.string();
    return "";
  }
  const fs::path& base() const { return base_; }
  bool superuser() const { return superuser_; }
  // The words that run a command as this user, and the tool to run.
  std::string prefix() const { return superuser_ ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }
  std::string exe() const { return superuser_ ? exe_ : HGRVET_CALIBRATE_EXE; }

 private:
  bool superuser_ = false;
  fs::path base_;
  std::string exe_;
};

// A device or a FIFO named as an output is refused with status 2 and stays
// what it was; "-" sends that output to standard output. Run as an ordinary
// user, as a user would meet it.
TEST(CalibrateFiles, DevicesAndFifosAreRefused) {
  const OrdinaryUser user;
  if (const std::string why = user.unavailable(); !why.empty()) GTEST_SKIP() << why;
  const Scratch s = user.superuser() ? Scratch(user.base()) : Scratch();
  spit(s / "syn.csv", synthetic_csv(synthetic_days({2019, 1, 1}, {2019, 12, 31})));
  ASSERT_EQ(shell(s, "mkfifo pipe.fifo && chmod 0777 . && chmod 0644 syn.csv"), 0);
  struct Case {
    const char* option;
    const char* target;
    const char* message;
  } const cases[] = {
      {"--chart", "/dev/null",
       "/dev/null: is not a regular file (a device, FIFO or socket); it was not replaced: name another file, or give - for "
       "standard output"},
      {"--export-daily", "pipe.fifo",
       "pipe.fifo: is not a regular file (a device, FIFO or socket); it was not replaced: name another file, or give - for "
       "standard output"},
      {"--export-asce", "/dev/zero",
       "/dev/zero: is not a regular file (a device, FIFO or socket); it was not replaced: name another file, or give - for "
       "standard output"},
      {"--qc-report", ".", ".: is a folder, not a file: name a file in it"},
  };
  for (const Case& c : cases) {
    const std::string cmd = user.prefix() + command(with(station_args(), {c.option, c.target, "syn.csv"}), user.exe());
    const int status = shell(s, "timeout 20 " + cmd + " >out.txt 2>err.txt </dev/null");
    EXPECT_EQ(status, 2) << c.option;
    EXPECT_EQ(slurp(s / "err.txt"), message(c.message)) << c.option;
    EXPECT_EQ(slurp(s / "out.txt"), "") << c.option;
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_character_file("/dev/zero"));
  EXPECT_TRUE(fs::is_fifo(s / "pipe.fifo"));
  EXPECT_FALSE(temporaries_left(s));

  // "-": the chart on standard output, the report on standard error.
  const RunResult r = s.calibrate(with(station_args(), {"--chart", "-", "syn.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("<?xml", 0), 0u);
  EXPECT_NE(r.out.find("</svg>"), std::string::npos);
  EXPECT_EQ(r.err.rfind("Station   SYNTHETIC STATION (SAMPLE)\n", 0), 0u);
  const RunResult two = s.calibrate(with(station_args(), {"--chart", "-", "--qc-report", "-", "syn.csv"}));
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.err, "hgrvet-calibrate: only one output may go to standard output (-): write the others to files (see "
                     "--help)\n");
}

// A read-only target and a file with a second hard link are refused, and
// nothing in the folder changes; a replaced file keeps its permissions.
TEST(CalibrateFiles, ReadOnlyHardLinksAndModes) {
  Scratch s;
  spit(s / "syn.csv", synthetic_csv(synthetic_days({2019, 1, 1}, {2019, 12, 31})));
  spit(s / "SYN.DAT", "old daily file\r\n");
  spit(s / "syn.svg", "<svg/>");
  fs::permissions(s / "syn.svg", fs::perms::owner_read | fs::perms::group_read);
  RunResult r = s.calibrate(outputs_of("syn.csv"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "hgrvet-calibrate: syn.svg: the file is read-only; it was not changed: make it writable, or name another file\n");
  EXPECT_EQ(slurp(s / "SYN.DAT"), "old daily file\r\n");

  fs::permissions(s / "syn.svg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_hard_link(s / "SYN.DAT", s / "backup.DAT");
  const auto before = s.snapshot();
  r = s.calibrate(outputs_of("syn.csv"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "hgrvet-calibrate: SYN.DAT: the file has 2 hard links; replacing it would leave the other names on the old "
            "text, so it was not changed: name another file, or remove its other names\n");
  EXPECT_EQ(s.snapshot(), before);

  fs::remove(s / "backup.DAT");
  fs::permissions(s / "SYN.DAT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  r = s.calibrate(outputs_of("syn.csv"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::status(s / "SYN.DAT").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(s / "syn.svg").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(slurp(s / "SYN.DAT").rfind("SYNTHETIC STATION (SAMPLE)\r\n403512\r\n", 0), 0u);
  EXPECT_FALSE(temporaries_left(s));
}

// Symbolic links are followed: the file they lead to is replaced (its
// temporary file made beside it) and the link stays a link.
TEST(CalibrateFiles, SymlinksAreFollowed) {
  Scratch s;
  fs::create_directories(s / "data");
  const std::string original = slurp(kExamples / "COEFHGRV.DAT");
  spit(s / "data" / "COEFHGRV.DAT", original);
  spit(s / "data" / "old.svg", "<svg/>");
  fs::create_symlink("data/COEFHGRV.DAT", s / "COEF.LNK");
  fs::create_symlink("data/old.svg", s / "chart.svg");
  fs::create_symlink("data/new.svg", s / "dangling.svg");  // leads to a file not there yet
  spit(s / "syn.csv", synthetic_csv(synthetic_days({2019, 1, 1}, {2019, 12, 31})));
  const RunResult r = s.calibrate(with(station_args(), {"--into", "COEF.LNK", "--station", "3", "--chart",
                                                  "chart.svg", "--qc-report", "dangling.svg", "syn.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(s / "COEF.LNK"));
  EXPECT_TRUE(fs::is_symlink(s / "chart.svg"));
  EXPECT_TRUE(fs::is_symlink(s / "dangling.svg"));
  const std::vector<std::string> after = lines_of(slurp(s / "data" / "COEFHGRV.DAT"));
  ASSERT_EQ(after.size(), 45u);
  EXPECT_EQ(after[6], "SYNTHETIC STATION (SAMPLE)  \r");
  expect_block_read_back(original, slurp(s / "data" / "COEFHGRV.DAT"), 3, kName, kEtrsRow, kEtosRow);
  EXPECT_EQ(slurp(s / "data" / "old.svg").rfind("<?xml", 0), 0u);
  EXPECT_EQ(slurp(s / "data" / "new.svg"), "date,line,check,action,value,limit,corrected,unit\n");
  EXPECT_NE(r.out.find("Block 3 of COEF.LNK replaced (was \"EAST BENCH (SAMPLE)\")"), std::string::npos) << r.out;
  EXPECT_FALSE(temporaries_left(s));
  // Two names of one file are one target.
  const RunResult same = s.calibrate(with(station_args(), {"--chart", "chart.svg", "--export-daily", "data/old.svg", "syn.csv"}));
  EXPECT_EQ(same.status, 2);
  EXPECT_EQ(same.err, "hgrvet-calibrate: --export-daily data/old.svg names the same file as --chart chart.svg; nothing was "
            "written: name another file for --export-daily (see --help)\n");
}

// Standard output that cannot be written (closed, or a full device) fails the
// run before any rename: every file stays as it was.
TEST(CalibrateFiles, StandardOutputCheckedBeforeTheFirstRename) {
  Scratch s;
  spit(s / "syn.csv", synthetic_csv(synthetic_days({2019, 1, 1}, {2019, 12, 31})));
  spit(s / "SYN.DAT", "old daily file\r\n");
  spit(s / "COEFHGRV.DAT", slurp(kExamples / "COEFHGRV.DAT"));
  const auto before = s.snapshot();
  const std::string cmd = command(with(outputs_of("syn.csv"), {"--into", "COEFHGRV.DAT", "--station", "2"}));
  for (const char* redirect : {">&-", ">/dev/full"}) {
    EXPECT_EQ(shell(s, cmd + " " + redirect + " 2>../err.txt"), 1) << redirect;
    EXPECT_EQ(slurp(s.dir() / ".." / "err.txt"),
              "hgrvet-calibrate: cannot write standard output, so no file was changed\n")
        << redirect;
    EXPECT_EQ(s.snapshot(), before) << redirect;
  }
}

// A signal while standard output is blocked, after every temporary file has
// been written and before any rename: the run ends by that signal, no
// temporary file is left and no target is changed.
TEST(CalibrateFiles, SignalsRemoveTemporaryFiles) {
  Scratch s;
  spit(s / "syn.csv", synthetic_csv(synthetic_days({2017, 1, 1}, {2020, 12, 31})));
  spit(s / "SYN.DAT", "old daily file\r\n");
  spit(s / "COEFHGRV.DAT", slurp(kExamples / "COEFHGRV.DAT"));
  ASSERT_EQ(shell(s, "mkfifo ../out.fifo"), 0);
  const auto before = s.snapshot();
  // The ASCE export on standard output is far larger than a pipe holds.
  const std::string cmd =
      command(with(outputs_of("syn.csv"), {"--into", "COEFHGRV.DAT", "--station", "2", "--export-asce", "-"}));
  for (const char* sig : {"INT", "TERM", "HUP"}) {
    const std::string script =
        "set -m\n" + cmd + " >../out.fifo 2>../err.txt &\npid=$!\nexec 3<../out.fifo\n"
        "for i in $(seq 1 500); do [ $(ls -A | grep -c '\\.tmp') -ge 3 ] && break; sleep 0.01; done\n"
        "ls -A | grep -c '\\.tmp' >../temps.txt\n"
        "kill -" + sig + " $pid\nwait $pid\nstatus=$?\nexec 3<&-\nexit $status\n";
    const int status = shell(s, script);
    EXPECT_EQ(status, 128 + (std::string(sig) == "INT" ? 2 : std::string(sig) == "TERM" ? 15 : 1)) << sig;
    EXPECT_EQ(slurp(s.dir() / ".." / "temps.txt"), "3\n") << sig;  // the three files were staged
    EXPECT_EQ(s.snapshot(), before) << sig;
    EXPECT_FALSE(temporaries_left(s)) << sig;
  }
  // A reader that goes away early: the write to the closed pipe ends the run
  // (SIGPIPE) before any rename, and takes the temporary files with it.
  EXPECT_EQ(shell(s, cmd + " 2>../err.txt | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}"), 128 + 13);
  EXPECT_EQ(s.snapshot(), before);
  EXPECT_FALSE(temporaries_left(s));
}

// --into proves the whole file first: a daily input file (which hgrvet's
// reads would take as 15 blocks) and a coefficient file with one value out of
// range are refused naming the line, and nothing changes.
TEST(CalibrateFiles, IntoNeedsAWholeCoefficientFile) {
  Scratch s;
  spit(s / "syn.csv", synthetic_csv(synthetic_days({2019, 1, 1}, {2020, 12, 31})));
  spit(s / "daily.txt", slurp(kExamples / "daily.txt"));
  std::vector<std::string> coef = lines_of(slurp(kExamples / "COEFHGRV.DAT"));
  coef[25].replace(coef[25].find(' ', 2), 6, " 12.50");  // block 9, ETrs row
  std::string bad;
  for (const std::string& l : coef) bad += l + "\n";
  spit(s / "BAD.DAT", bad);
  const auto before = s.snapshot();
  struct Case {
    const char* file;
    const char* message;
  } const cases[] = {
      {"daily.txt",
       "daily.txt:2: ETrs value 1 of block 1 \"403512\" is outside 0..10; this is not a coefficient file (15 "
       "blocks of a description and two rows of 12 values 0..10): correct the line, or the name of the file"},
      {"BAD.DAT",
       "BAD.DAT:26: ETrs value 2 of block 9 \"12.50\" is outside 0..10; this is not a coefficient file (15 "
       "blocks of a description and two rows of 12 values 0..10): correct the line, or the name of the file"},
  };
  for (const Case& c : cases) {
    const RunResult r = s.calibrate(with(station_args(), {"--into", c.file, "--station", "15", "syn.csv"}));
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, message(c.message)) << c.file;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(s.snapshot(), before) << c.file;
  }
}

// Files saved as UTF-16 with a byte-order mark: the weather CSV and --list's
// coefficient file are read as their text, the same report and the same
// blocks as from UTF-8 (--list says that hgrvet itself reads the file only
// once it is saved as UTF-8); --into, which writes the file's bytes back for
// hgrvet, refuses it with the mend and changes nothing.
TEST(CalibrateFiles, Utf16InputsAreReadAsTheirText) {
  Scratch s;
  auto utf16 = [](const std::string& text, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : text) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  const std::string csv = synthetic_csv(synthetic_days({2019, 1, 1}, {2020, 12, 31}));
  const std::string coef = slurp(kExamples / "COEFHGRV.DAT");
  spit(s / "w.csv", csv);
  spit(s / "C.DAT", coef);
  const RunResult plain = s.calibrate(with(station_args(), {"w.csv"}));
  ASSERT_EQ(plain.status, 0) << plain.err;
  const RunResult listed = s.calibrate({"--list", "C.DAT"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const bool little : {true, false}) {
    spit(s / "w16.csv", utf16(csv, little));
    spit(s / "C16.DAT", utf16(coef, little));
    const RunResult r = s.calibrate(with(station_args(), {"w16.csv"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = plain.out;
    for (std::size_t at; (at = expected.find("w.csv")) != std::string::npos;) expected.replace(at, 5, "w16.csv");
    EXPECT_EQ(r.out, expected) << little;
    const RunResult l = s.calibrate({"--list", "C16.DAT"});
    ASSERT_EQ(l.status, 0) << l.err;
    const std::size_t first = listed.out.find('\n');
    EXPECT_EQ(l.out.substr(0, l.out.find('\n')),
              "C16.DAT: 15 station blocks as hgrvet reads them once saved as UTF-8 (the file is UTF-16, which hgrvet "
              "does not read)");
    EXPECT_EQ(l.out.substr(l.out.find('\n')), listed.out.substr(first)) << little;
    const auto before = s.snapshot();
    const RunResult into = s.calibrate(with(station_args(), {"--into", "C16.DAT", "--station", "15", "w.csv"}));
    EXPECT_EQ(into.status, 1);
    EXPECT_EQ(into.err, message("C16.DAT: the file is UTF-16, which hgrvet does not read: save it as UTF-8 (or ANSI), "
                                "then run --into again"));
    EXPECT_EQ(into.out, "");
    EXPECT_EQ(s.snapshot(), before);
  }
}

}  // namespace
}  // namespace hgrvet::calibrate
