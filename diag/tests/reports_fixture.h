#pragma once
// The service reports at a fixed time of the virtual clock (Thu Jan  1
// 13:45:31.250 2026), on a camera head of the simulated head: the report
// header as it stands at that time, rules, and a chip of our own beside the
// chip database's tables (chip 190: a geometry and name record of the
// test's choice, no timing record).
#include <string>

#include "chipdb/wendel.h"
#include "diag/diag_reports.h"
#include "head_diag_fixture.h"

constexpr uint32_t kReportTime = (13 * 3600 + 45 * 60 + 31) * 1000 + 250;
constexpr int16_t kOwnChip = 190;

inline std::string Rule(char c, int n) { return std::string(static_cast<size_t>(n), c) + "\n"; }
inline std::string Header(const std::string& name, int width) {
  return Rule('=', width) + "File Name: " + name + "\n  Created: Thu Jan  1 13:45:31 2026\n" + Rule('=', width);
}

class ReportsTest : public DiagHeadTest {
 protected:
  void SetUp() override {
    DiagHeadTest::SetUp();
    os::advance_clock(kReportTime);
    auto* db = const_cast<Chip_database*>(Get_chip_database());
    ASSERT_NE(db, nullptr);
    saved_db() = *db;
    own_info() = {};
    own_name() = {};
    db->get_cur_chip_info = [](int32_t chip, const Chip_info_record** r) -> int16_t {
      if (static_cast<int16_t>(chip) != kOwnChip) return saved_db().get_cur_chip_info(chip, r);
      *r = &own_info();
      return 1;
    };
    db->get_cur_chip_name_info = [](int32_t chip, const Chip_name_record** r) -> int16_t {
      if (static_cast<int16_t>(chip) != kOwnChip) return saved_db().get_cur_chip_name_info(chip, r);
      *r = &own_name();
      return 1;
    };
  }
  void TearDown() override {
    *const_cast<Chip_database*>(Get_chip_database()) = saved_db();
    DiagHeadTest::TearDown();
  }
  static Chip_database& saved_db() {
    static Chip_database db{};
    return db;
  }
  static Chip_info_record& own_info() {
    static Chip_info_record r{};
    return r;
  }
  static Chip_name_record& own_name() {
    static Chip_name_record r{};
    return r;
  }
  // The display name of a chip of the database.
  static std::string Display_name(int32_t chip) {
    const Chip_name_record* r = nullptr;
    return saved_db().get_cur_chip_name_info(chip, &r) != 0 && r != nullptr ? r->display_name : "";
  }
  bool Host_file_exists(const std::string& name) { return std::ifstream(folder_ + "/" + name).good(); }
  void Remove_host_file(const std::string& name) { std::remove((folder_ + "/" + name).c_str()); }
};
