// Names that differ only in the case of their letters: one file where the
// system folds case (Windows), two files where it does not. hgrvet-calibrate,
// run in-process, refuses two of its outputs (or an output and its weather
// file) that are one file there before anything is written, and writes both
// where they are two.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/platform_process.h"
#include "support/file_text.h"
#include "tools/calibrate/app.h"

namespace hgrvet::calibrate {
namespace {

namespace fs = std::filesystem;

// Every file below the folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) m[fs::relative(e.path(), dir).generic_string()] = test::slurp(e.path());
  return m;
}

TEST(CalibrateCaseFold, OutputsThatDifferOnlyInCase) {
  const char* base = std::getenv("HGRVET_TEST_TMP");
  const fs::path root = fs::path(base ? base : fs::temp_directory_path().string()) / "calibrate_case_fold";
  const bool folds = platform::file_names_ignore_case();
  struct Row {
    const char* what;
    const char* first_option;
    const char* first;   // below the station's folder "Canyon Data"
    const char* second_option;
    const char* second;  // below "canyon data" (the same folder where case folds)
    const char* clash;   // the refusal's words, after "--OPTION NAME names the same file as "
    // (the outputs are checked in the order --chart, --export-daily,
    // --export-asce, --qc-report, so the second is the one refused)
  };
  const std::vector<Row> rows = {
      {"two outputs", "--chart", "NEW.DAT", "--export-daily", "new.dat", "--chart "},
      {"output and weather file", nullptr, nullptr, "--export-daily", "NORTH_VALLEY.CSV", "the weather file "},
      {"two outputs, mixed case", "--export-asce", "Report.TXT", "--qc-report", "rEPORT.txt", "--export-asce "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(root);
    fs::create_directories(root / "Canyon Data");
    const fs::path weather = root / "Canyon Data" / "north_valley.csv";
    fs::copy_file(fs::path(HGRVET_SOURCE_DIR) / "examples" / "north_valley.csv", weather);
    std::vector<std::string> args = {"--name", "NORTH VALLEY (SAMPLE)", "--lat", "40:35:12", "--elev", "1500ft",
                                     "--wind-height", "2", weather.string()};
    std::string first;
    if (row.first_option != nullptr) {
      first = (root / "Canyon Data" / row.first).string();
      args.insert(args.end(), {row.first_option, first});
    }
    if (!folds) fs::create_directories(root / "canyon data");
    const std::string second = (root / "canyon data" / row.second).string();
    args.insert(args.end(), {row.second_option, second});
    const auto before = snapshot(root);
    const RunResult r = run(args);
    if (folds) {
      EXPECT_EQ(r.status, kUsage) << r.err;
      const std::string shown_first = row.first_option != nullptr ? first : weather.string();
      EXPECT_EQ(r.err.rfind(std::string("hgrvet-calibrate: ") + row.second_option + " " + second +
                                " names the same file as " + row.clash + shown_first,
                            0),
                0u)
          << r.err;
      EXPECT_EQ(snapshot(root), before);
    } else {
      EXPECT_EQ(r.status, kOk) << r.err;
      if (row.first_option != nullptr) {
        EXPECT_TRUE(fs::is_regular_file(first));
      }
      EXPECT_TRUE(fs::is_regular_file(second));
      EXPECT_EQ(test::slurp(weather), test::slurp(fs::path(HGRVET_SOURCE_DIR) / "examples" / "north_valley.csv"));
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace hgrvet::calibrate
