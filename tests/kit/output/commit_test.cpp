// The commit of a run's files, with faults injected through the platform
// tables: the order of the renames, a request to stop between them, a run
// killed between them and finished by the next, the lines about the files said
// only after the renames, outputs compared once their temporary files exist,
// and the lock of a file changed in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#endif

#include "kit/cli/tool.h"
#include "kit/output/input_file.h"
#include "kit/output/output_file.h"
#include "runtime/platform.h"
#include "runtime/platform_process.h"
#include "support/file_text.h"

namespace hgrvet::kit {
namespace {

namespace fs = std::filesystem;
namespace pf = hgrvet::platform;

using hgrvet::test::slurp;
using hgrvet::test::spit;

fs::path fresh_folder() {
  const char* base = std::getenv("HGRVET_TEST_TMP");
  const fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) /
                       ("kit_commit_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

class Commit : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_folder();
    fs::create_directories(dir_ / "journals");
    g_journals = (dir_ / "journals").string();
    pf::folder_ops().temp_folder = journal_folder;
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) spit(dir_ / n, std::string("old ") + n);
  }
  void TearDown() override {
    pf::file_ops() = pf::system_file_ops();
    pf::folder_ops() = pf::system_folder_ops();
    fs::remove_all(dir_);
  }
  std::string path(const char* n) const { return (dir_ / n).string(); }

  static bool journal_folder(std::string* path, pf::SysError*) {
    *path = g_journals;
    return true;
  }
  static inline std::string g_journals;
  fs::path dir_;
};

std::vector<std::string> g_renamed;
int g_rename_calls = 0;
bool rename_noted(const char* from, const char* to, pf::SysError* e) {
  g_renamed.push_back(fs::path(to).filename().string());
  return pf::system_file_ops().rename(from, to, e);
}

TEST_F(Commit, TheFileThatMattersMostIsRenamedLast) {
  g_renamed.clear();
  pf::file_ops().rename = rename_noted;
  {
    OutputSet set;
    set.stage(path("c.txt"), "new c", Rename::Last);
    set.stage(path("a.txt"), "new a");
    set.stage(path("b.txt"), "new b");
    EXPECT_EQ(set.commit(), 0);
  }
  EXPECT_EQ(g_renamed, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(names_in(dir_ / "journals"), std::vector<std::string>{});  // the journal goes with the last rename
}

// The lines about the files reach standard output only once the files are in
// place; when they cannot be written then, the status and standard error say
// which files were replaced. A rename that fails says nothing of the files.
TEST_F(Commit, LinesAboutTheFilesComeAfterTheRenames) {
  struct Case {
    const char* what;
    bool rename_fails, second_write_fails;
    int status;
    std::vector<std::string> seen;  // each text written to standard output, with a.txt's bytes then
    std::string err;
  };
  const std::string a = path("a.txt"), b = path("b.txt");
  const Case cases[] = {
      {"all well", false, false, kOk, {"report\n|old a.txt", "Wrote a.txt and b.txt\n|new a"}, ""},
      {"standard output fails after the renames", false, true, kBadData,
       {"report\n|old a.txt", "Wrote a.txt and b.txt\n|new a"},
       "prog: cannot write standard output after the files were replaced: " + a + ", " + b + "\n"},
      {"the second rename fails", true, false, kBadData, {"report\n|old a.txt"},
       "prog: " + b + ": cannot replace: Injected fault; already replaced: " + a + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* n : {"a.txt", "b.txt"}) spit(dir_ / n, std::string("old ") + n);
    g_rename_calls = 0;
    if (c.rename_fails)
      pf::file_ops().rename = [](const char* from, const char* to, pf::SysError* e) {
        if (++g_rename_calls == 2) {
          e->text = "Injected fault";
          return false;
        }
        return pf::system_file_ops().rename(from, to, e);
      };
    std::vector<std::string> seen;
    const RunResult r = run_program(
        Program{"prog", "help\n", {}}, {},
        [&](const Args&, OutputSet& outputs) {
          outputs.stage(a, "new a");
          outputs.stage(b, "new b");
          RunResult res{kOk, "report\n", {}};
          res.done_out = "Wrote a.txt and b.txt\n";
          return res;
        },
        [&](const std::string& text) {
          seen.push_back(text + "|" + slurp(dir_ / "a.txt"));
          return !(c.second_write_fails && seen.size() == 2);
        });
    pf::file_ops() = pf::system_file_ops();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(r.err, c.err);
  }
}

#ifndef _WIN32
// A request to stop that comes in between two renames is held until the last
// one is done: the set is whole, the lines about it are said, and the run
// then ends by the signal.
bool rename_then_terminate(const char* from, const char* to, pf::SysError* e) {
  const bool ok = pf::system_file_ops().rename(from, to, e);
  if (++g_rename_calls == 1) std::raise(SIGTERM);
  return ok;
}

TEST_F(Commit, ARequestToStopBetweenRenamesWaitsForTheLast) {
  g_rename_calls = 0;
  pf::file_ops().rename = rename_then_terminate;
  std::vector<std::string> seen;
  const RunResult r = run_program(
      Program{"prog", "help\n", {}}, {},
      [&](const Args&, OutputSet& outputs) {
        outputs.stage(path("a.txt"), "new a");
        outputs.stage(path("b.txt"), "new b");
        outputs.stage(path("c.txt"), "new c", Rename::Last);
        RunResult res{kOk, "report\n", {}};
        res.done_out = "Wrote them\n";
        return res;
      },
      [&](const std::string& text) {
        seen.push_back(text + "|" + slurp(dir_ / "c.txt"));
        return true;
      });
  EXPECT_EQ(g_rename_calls, 3);
  EXPECT_EQ(r.stopped_by, SIGTERM);
  EXPECT_EQ(seen, (std::vector<std::string>{"report\n|old c.txt", "Wrote them\n|new c"}));
  EXPECT_EQ(r.err, "prog: stopped by signal " + std::to_string(SIGTERM) + " once every file was in place: " +
                       path("a.txt") + ", " + path("b.txt") + ", " + path("c.txt") + "\n");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "journals"}));
  for (const char* n : {"a", "b", "c"}) EXPECT_EQ(slurp(dir_ / (std::string(n) + ".txt")), std::string("new ") + n);
}

// A run killed (SIGKILL: nothing of it runs) after its first rename leaves
// its journal; the next run finishes the renames it lists, except over a
// target that was changed since, which stays as it is. The killed run's lock
// file is taken and given back by the run that finishes.
bool rename_then_die(const char* from, const char* to, pf::SysError* e) {
  if (++g_rename_calls == 2) std::_Exit(137);
  return pf::system_file_ops().rename(from, to, e);
}

TEST_F(Commit, ARunKilledBetweenRenamesIsFinishedByTheNext) {
  for (const bool changed_since : {false, true}) {
    SCOPED_TRACE(changed_since ? "c.txt changed since" : "as the run left them");
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) spit(dir_ / n, std::string("old ") + n);
    EXPECT_EXIT(
        {
          g_rename_calls = 0;
          pf::file_ops().rename = rename_then_die;
          OutputSet set;
          set.lock(path("c.txt"));  // finished under the lock it was changed under
          set.stage(path("a.txt"), "new a");
          set.stage(path("b.txt"), "new b");
          set.stage(path("c.txt"), "new c", Rename::Last);
          set.commit();
        },
        ::testing::ExitedWithCode(137), "");
    EXPECT_EQ(slurp(dir_ / "a.txt"), "new a");
    EXPECT_EQ(slurp(dir_ / "b.txt"), "old b.txt");
    ASSERT_EQ(names_in(dir_ / "journals").size(), 1u);
    if (changed_since) {
      spit(dir_ / "c.new", "edited c");
      fs::rename(dir_ / "c.new", dir_ / "c.txt");
    }
    const std::string said = finish_interrupted_commits();
    EXPECT_NE(said.find("was ended while it replaced its files; finished: replaced " + path("b.txt") +
                        (changed_since ? "; left as they are (changed since): " + path("c.txt")
                                       : ", " + path("c.txt"))),
              std::string::npos)
        << said;
    EXPECT_EQ(slurp(dir_ / "b.txt"), "new b");
    EXPECT_EQ(slurp(dir_ / "c.txt"), changed_since ? "edited c" : "new c");
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "journals"}));
    EXPECT_EQ(names_in(dir_ / "journals"), std::vector<std::string>{});
    EXPECT_EQ(finish_interrupted_commits(), "");  // done once
  }
}

// Threads staging and committing sets of two files side by side, and a
// request to stop sent to the process while one thread is between its two
// renames (a thread that does not hold it takes the signal): the process ends
// by it once no thread is inside a commit, every temporary file of every
// thread is removed, no journal is left, and each thread's two files carry
// one set, whole.
constexpr int kThreads = 8;
constexpr int kStopAtRename = 61;  // odd: some set has one of its renames still to come
std::atomic<int> g_side_by_side_renames{0};

std::string set_text(int thread, int set) {
  std::string line = "thread ";
  line.append(std::to_string(thread)).append(" set ").append(std::to_string(set)).append("\n");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += line;
  return text;
}

std::string set_file(int thread, const char* which) {
  std::string name = "t";
  name.append(std::to_string(thread)).append(which).append(".txt");
  return name;
}

bool rename_slowly_stop_once(const char* from, const char* to, pf::SysError* e) {
  const bool ok = pf::system_file_ops().rename(from, to, e);
  if (++g_side_by_side_renames == kStopAtRename) ::kill(static_cast<pid_t>(pf::own_process_id()), SIGTERM);
  // The second rename of the set comes later: a stop acted on meanwhile
  // would leave the set split.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return ok;
}

[[noreturn]] void commit_side_by_side_until_stopped(const fs::path& dir) {
  pf::file_ops().rename = rename_slowly_stop_once;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, a = (dir / set_file(t, "a")).string(), b = (dir / set_file(t, "b")).string()] {
      for (int set = 1;; ++set) {
        OutputSet outputs;
        outputs.stage(a, set_text(t, set));
        outputs.stage(b, set_text(t, set));
        const int held = outputs.commit();
        if (held != 0) std::raise(held);  // as a program ends by a request held back
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(20));
  std::_Exit(3);  // never stopped
}

TEST_F(Commit, ThreadsCommittingSideBySideAreStoppedBetweenSetsWithNoFileLeft) {
  for (int t = 0; t < kThreads; ++t)
    for (const char* f : {"a", "b"}) spit(dir_ / set_file(t, f), set_text(t, 0));
  EXPECT_EXIT(commit_side_by_side_until_stopped(dir_), ::testing::KilledBySignal(SIGTERM), "");
  std::vector<std::string> expected{"a.txt", "b.txt", "c.txt", "journals"};  // the fixture's, and the threads'
  for (int t = 0; t < kThreads; ++t)
    for (const char* f : {"a", "b"}) expected.push_back(set_file(t, f));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir_), expected);  // no temporary file
  EXPECT_EQ(names_in(dir_ / "journals"), std::vector<std::string>{});
  int sets_done = 0;
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    const std::string a = slurp(dir_ / set_file(t, "a"));
    const std::string b = slurp(dir_ / set_file(t, "b"));
    const std::string head = "thread " + std::to_string(t) + " set ";
    ASSERT_EQ(a.compare(0, head.size(), head), 0);
    const int set = std::atoi(a.c_str() + head.size());
    EXPECT_EQ(a, set_text(t, set));
    EXPECT_EQ(b, a);
    sets_done += set;
  }
  // Every set with a rename done by the stop was finished: two renames a set.
  EXPECT_GE(sets_done, (kStopAtRename + 1) / 2);
}
#endif

// A journal cut short (the run died while writing it, before any rename) has
// its temporary files removed and every target left; a journal of a process
// still running is left alone.
TEST_F(Commit, AJournalCutShortChangesNoFile) {
  spit(dir_ / ".hgrvet-00000001.tmp", "new a");
  const std::string temp = path(".hgrvet-00000001.tmp"), target = path("a.txt");
  const std::string entry = "hgrvet commit journal\nhost " + std::to_string(pf::host_name().size()) + ":" +
                            pf::host_name() + "\nfile " + std::to_string(temp.size()) + ":" + temp + " " +
                            std::to_string(target.size()) + ":" + target + " 0 0 0 0\n";
  // Above the largest process id the systems give.
  spit(dir_ / "journals" / "hgrvet-commit-4999999-0000abcd.journal", entry);
  const std::string live = "hgrvet-commit-" + std::to_string(pf::own_process_id()) + "-0000beef.journal";
  spit(dir_ / "journals" / live, entry + "end\n");
  EXPECT_EQ(finish_interrupted_commits(),
            "an earlier run (process 4999999) was ended while it replaced its files, before the first rename: its "
            "new files were removed and no file was changed\n");
  EXPECT_EQ(slurp(dir_ / "a.txt"), "old a.txt");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "journals"}));
  EXPECT_EQ(names_in(dir_ / "journals"), std::vector<std::string>{live});
}

// Two outputs that are one file only the system can tell, once a file exists
// in their folder: a file system that folds case, and one folder under two
// names (a bind mount), both made up by the identity the platform gives.
std::string g_folded;  // the folder whose file system folds case
std::string g_bound, g_bound_to;
bool identity_seen(const char* name, pf::FileId* id) {
  std::string n = name;
  const std::size_t slash = n.find_last_of("/\\");
  if (!g_folded.empty() && slash != std::string::npos && n.substr(0, slash) == g_folded)
    for (std::size_t i = slash + 1; i < n.size(); ++i)
      if (n[i] >= 'A' && n[i] <= 'Z') n[i] = static_cast<char>(n[i] - 'A' + 'a');
  if (!g_bound.empty() && n == g_bound) n = g_bound_to;
  return pf::system_file_ops().identity(n.c_str(), id);
}

TEST_F(Commit, OutputsThatAreOneFileAreCaughtOnceTheyExist) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  struct Case {
    const char* what;
    std::string folded, bound, bound_to, first, second, why;
  } const cases[] = {
      {"a file system that folds case", dir_.string(), "", "", path("Daily.csv"), path("DAILY.CSV"),
       "its file system does not tell letter case apart"},
      {"one folder under two names", "", path("b"), path("a"), path("a/x.csv"), path("b/x.csv"),
       "one folder under two names"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_folded = c.folded;
    g_bound = c.bound;
    g_bound_to = c.bound_to;
    pf::file_ops().identity = identity_seen;
    std::string message;
    int status = 0;
    {
      OutputSet set;
      set.stage(c.first, "first");
      try {
        set.stage(c.second, "second");
      } catch (const Failure& f) {
        message = f.what();
        status = f.status;
      }
    }
    pf::file_ops() = pf::system_file_ops();
    EXPECT_EQ(status, kUsage);
    EXPECT_EQ(message, c.second + " and " + c.first + " are one file on this system (" + c.why +
                           "); nothing was written: name each output once (see --help)");
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"a", "a.txt", "b", "b.txt", "c.txt", "journals"}));
    EXPECT_EQ(names_in(dir_ / "a"), std::vector<std::string>{});
  }
  // Without the made-up identities the two are two files, but where the
  // system folds case (Windows) as it is.
  OutputSet set;
  set.stage(path("Daily.csv"), "first");
  if (pf::file_names_ignore_case()) {
    EXPECT_THROW(set.stage(path("DAILY.CSV"), "second"), Failure);
  } else {
    set.stage(path("DAILY.CSV"), "second");
    EXPECT_EQ(set.commit(), 0);
  }
}

// Before anything is made (a batch names every row's output first): two
// outputs in one folder under two names are one file by the folder's
// identity; an input of that name is no clash, being a file of its own.
TEST_F(Commit, OutputsInOneFolderUnderTwoNamesAreOneFileBeforeTheyExist) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  g_folded.clear();
  g_bound = path("b");
  g_bound_to = path("a");
  pf::file_ops().identity = identity_seen;
  FilesInUse files;
  files.output(path("a/x.csv"), "--csv");
  files.output(path("a/y.csv"), "--chart");
  std::string message;
  try {
    files.output(path("b/x.csv"), "output");
  } catch (const Failure& f) {
    message = f.what();
  }
  pf::file_ops() = pf::system_file_ops();
  EXPECT_EQ(message, "output " + path("b/x.csv") + " names the same file as --csv " + path("a/x.csv") +
                         "; nothing was written: name another file for the output (see --help)");
}

// The lock of a file changed in place: a run that finds it held waits, then
// names the holder; once it is given back, the next run takes it, says who
// holds it, and leaves no lock file when it is done.
TEST_F(Commit, AHeldLockIsWaitedForThenItsHolderNamed) {
  const std::string coef = path("COEF.DAT"), lock_file = path(".COEF.DAT.lock");
  spit(dir_ / "COEF.DAT", "coefficients");
  pf::Handle held = pf::kNoHandle;
  bool taken = false;
  pf::SysError e;
  ASSERT_TRUE(pf::file_ops().lock(lock_file.c_str(), &held, &taken, &e)) << e.text;
  std::size_t done = 0;
  pf::ops().write(held, "process 1 on elsewhere", 22, &done, &e);
  std::string message;
  try {
    OutputSet waiting("prog");
    waiting.lock(coef, 200);
  } catch (const Failure& f) {
    message = f.what();
  }
  EXPECT_EQ(message, coef + ": process 1 on elsewhere is changing it and has not finished within 200 ms (lock " +
                         lock_file + "); nothing was changed: run again once it has ended");
  pf::file_ops().unlock(lock_file.c_str(), held);
  // A lock file a killed holder left behind (SIGKILL gives the lock back and
  // leaves the name) is taken, and its old words written over.
  spit(lock_file, "process 123456789 on a host long gone");
  {
    OutputSet next("prog");
    next.lock(coef, 200);
    // Read as a run that waits reads it (shared with the holder's deletion on Windows).
    const std::string me = "process " + std::to_string(pf::own_process_id());
    const std::string said = read_file_bytes(lock_file, "lock file");
    EXPECT_EQ(said.substr(0, me.size() + 1), me + (pf::host_name().empty() ? "" : " "));
    EXPECT_EQ(said.find("long gone"), std::string::npos);
    OutputSet third("prog");
    EXPECT_THROW(third.lock(coef, 0), Failure);  // one holder at a time, within one process too
  }
  EXPECT_FALSE(fs::exists(lock_file));
}

}  // namespace
}  // namespace hgrvet::kit
