// The generic method set, seen through the exports on a record that only
// Dorvik_HookGenericFcns filled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "port/dorvik.h"

namespace {

// Runs the exports on one Physical_port held by the fixture itself, so no factory or list is
// involved and nothing needs destroying. SetUp clears the record first and installs the generic
// methods second; the other order would wipe the method slots again. The answers expected here are
// thus the defaults a port gives where its own constructor installs nothing else. The last test
// uses no record and passes null to the exports instead.
class GenericPort : public ::testing::Test {
 protected:
  void SetUp() override {
    port = Physical_port{};
    Dorvik_HookGenericFcns(&port);
  }
  Physical_port port;
};

TEST_F(GenericPort, AnswersItsClassNameAndOneFromEveryIoSlot) {
  EXPECT_STREQ(Dorvik_Get_classname(&port), "GENERIC PORT");
  uint8_t buf[4] = {};
  EXPECT_EQ(Dorvik_Initialize(&port), 1u);
  EXPECT_EQ(Dorvik_Reset_Interface(&port), 1u);
  EXPECT_EQ(Dorvik_Enable_DMA_Communication(&port), 1u);
  EXPECT_EQ(Dorvik_Input(&port, 4), 1u);
  EXPECT_EQ(Dorvik_Output(&port, 4, 9), 1u);
  EXPECT_EQ(Dorvik_Input_Byte(&port, 4), 1u);
  EXPECT_EQ(Dorvik_Output_Byte(&port, 4, 9), 1u);
  EXPECT_EQ(Dorvik_Input_Multiple(&port, 32, buf, 4), 1u);
  EXPECT_EQ(Dorvik_Output_Multiple(&port, 32, buf, 4), 1u);
  EXPECT_EQ(Dorvik_Special_Output(&port, 0, 1), 1u);
  EXPECT_EQ(Dorvik_Disable(&port), 1u);
  EXPECT_EQ(Dorvik_Wait_for_response(&port, 10), 1u);
  EXPECT_EQ(Dorvik_Find_IOaddress(&port), 1u);
  EXPECT_EQ(Dorvik_Check_taxi_link(&port), 1u);
  EXPECT_EQ(Dorvik_Flush_Buffer(&port, 3), 1u);
  EXPECT_EQ(Dorvik_SetorClr_WP(&port, 0, 1, 1), 1u);
  EXPECT_EQ(Dorvik_DownLoad_PhyAdd(&port, 0, 0, 0, 0, 6), 1u);
  EXPECT_EQ(Dorvik_Write_NvRamInfo(&port, buf, 4), 1u);
  EXPECT_EQ(Dorvik_Read_NvRamInfo(&port, buf, 4), 1u);
  uint32_t cells[9];
  // The pattern makes sure that the zeros checked below were written by the call and were not
  // there before.
  memset(cells, 0xAA, sizeof cells);
  Dorvik_Diagnose_Interface(&port, &cells[0], &cells[1], &cells[2], &cells[3], &cells[4], &cells[5], &cells[6],
                            &cells[7], &cells[8]);
  for (uint32_t c : cells) EXPECT_EQ(c, 0u);
}

TEST_F(GenericPort, LongParametersKeepTheirCells) {
  struct Case {
    uint32_t id, set, expect;
  };
  // Each row holds the id, the value set and the value read back. A 16-bit cell drops the high
  // half, so 0x10007 under id 29 returns 7. Id 53 is widened with its sign: 65535 is stored as -1
  // and returns as 0xFFFFFFFF, while 11 stays 11.
  const Case cases[] = {
      {4, 0x12345, 0x2345},     // 16-bit cell, zero-extended
      {5, 0x12345678, 0x12345678},
      {7, 0xFFFF, 0xFFFF},
      {14, 0xDEADBEEF, 0xDEADBEEF},
      {15, 1, 1}, {17, 2, 2}, {22, 3, 3}, {23, 4, 4}, {24, 5, 5}, {28, 6, 6}, {29, 0x10007, 7},
      {30, 0x300, 0x300},      // the I/O address
      {53, 65535, 0xFFFFFFFF}, // interrupt line: signed 16-bit
      {53, 11, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dorvik_SetLongParam(&port, c.id, c.set), 1u) << c.id;
    uint32_t out = 0;
    // Set and get go through different exports, so a match also shows that both reach the same
    // cell.
    EXPECT_EQ(Dorvik_GetUIParam(&port, c.id, &out), 1u) << c.id;
    EXPECT_EQ(out, c.expect) << c.id;
  }
  // None of the ids set above spills over into the secondary address.
  EXPECT_EQ(Dorvik_Get_device_secondaddress(&port), 0u);
}

TEST_F(GenericPort, SetOnlyAndGetOnlyParametersAndUnknownIds) {
  uint32_t out = 77;
  // 13 and 80 are set but never read back.
  for (uint32_t id : {13u, 80u}) {
    EXPECT_EQ(Dorvik_SetLongParam(&port, id, 5), 1u);
    EXPECT_EQ(Dorvik_GetLongParam(&port, id, &out), 0u);
    EXPECT_EQ(out, 77u) << "out unchanged";
  }
  // Read-only ids answer the port's own words.
  port.port_type = 15;
  // These fields are written directly because the set export refuses their ids, as the loop below
  // checks.
  port.device_number = 3;
  port.device_handle = 0x104;
  port.error_code = 9;
  const std::pair<uint32_t, uint32_t> reads[] = {{21, 15}, {26, 9}, {79, 0x104}, {108, 3}, {12, 1}, {19, 1}, {33, 0}};
  for (auto [id, expect] : reads) {
    EXPECT_EQ(Dorvik_GetLongParam(&port, id, &out), 1u) << id;
    EXPECT_EQ(out, expect) << id;
    // Every id now in the table also stands in this condition, so each set is expected to answer
    // 0. An id added to the table alone would be expected to accept the set.
    EXPECT_EQ(Dorvik_SetLongParam(&port, id, 1), id == 12 || id == 19 || id == 21 || id == 26 || id == 79 ||
                                                          id == 108 || id == 33
                                                      ? 0u
                                                      : 1u)
        << id;
  }
  // 11 and 18 go to the serial slots, whose generic routines answer 1.
  EXPECT_EQ(Dorvik_SetLongParam(&port, 11, 9600), 1u);
  EXPECT_EQ(Dorvik_GetLongParam(&port, 18, &out), 1u);
  EXPECT_EQ(out, 1u);
  // A fresh value, different from the 1 just read, shows that an unknown id leaves the caller's
  // variable alone.
  out = 5;
  EXPECT_EQ(Dorvik_SetLongParam(&port, 999, 1), 0u);
  EXPECT_EQ(Dorvik_GetLongParam(&port, 999, &out), 0u);
  EXPECT_EQ(out, 5u);
  double d = 2.5;
  EXPECT_EQ(Dorvik_SetDoubleParam(&port, 1, 1.0), 0u);
  EXPECT_EQ(Dorvik_GetDoubleParam(&port, 1, &d), 0u);
  EXPECT_EQ(Dorvik_IsAvail(&port, 1, &out), 0u);
  EXPECT_EQ(Dorvik_GetEnumParam(&port, 1, 0, &out), 0u);
}

TEST_F(GenericPort, DeviceNamesUpToNineteenCharacters) {
  char buf[21] = {};
  EXPECT_EQ(Dorvik_Get_device_name(&port, buf), nullptr) << "no name yet";
  EXPECT_EQ(port.error_code, 5u);
  // Cleared so that the 5 checked after the overlong name must come from that refusal and not from
  // the failed read above.
  port.error_code = 0;
  const std::string nineteen(19, 'n');
  EXPECT_EQ(Dorvik_Set_device_name(&port, nineteen.c_str()), 1u);
  EXPECT_EQ(Dorvik_Get_device_name(&port, buf), buf);
  EXPECT_EQ(std::string(buf), nineteen);
  // Twenty characters is one more than the limit; nineteen and the terminator fill 20 bytes.
  EXPECT_EQ(Dorvik_Set_device_name(&port, std::string(20, 't').c_str()), 0u);
  EXPECT_EQ(port.error_code, 5u);
  EXPECT_EQ(Dorvik_Set_device_name(&port, nullptr), 0u);
  EXPECT_EQ(Dorvik_Get_device_name(&port, nullptr), nullptr);
  // Without this the buffer would still hold the name from the earlier read, and the comparison
  // would pass even if nothing were copied.
  memset(buf, 0, sizeof buf);
  Dorvik_Get_device_name(&port, buf);
  EXPECT_EQ(std::string(buf), nineteen) << "a refused name leaves the old one";
}

TEST_F(GenericPort, UserWordTimeoutAndTheSlotsNoConstructorFills) {
  EXPECT_EQ(Dorvik_SetUserData(&port, 0xABCD), 1u);
  EXPECT_EQ(Dorvik_GetUserData(&port), 0xABCDu);
  EXPECT_EQ(Dorvik_Set_timeout(&port, 250), 1u);
  EXPECT_EQ(port.timeout, 250u);
  EXPECT_EQ(Dorvik_Set_device_secondaddress(&port, 3), 0u) << "empty slot answers 0";
  // Unlike the empty slot above, which answers 0, these three answer 1 although the generic set is
  // all the port has.
  EXPECT_EQ(Dorvik_InitializeInterrupt(&port, 5), 1u);
  EXPECT_EQ(Dorvik_RestoreInterrupt(&port), 1u);
  EXPECT_EQ(Dorvik_Disable_Taxi(&port), 1u);
  // The record's type is still 0 from SetUp, so the call is turned down before the null buffer
  // matters.
  EXPECT_EQ(Dorvik_PassThroughSerial(&port, nullptr, 0, 1), 0u) << "not an FTDI port";
}

TEST(NullPort, EveryExportAnswersWithoutTouchingIt) {
  uint32_t out = 3;
  char buf[21];
  double d;
  EXPECT_EQ(Dorvik_Get_classname(nullptr), nullptr);
  EXPECT_EQ(Dorvik_Initialize(nullptr), 0u);
  EXPECT_EQ(Dorvik_Reset_Interface(nullptr), 0u);
  EXPECT_EQ(Dorvik_Enable_DMA_Communication(nullptr), 0u);
  EXPECT_EQ(Dorvik_Input(nullptr, 1), 0u);
  EXPECT_EQ(Dorvik_Output(nullptr, 1, 1), 0u);
  EXPECT_EQ(Dorvik_Input_Byte(nullptr, 1), 0u);
  EXPECT_EQ(Dorvik_Output_Multiple(nullptr, 1, buf, 2), 0u);
  EXPECT_EQ(Dorvik_Input_Multiple(nullptr, 1, buf, 2), 0u);
  EXPECT_EQ(Dorvik_Disable(nullptr), 0u);
  // This export and Dorvik_InitializeInterrupt answer 1 even for a null port, so their result does
  // not tell a caller whether there was a port.
  EXPECT_EQ(Dorvik_Disable_Taxi(nullptr), 1u);
  EXPECT_EQ(Dorvik_Set_timeout(nullptr, 1), 0u);
  EXPECT_EQ(Dorvik_Set_device_name(nullptr, "x"), 0u);
  EXPECT_EQ(Dorvik_Get_device_name(nullptr, buf), nullptr);
  EXPECT_EQ(Dorvik_SetLongParam(nullptr, 4, 1), 0u);
  EXPECT_EQ(Dorvik_GetLongParam(nullptr, 4, &out), 0u);
  EXPECT_EQ(Dorvik_GetDoubleParam(nullptr, 4, &d), 0u);
  // Checked before the diagnose call, which is handed the same variable for all nine cells; the 3
  // therefore vouches only for the parameter reads above.
  EXPECT_EQ(out, 3u);
  EXPECT_EQ(Dorvik_Diagnose_Interface(nullptr, &out, &out, &out, &out, &out, &out, &out, &out, &out), 0u);
  EXPECT_EQ(Dorvik_Read_NvRamInfo(nullptr, buf, 2), 0u);
  EXPECT_EQ(Dorvik_Destroy(nullptr), 0u);
  EXPECT_EQ(Dorvik_InitializeInterrupt(nullptr, 1), 1u);
  EXPECT_EQ(Dorvik_PassThroughSerial(nullptr, buf, 1, 1), 0u);
}

}  // namespace
