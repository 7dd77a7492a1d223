#pragma once
// A type-27 camera head on the simulated head, driven through the host's
// slots 9 (set) and 13 (get), with the Windows folder of the options file
// a temporary folder of its own, and recording fakes for the family rows.
#include "head_fixture.h"

class DiagHeadTest : public HeadTest {
 protected:
  void SetUp() override {
    HeadTest::SetUp();
    char folder[] = "/tmp/diag_windowsXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    windows_ = folder;
    os::set_windows_folder(windows_);
    for (int32_t t : {28, 29, 33}) saved_[t] = *Head_family(t);
  }
  void TearDown() override {
    for (auto& [t, row] : saved_) *Head_family(t) = row;
    HeadTest::TearDown();
    os::set_windows_folder("");
    std::system(("rm -rf " + windows_).c_str());
  }
  int32_t Set(int32_t code, int32_t value) { return Call<int32_t>(kSetLongParam, code, value); }
  int32_t Get(int32_t code, int32_t in = 0) {
    int32_t v = in;
    EXPECT_EQ(Call<int32_t>(kGetLongParam, code, &v), 1) << code;
    return v;
  }
  std::vector<int32_t> Cells() { return {o->Diag_argument_cells, o->Diag_argument_cells + 5}; }
  void Write_options(const std::string& text) { std::ofstream(windows_ + "/quelldiag.ini") << text; }

  std::string windows_;
  std::map<int32_t, Head_family_row> saved_;
};
