// A Gulta-type head opened on the simulated GigE head: its legacy page and
// DAC offsets table come from NVRAM, and on the next open from the cache
// files, with far fewer register accesses.
#include <gtest/gtest.h>

#include "diag/diag_nvram_log.h"
#include "heads/dac_table.h"
#include "heads/intrapixel_db.h"
#include "nvram_head_fixture.h"

namespace {

class NvramOpen : public NvramHeadTest {};

TEST_F(NvramOpen, SecondOpenLoadsFromTheCacheFiles) {
  // The factory: tables written through the slots, so the page info table
  // records them.
  std::vector<uint16_t> dac = {1, 0, 32, 98, 16, 8, 4, 4, 8, 2, 2, 16};
  for (int i = 0; i < 16 * 8 + 4 * 4 + 8 * 2 + 2 * 16; ++i) dac.push_back(static_cast<uint16_t>(0x1000 + i));
  const auto page = Legacy_page().real(0x2038, -60.0).real(0x20C6, 0.25).text(0xE006, "  GX2024 rev").bytes();
  Open_with({});
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{1}, int32_t{0}, page.data(), static_cast<int32_t>(page.size())), 1);
  ASSERT_EQ(Call<int32_t>(kWrite_nvram, int32_t{604}, int32_t{0}, dac.data(), static_cast<int32_t>(dac.size() * 2)),
            1);
  Close();

  const Nvram_options cached{.load_from_bin_file = true, .cache_nvram = true, .load_time_log = true};
  flash().clear_counts();
  Open_with(cached);
  const uint32_t first = flash().accesses();
  EXPECT_STREQ(o->serial_number_text, "GX2024");
  EXPECT_EQ(P()->temp_setpoint, -60.0);
  EXPECT_EQ(P()->dac_entry_counts[0], 16);
  EXPECT_EQ(static_cast<uint16_t*>(P()->dac_groups[3])[31], 0x1000 + 16 * 8 + 16 + 16 + 31);
  EXPECT_FALSE(Host_file("bindata_0.bin").empty());
  EXPECT_FALSE(Host_file("bindata_4.bin").empty());
  EXPECT_NE(Host_file(kNvramLoadTimeFile).find("   Source: NVRAM\n"), std::string::npos);
  Close();

  flash().clear_counts();
  Open_with(cached);
  const uint32_t second = flash().accesses();
  EXPECT_STREQ(o->serial_number_text, "GX2024");
  EXPECT_EQ(P()->temp_offset, 0.25);
  EXPECT_EQ(static_cast<uint16_t*>(P()->dac_groups[3])[31], 0x1000 + 16 * 8 + 16 + 16 + 31);
  const std::string log = Host_file(kNvramLoadTimeFile);
  const std::string rule = std::string(65, '-') + "\n";
  EXPECT_NE(log.find("    NVRAM: CCM_DAC_OFFSETS\n" + rule + "   Source: Bin File\n"), std::string::npos);
  EXPECT_NE(log.find("    NVRAM: CCM_CAMERA_STATUS (Legacy Page)\n" + rule + "   Source: Bin File\n"), std::string::npos);
  // Besides the header of the intrapixel data base (read at every open),
  // only the two 16-byte page-info entries are read from NVRAM.
  flash().clear_counts();
  Load_intrapixel_db_from_nvram(o, nullptr);
  const uint32_t intrapixel_header = flash().accesses();
  EXPECT_GT(intrapixel_header, 0u);
  EXPECT_LT((second - intrapixel_header) * 10, first - intrapixel_header);
  EXPECT_EQ(flash().writes(2064), 0u);
  RecordProperty("first_open_accesses", static_cast<int>(first));
  RecordProperty("second_open_accesses", static_cast<int>(second));
}

}  // namespace
