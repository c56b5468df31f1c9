// The file that keeps what the pages could not write when the program ended:
// entries kept in order across several ends, private and written whole, and
// a file that cannot be read is never written over or dropped.
#include "host/os/unsaved_writes.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace varu {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder; file is the path of the unsaved-writes file in it and
// is not created here.
class UnsavedWritesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varu-unsaved-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    file = folder / kUnsavedWritesFileName;
  }
  void TearDown() override { fs::remove_all(folder); }

  // Reads the whole file in binary so the exact bytes can be compared. A missing file yields an
  // empty string.
  static std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Overwrites file with exactly these bytes, with nothing added.
  void put(const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
  // Sorted, so comparisons do not depend on the order of directory iteration. Used to check that
  // no temporary or aside file is left over.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path folder;
  fs::path file;
};

// Ids may repeat: the ordering test keeps two entries with id 1 side by side.
Json entry(int id, const char* text) { return Json{{"id", id}, {"content", text}}; }

TEST_F(UnsavedWritesFile, NoFileHoldsNothing) {
  const UnsavedWritesRead read = read_unsaved_writes(file);
  EXPECT_FALSE(read.unreadable);
  EXPECT_EQ(read.entries, Json::array());
  // As in the other tests, a false result means no failure. Forgetting with no file present
  // succeeds and creates nothing.
  EXPECT_FALSE(forget_unsaved_writes(file, 3));
  EXPECT_TRUE(names().empty());
}

TEST_F(UnsavedWritesFile, EndsAddTheirEntriesAfterTheOlderOnesInAPrivateFile) {
  ::umask(022);  // the file stays the user's alone whatever the umask
  ASSERT_FALSE(keep_unsaved_writes(file, {entry(1, "first end")}));
  // Entries from this second end go after the first end's, in the order given, duplicate id
  // included, making three in all.
  ASSERT_FALSE(keep_unsaved_writes(file, {entry(2, "second end"), entry(1, "newer")}));
  const UnsavedWritesRead read = read_unsaved_writes(file);
  ASSERT_FALSE(read.unreadable) << *read.unreadable;
  EXPECT_EQ(read.entries, Json::array({entry(1, "first end"), entry(2, "second end"), entry(1, "newer")}));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Under umask 022 a default creation would give 0644, so 0600 shows that the mode is set
  // explicitly.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(names(), std::vector<std::string>{kUnsavedWritesFileName}) << "no temporary file is left";
}

TEST_F(UnsavedWritesFile, ForgettingDropsOnlyTheEntriesWrittenAndTheFileWithTheLast) {
  ASSERT_FALSE(keep_unsaved_writes(file, {entry(1, "a"), entry(2, "b"), entry(3, "c")}));
  // Forgetting 2 drops the two oldest entries and leaves c. Forgetting the last one removes the
  // file itself.
  ASSERT_FALSE(forget_unsaved_writes(file, 2));
  EXPECT_EQ(read_unsaved_writes(file).entries, Json::array({entry(3, "c")}));
  ASSERT_FALSE(forget_unsaved_writes(file, 1));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(UnsavedWritesFile, AFileThatCannotBeReadIsKeptAsItIs) {
  // The cases are a truncated document, text that is not JSON, a version other than 1, entries
  // that are not an array, a top-level array, and two stray non-text bytes.
  for (const std::string& bytes : {std::string("{\"version\":1,\"entries\":[{\"id\":1"), std::string("not json"),
                                  std::string("{\"version\":2,\"entries\":[]}"), std::string("{\"entries\":{}}"),
                                  std::string("[]"), std::string("\xff\xfe")}) {
    SCOPED_TRACE(bytes);
    // The folder is emptied before each case, including the previous case's aside copy, so the
    // aside name is numbered 1 again every time.
    for (const auto& name : names()) fs::remove(folder / name);
    put(bytes);
    const UnsavedWritesRead read = read_unsaved_writes(file);
    EXPECT_TRUE(read.unreadable);
    EXPECT_EQ(read.entries, Json::array());
    // Forgetting from an unreadable file reports a failure and leaves its bytes untouched.
    EXPECT_TRUE(forget_unsaved_writes(file, 1)) << "forgetting names the failure";
    EXPECT_EQ(bytes_of(file), bytes);
    // A later end keeps the unreadable file beside, under a name of its own, and
    // starts a new file with its own entries.
    ASSERT_FALSE(keep_unsaved_writes(file, {entry(4, "later")}));
    EXPECT_EQ(read_unsaved_writes(file).entries, Json::array({entry(4, "later")}));
    EXPECT_EQ(bytes_of(folder / (std::string(kUnsavedWritesFileName) + ".unreadable-1")), bytes);
  }
}

// The second unreadable file goes aside under number 2, so the copy kept under number 1 survives.
TEST_F(UnsavedWritesFile, AnUnreadableCopyKeptEarlierIsNotReplaced) {
  put("first broken");
  ASSERT_FALSE(keep_unsaved_writes(file, {entry(1, "a")}));
  put("second broken");
  ASSERT_FALSE(keep_unsaved_writes(file, {entry(2, "b")}));
  const std::string aside = std::string(kUnsavedWritesFileName) + ".unreadable-";
  EXPECT_EQ(bytes_of(folder / (aside + "1")), "first broken");
  EXPECT_EQ(bytes_of(folder / (aside + "2")), "second broken");
}

}  // namespace
}  // namespace varu
