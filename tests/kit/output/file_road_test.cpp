// The one road of the files a program writes, with faults injected through
// the platform tables: a program's run stages two files and writes its
// report; whichever call fails, the run ends with the fault named and no file
// changed, no temporary file left. Then the names that alias one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/cli/tool.h"
#include "kit/output/file_names.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "runtime/platform.h"
#include "support/file_text.h"

namespace hgrvet::kit {
namespace {

namespace fs = std::filesystem;
namespace pf = hgrvet::platform;

using hgrvet::test::slurp;

fs::path fresh_folder() {
  const char* base = std::getenv("HGRVET_TEST_TMP");
  const fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) /
                       ("kit_road_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Every entry under the folder with its bytes.
std::vector<std::pair<std::string, std::string>> contents(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> v;
  for (const auto& e : fs::directory_iterator(dir)) v.emplace_back(e.path().filename().string(), slurp(e.path()));
  std::sort(v.begin(), v.end());
  return v;
}

// A failed system call: its words, and false.
bool injected(pf::SysError* e) {
  if (e) {
    e->text = "Injected fault";
    e->call = "injected";
  }
  return false;
}
bool info_fails(const char*, pf::FileInfo*, pf::SysError* e) { return injected(e); }
bool resolve_fails(const char*, std::string*, pf::SysError* e) { return injected(e); }
bool create_fails(const char*, std::uint32_t, pf::Handle*, pf::SysError* e) { return injected(e); }
bool rename_fails(const char*, const char*, pf::SysError* e) { return injected(e); }
bool write_fails(pf::Handle, const void*, std::size_t, std::size_t* done, pf::SysError* e) {
  *done = 0;
  return injected(e);
}
bool close_fails(pf::Handle h, pf::SysError* e) {
  pf::SysError ignored;
  pf::system_ops().close(h, &ignored);
  return injected(e);
}

TEST(FileRoad, EveryFaultChangesNoFile) {
  struct Case {
    const char* what;
    void (*inject)();
    bool stdout_fails;
    const char* first_error;  // after "prog: " and the folder
  };
  const Case cases[] = {
      {"the kind of the target", [] { pf::file_ops().info = info_fails; }, false,
       "a.txt: cannot examine: Injected fault"},
      {"the target's folder", [] { pf::file_ops().resolve = resolve_fails; }, false,
       "a.txt: cannot find its folder: Injected fault"},
      {"a new temporary file", [] { pf::file_ops().create_new = create_fails; }, false,
       "a.txt: cannot write in its folder: Injected fault; name a file in another folder"},
      {"writing it", [] { pf::ops().write = write_fails; }, false, "a.txt: cannot write: Injected fault"},
      {"closing it", [] { pf::ops().close = close_fails; }, false, "a.txt: cannot write: Injected fault"},
      {"the rename", [] { pf::file_ops().rename = rename_fails; }, false,
       "a.txt: cannot replace: Injected fault; no file was changed"},
      {"standard output", [] {}, true, "cannot write standard output, so no file was changed"},
  };
  const Program program{"prog", "help\n", {}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = fresh_folder();
    std::ofstream(dir / "a.txt", std::ios::binary) << "old a";
    std::ofstream(dir / "b.txt", std::ios::binary) << "old b";
    const auto before = contents(dir);
    const pf::Ops saved_ops = pf::ops();
    c.inject();
    const RunResult r = run_program(
        program, {},
        [&](const Args&, OutputSet& outputs) {
          outputs.stage((dir / "a.txt").string(), "new a");
          outputs.stage((dir / "b.txt").string(), "new b");
          return RunResult{kOk, "report\n", {}};
        },
        [&](const std::string&) { return !c.stdout_fails; });
    pf::ops() = saved_ops;
    pf::file_ops() = pf::system_file_ops();
    EXPECT_EQ(r.status, kBadData);
    const std::string place = c.stdout_fails ? std::string() : (dir / "").string();
    EXPECT_EQ(r.err, "prog: " + place + c.first_error + "\n");
    EXPECT_EQ(contents(dir), before);
  }
}

TEST(FileRoad, AFaultlessRunReplacesEveryFileAfterItsReport) {
  const fs::path dir = fresh_folder();
  std::ofstream(dir / "a.txt", std::ios::binary) << "old a";
  std::string seen_when_reported;
  const RunResult r = run_program(
      Program{"prog", "help\n", {}}, {},
      [&](const Args&, OutputSet& outputs) {
        outputs.stage((dir / "a.txt").string(), "new a");
        return RunResult{kOk, "report\n", {}};
      },
      [&](const std::string& text) {
        seen_when_reported = text + slurp(dir / "a.txt");
        return true;
      });
  EXPECT_EQ(r.status, kOk);
  EXPECT_EQ(seen_when_reported, "report\nold a");  // standard output first, the rename after
  EXPECT_EQ(contents(dir), (std::vector<std::pair<std::string, std::string>>{{"a.txt", "new a"}}));
}

// A temporary name already taken is told by what the name designates, and
// another one is drawn; the temporary name is short whatever the target's.
int g_taken = 0;
bool create_taken_once(const char* name, std::uint32_t mode, pf::Handle* h, pf::SysError* e) {
  if (g_taken++ == 0) {
    std::ofstream(name) << "someone else's";
    if (e) e->text = "File exists (in the words of some system)";
    return false;
  }
  return pf::system_file_ops().create_new(name, mode, h, e);
}

TEST(FileRoad, ATakenTemporaryNameIsPassedOverAndNamesStayShort) {
  const fs::path dir = fresh_folder();
  // A name as long as the system takes (255 characters a name on POSIX; on
  // Windows 259 characters a path, of which the scratch folder takes many): a
  // temporary name built from it would not fit.
  const std::size_t room = dir.string().size() + 1 + 240 + 4 < 259 ? 240 : 259 - 5 - dir.string().size() - 1;
  const std::string long_name = std::string(room, 'n') + ".txt";
  g_taken = 0;
  pf::file_ops().create_new = create_taken_once;
  {
    OutputSet outputs;
    outputs.stage((dir / long_name).string(), "text");
    outputs.commit();
  }
  pf::file_ops() = pf::system_file_ops();
  EXPECT_EQ(g_taken, 2);
  EXPECT_EQ(slurp(dir / long_name), "text");
  int others = 0;
  for (const auto& e : fs::directory_iterator(dir)) others += e.path().filename() != long_name;
  EXPECT_EQ(others, 1);  // the file that held the taken name, left alone
}

// Names in any language on the whole road: a folder and a file written new,
// read back, replaced through a temporary file, and seen under the name the
// program was given; Łódź is outside code page 1252, so on Windows only the
// wide calls can reach it.
TEST(FileRoad, NamesInAnyLanguage) {
  const fs::path dir = fresh_folder();
  const char* const names[] = {"J\xC3\xBCrgen", "\xC5\x81\xC3\xB3\x64\xC5\xBA", "M\xC3\xBCller"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string folder = name_of(dir / as_path(name));
    fs::create_directory(as_path(folder));
    const std::string file = folder + "/" + name + ".txt";
    write_new_file(file, "first\n");
    EXPECT_EQ(read_file_bytes(file, "test file"), "first\n");
    {
      OutputSet out;
      out.stage(file, "second\n");
      out.commit();
    }
    EXPECT_EQ(read_text_file(file, "test file"), "second\n");
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(as_path(folder))) entries.push_back(name_of(e.path().filename()));
    EXPECT_EQ(entries, std::vector<std::string>{std::string(name) + ".txt"});
  }
}

// A name whose last part is a Windows device name: refused as an output on
// Windows (what was written would reach the device), in any folder, with any
// extension or case, and nothing is made; on POSIX such a name is a file.
TEST(FileRoad, WindowsDeviceNamesAreNoOutputs) {
  const fs::path dir = fresh_folder();
  for (const char* name : {"aux.txt", "COM1.txt", "con.svg", "NUL", "lpt9 .csv"}) {
    const std::string target = name_of(dir / name);
#ifdef _WIN32
    try {
      check_target(target);
      ADD_FAILURE() << name << " taken as an output";
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()),
                target + ": is a Windows device name, never a file in any folder: give the file another name");
      EXPECT_EQ(f.status, kUsage);
    }
#else
    EXPECT_EQ(check_target(target), resolved_name(target)) << name;
    OutputSet out;
    out.stage(target, "text\n");
    out.commit();
    EXPECT_EQ(slurp(dir / name), "text\n");
#endif
  }
#ifdef _WIN32
  EXPECT_TRUE(fs::is_empty(dir));
#endif
}

TEST(FileRoad, NamesOfOneFileAreOneFile) {
  const fs::path dir = fresh_folder();
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "r.txt") << "read";
  // Symbolic links where the system makes them (not under wine).
  std::error_code no_links;
  fs::create_symlink("r.txt", dir / "link.txt", no_links);
  if (!no_links) fs::create_symlink("new.txt", dir / "dangling.txt", no_links);
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  struct Case {
    const char* name;
    bool clash;
  };
  const Case cases[] = {
      {"r.txt", true},    {"./r.txt", true},    {"sub/../r.txt", true},
      {"link.txt", true}, {"other.txt", false}, {"sub/r.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (no_links && std::string(c.name) == "link.txt") continue;
    FilesInUse in_use;
    in_use.input("r.txt", "the input");
    bool refused = false;
    try {
      in_use.output(c.name, "--out");
    } catch (const Failure& f) {
      refused = true;
      EXPECT_EQ(f.status, kUsage);
      EXPECT_EQ(std::string(f.what()), std::string("--out ") + c.name +
                                           " names the same file as the input r.txt, which the run reads; nothing "
                                           "was written: name another file for --out (see --help)");
    }
    EXPECT_EQ(refused, c.clash);
  }
  {
    // A hard link is the same file; so is another case of the name where the
    // system folds case (Windows), and not where it does not.
    FilesInUse in_use;
    in_use.input("r.txt", "the input");
    std::error_code no_hard;
    fs::create_hard_link("r.txt", dir / "hard.txt", no_hard);
    if (!no_hard) {
      EXPECT_THROW(in_use.output("hard.txt", "--out"), Failure);
    }
    std::error_code e;
    const bool folds = fs::equivalent(dir / "R.TXT", dir / "r.txt", e);
    bool refused = false;
    try {
      in_use.output("R.TXT", "--other");
    } catch (const Failure&) {
      refused = true;
    }
    EXPECT_EQ(refused, folds);
  }
  {
    // Two outputs not made yet whose names differ only in case: one file where
    // the system folds case, two where it does not.
    FilesInUse in_use;
    in_use.output("sub/Dup.txt", "--a");
    bool refused = false;
    try {
      in_use.output("SUB/DUP.TXT", "--b");
    } catch (const Failure& f) {
      refused = true;
      EXPECT_EQ(std::string(f.what()), "--b SUB/DUP.TXT names the same file as --a sub/Dup.txt; nothing was written: "
                                       "name another file for --b (see --help)");
    }
    EXPECT_EQ(refused, platform::file_names_ignore_case());
  }
  {
    // The absolute name, and two outputs through a dangling link and its target.
    FilesInUse in_use;
    in_use.input("r.txt", "the input");
    EXPECT_THROW(in_use.output((dir / "r.txt").string(), "--out"), Failure);
    if (!no_links) {
      in_use.output("dangling.txt", "--a");
      EXPECT_THROW(in_use.output("new.txt", "--b"), Failure);
    }
    in_use.output("-", "--c");  // standard output is no file
    in_use.output("-", "--d");
  }
  fs::current_path(here);
}

}  // namespace
}  // namespace hgrvet::kit

namespace hgrvet::kit {
namespace {

// A text input is read in blocks: a file of many blocks of short lines reads
// whole, and a line of more than 1 MiB after them is refused by its own line
// number, whichever block it starts in and however many blocks it spans.
TEST(FileRoad, ALineOverOneMiBIsNamedByItsLine) {
  const fs::path dir = fresh_folder();
  std::string lines;
  for (int i = 0; i < 200000; ++i) lines += "2019-01-01,1,2\n";  // 15 bytes a line: 3 MB, many blocks
  hgrvet::test::spit(dir / "short.csv", lines);
  EXPECT_EQ(read_text_file((dir / "short.csv").string()), lines);
  struct Case {
    int lines_before;
    std::size_t long_line;  // bytes of the long line, its line feed not counted
    bool refused;
  };
  // The bound is looked at after each block of 64 KiB: a line is refused once
  // more than 1 MiB of it is read with its end not yet seen.
  const std::size_t over = kMaxLineBytes + 65536 + 1;
  const Case cases[] = {{0, kMaxLineBytes, false},     {0, over, true},
                        {5000, kMaxLineBytes, false},  {5000, over, true},
                        {4369, 3 * kMaxLineBytes, true}};  // 4369 lines end 65535 bytes in, one short of a block
  for (const Case& c : cases) {
    const std::string text = lines.substr(0, 15 * static_cast<std::size_t>(c.lines_before)) +
                             std::string(c.long_line, 'x') + "\n2019-01-02,1,2\n";
    const fs::path file = dir / "long.csv";
    hgrvet::test::spit(file, text);
    try {
      EXPECT_EQ(read_text_file(file.string()).size(), text.size()) << c.lines_before << " " << c.long_line;
      EXPECT_FALSE(c.refused) << c.lines_before << " " << c.long_line;
    } catch (const Failure& f) {
      EXPECT_TRUE(c.refused) << f.what();
      EXPECT_EQ(std::string(f.what()), file.string() + ":" + std::to_string(c.lines_before + 1) +
                                           ": line longer than 1 MiB (1048576 bytes); this is not a weather file: correct the name");
    }
  }
}

}  // namespace
}  // namespace hgrvet::kit
