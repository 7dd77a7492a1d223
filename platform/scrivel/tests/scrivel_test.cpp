#include "platform/scrivel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os.h"

namespace {

class ScrivelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("scrivel_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    saved_ = os::host_folder();
    os::set_host_folder(dir_.string());
  }
  void TearDown() override {
    CloseLogFile();
    os::set_host_folder(saved_);
    std::filesystem::remove_all(dir_);
  }
  std::string read(const std::string& name) {
    std::ifstream f(dir_ / name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
  std::string saved_;
};

TEST_F(ScrivelTest, ConditionsComeFromTheIniFileAndDefaultToZero) {
  int16_t answer = 7;
  SetLogConditions(1, &answer);
  EXPECT_EQ(answer, 0) << "no ini file";
  std::ofstream(dir_ / "Scrivel.ini") << "[Log]\nCondition1=1\nCondition102=5\n";
  SetLogConditions(1, &answer);
  EXPECT_EQ(answer, 1);
  SetLogConditions(102, &answer);
  EXPECT_EQ(answer, 5);
  SetLogConditions(11, &answer);
  EXPECT_EQ(answer, 0);
  SetLogConditions(1, nullptr);  // no answer cell: nothing happens
}

TEST_F(ScrivelTest, RecordsGoToTheOpenFileOnly) {
  RecToFile("lost %d", 1);  // nothing open
  ASSERT_NE(OpenLogFile("LOG.TXT"), 0);
  RecToFile("a=%d ", 5);
  RecToFile("%s\n", "text");
  CloseLogFile();
  RecToFile("after close");
  EXPECT_EQ(read("LOG.TXT"), "a=5 text\n");
  EXPECT_EQ(OpenLogFile(""), 0);
  EXPECT_EQ(OpenLogFile(nullptr), 0);
}

TEST_F(ScrivelTest, OpeningAgainTruncatesAndClosesThePreviousFile) {
  ASSERT_NE(OpenLogFile("ONE.TXT"), 0);
  RecToFile("first");
  ASSERT_NE(OpenLogFile("TWO.TXT"), 0);
  RecToFile("second");
  CloseLogFile();
  EXPECT_EQ(read("ONE.TXT"), "first");
  EXPECT_EQ(read("TWO.TXT"), "second");
  ASSERT_NE(OpenLogFile("ONE.TXT"), 0);
  CloseLogFile();
  EXPECT_EQ(read("ONE.TXT"), "");
}

}  // namespace
