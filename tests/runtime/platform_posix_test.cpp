// The POSIX side of the platform seam under faults: a pipe and a FIFO as the
// output file, the real error of a failed standard-input read, and closed
// standard descriptors given the null device.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/platform.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "support/capture.h"

namespace hgrvet::rt {
namespace {

using test::Capture;
using test::WorkDir;
using test::field80;

const Site kSite{ProgUnit::Main, 31};
const std::string kRecord = "1991    1   1   1  0.018  0.020  0.00";
const std::string kClosing = "Program Completed\nPress Enter to Continue.\n";


std::string records(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kRecord + "\r\n";
  return s;
}

// A pipe or a FIFO as the output file gets every record and is neither
// sought nor cut: the run ends normally.
TEST(Files, APipeIsWrittenButNeitherSoughtNorCut) {
  WorkDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const int fifo_reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifo_reader, 0);
  struct Case {
    std::string name;
    int reader;
  };
  for (const Case& c : {Case{"/dev/fd/" + std::to_string(p[1]), p[0]}, Case{dir.file("fifo"), fifo_reader}}) {
    Capture cap;
    units().open(15, field80(c.name), kSite);
    for (int i = 0; i < 300; ++i) units().get(15).write_record(kRecord, kSite);
    EXPECT_EQ(cap.run([] { end_run(0, kSite); }), 0) << c.name;
    EXPECT_EQ(cap.err, kClosing) << c.name;
    std::string got(records(300).size() + 10, '\0');
    EXPECT_EQ(::read(c.reader, got.data(), got.size()), static_cast<ssize_t>(records(300).size()));
    got.resize(records(300).size());
    EXPECT_EQ(got, records(300));
  }
  ::close(p[0]);
  ::close(p[1]);
  ::close(fifo_reader);
}

// A read of standard input that fails reports errno and its text.
TEST(StandardInput, TheSystemsReadOfADirectoryIsEISDIR) {
  WorkDir dir;
  const int saved = ::dup(0);
  const int d = ::open(dir.path().c_str(), O_RDONLY);
  ASSERT_GE(d, 0);
  ASSERT_EQ(::dup2(d, 0), 0);
  char buf[16];
  platform::SysError e;
  const long n = platform::system_ops().read_std(buf, sizeof buf, &e);
  ::dup2(saved, 0);
  ::close(saved);
  ::close(d);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(e.number, EISDIR);
  EXPECT_STREQ(e.call, "read");
  EXPECT_EQ(e.text, std::strerror(EISDIR));
}

// Each of descriptors 0, 1 and 2, closed, gets the null device; an open one
// is left as it is.
TEST(StandardStreams, AClosedDescriptorGetsTheNullDevice) {
  struct stat null_st;
  ASSERT_EQ(::stat("/dev/null", &null_st), 0);
  for (int fd = 0; fd <= 2; ++fd) {
    const int saved = ::dup(fd);
    ASSERT_GE(saved, 3);
    struct stat before;
    ASSERT_EQ(::fstat(fd, &before), 0);
    ::close(fd);
    platform::system_ops().guard_std_streams();
    struct stat now;
    const int rc = ::fstat(fd, &now);
    ::dup2(saved, fd);
    ::close(saved);
    ASSERT_EQ(rc, 0) << fd;
    EXPECT_TRUE(S_ISCHR(now.st_mode)) << fd;
    EXPECT_EQ(now.st_rdev, null_st.st_rdev) << fd;
    // The others were open and stay what they were.
    platform::system_ops().guard_std_streams();
    struct stat after;
    ASSERT_EQ(::fstat(fd, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << fd;
  }
}

}  // namespace
}  // namespace hgrvet::rt

#endif  // _WIN32
