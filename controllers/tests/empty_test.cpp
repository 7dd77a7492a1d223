// The empty controller (types 19, 21) and the Jorrin (type 20) over the
// simulated KX133 controller with its 5 MHz head on the simulated PCI card:
// construction and destroy, the head temperature through registers 64, 66
// and 70, the head NVRAM through the 5 MHz routes, the parameters and the
// programming of the image size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "controllers/empty.h"
#include "controllers/register_controller.h"
#include "core/controller_object.h"
#include "core/errors.h"
#include "core/manager.h"
#include "core/memory.h"
#include "kx133/kx133.h"
#include "kx133/kx133_registers.h"
#include "platform/os.h"
#include "port/dorvik.h"
#include "sim/kx133_controller.h"
#include "sim/pci_card.h"

namespace {

using O = Controller_object;

// Each test gets a fresh fixture, so scripted reads, the head's state and the log do not carry
// over from one test to the next. A test calls Open, drives the object through its slots with
// call_slot, then looks at the object's fields, the simulated stores or the access log. TearDown
// destroys whatever o still points to, so a test that destroys the object itself must set o to
// nullptr afterwards.
class ThinControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    sys.card(0).attach(&ctl);
    ASSERT_EQ(Bind_chip_database(), 1);
    // Taken after the chip database is bound, so whatever the binding keeps allocated belongs to
    // the baseline and does not show up as a block left behind by the object.
    baseline = Memory_manager_state().live_blocks;
  }
  void TearDown() override {
    if (o != nullptr) {
      // EXPECT rather than ASSERT: a failed destroy must not end TearDown before the block count
      // is compared and the real clock is back for the tests that follow.
      EXPECT_EQ(call_slot<int32_t>(o, kDestroy), 1);
    }
    EXPECT_EQ(Memory_manager_state().live_blocks, baseline) << "everything the object held is freed";
    os::use_virtual_clock(false);
  }
  // An object of the type on the PCI interface, attached and checked.
  void Open(int32_t type) {
    o = type == kControllerTypeJorrin ? Create_controller_Jorrin(type) : Create_controller_Empty(type);
    ASSERT_NE(o, nullptr);
    // The interface type comes first, then the port, then the check. The temperature, NVRAM and
    // parameter tests need the object in this state, since they reach the hardware through its
    // port.
    ASSERT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, int32_t{0x900}), 1);
    ASSERT_EQ(call_slot<int32_t>(o, kCheck_controller), 1);
    // Drops the traffic of attaching and checking, so the counts a test makes afterwards, such as
    // exactly one read of register 64, cover its own calls.
    log().clear();
  }
  Physical_port* Port() { return static_cast<Physical_port*>(o->port); }
  KX133_private_block* Block() { return static_cast<KX133_private_block*>(o->private_block); }
  sim::AccessLog& log() { return sys.card(0).mailbox().log(); }
  // The values written to a controller register, in order.
  std::vector<uint32_t> Writes(uint32_t reg) {
    std::vector<uint32_t> out;
    // The log mixes reads and writes of different addresses. Filtering keeps their order, and the
    // cut to 16 bits means a logged value of 0x10015 would count as 0x15.
    for (const sim::LogEntry& e : log().entries())
      if (e.address == reg && e.kind == sim::Access::Write) out.push_back(e.value & 0xFFFFu);
    return out;
  }
  int Reads(uint32_t reg) {
    int n = 0;
    for (const sim::LogEntry& e : log().entries())
      if (e.address == reg && e.kind == sim::Access::Read) ++n;
    return n;
  }

  sim::SimPciSystem sys{1};
  sim::Kx133Controller ctl{sim::kx133_heads::five_mhz()};
  O* o = nullptr;
  int32_t baseline = 0;
};

// ---- Construction and destroy ----------------------------------------------------------

TEST_F(ThinControllerTest, EachTypeBuildsItsKindWithItsDefaults) {
  const struct {
    // Type 21 is built as the empty controller and reports itself as 19. Type 20, the Jorrin, has
    // no private block, so Block() is null for it and must not be dereferenced.
    int32_t type, reported, chip;
    bool block;
  } cases[] = {{19, 19, kChipEmpty, true}, {21, 19, kChipEmpty, true}, {20, 20, kChipJorrin, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    o = c.type == kControllerTypeJorrin ? Create_controller_Jorrin(c.type) : Create_controller_Empty(c.type);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(call_slot<int32_t>(o, kGet_controller_type), c.reported);
    EXPECT_STREQ(o->name, "Empty controller");
    EXPECT_EQ(o->sensor_type, c.chip);
    EXPECT_EQ(o->option_bits, 0x3839);
    EXPECT_EQ(o->controller_speed, 11);
    EXPECT_EQ(o->speed_mask, 5120);
    EXPECT_EQ(o->cleanscans, 1);
    EXPECT_EQ(o->timing_mode, 1);
    EXPECT_EQ(o->private_block != nullptr, c.block);
    EXPECT_EQ(get_word(o, kWReadoutBlockWord), o->sensor_columns);
    if (c.block) {
      EXPECT_NE(Block()->comm, nullptr);
      ASSERT_NE(Block()->mailbox, nullptr);
      EXPECT_EQ(Block()->mailbox->available, 0);
    } else {
      EXPECT_EQ(o->sensor_columns, 1024);
      EXPECT_EQ(o->sensor_rows, 1304);
      EXPECT_EQ(o->image_width, 1024);
      EXPECT_EQ(o->image_height, 1304);
    }
    // The destroy releases the link object, the shadow record, the block
    // (when there is one) and the object, on a port or without one.
    if (c.type == 21) {
      // Type 21 is the one destroyed while attached to a port; 19 and 20 are destroyed as they
      // were created, so the loop covers both ways.
      ASSERT_EQ(call_slot<int32_t>(o, kSet_interface_type, int32_t{11}, uint32_t{0}), 1);
      ASSERT_EQ(call_slot<int32_t>(o, kAttach_port, int32_t{0x900}), 1);
    }
    EXPECT_EQ(call_slot<int32_t>(o, kDestroy), 1);
    o = nullptr;
    // Compared inside the loop as well as in TearDown, so a block left behind is reported under
    // the type that left it.
    EXPECT_EQ(Memory_manager_state().live_blocks, baseline);
  }
}

TEST_F(ThinControllerTest, AWrongSensorIsReported) {
  for (int32_t type : {19, 20}) {
    SCOPED_TRACE(type);
    Open(type);
    const int32_t columns = o->sensor_columns;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_sensor_type, int32_t{999999}), 0);
    EXPECT_EQ(o->status, 8);
    EXPECT_EQ(o->error_message, 283);
    // A refused sensor must leave the geometry as it was: the columns were noted before the call
    // and have to be the same after it.
    EXPECT_EQ(o->sensor_columns, columns);
    EXPECT_EQ(call_slot<int32_t>(o, kDestroy), 1);
    o = nullptr;
  }
}

// In sensor mode 2 the empty controller reads half the columns; the Jorrin
// keeps them. Both copy the columns into the readout block's word.
TEST_F(ThinControllerTest, SensorModeTwoHalvesTheEmptyControllersColumns) {
  for (int32_t type : {19, 20}) {
    SCOPED_TRACE(type);
    Open(type);
    ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, kChipEmpty), 1);
    const int32_t full = o->sensor_columns;
    o->sensorMode = 2;
    // Writing sensorMode alone changes no geometry here; setting the sensor type again applies it.
    // The first call, made before the mode changes, gives the full width to compare with, so 1000
    // columns would become 500 on type 19 and stay 1000 on type 20.
    ASSERT_EQ(call_slot<int32_t>(o, kSet_sensor_type, kChipEmpty), 1);
    EXPECT_EQ(o->sensor_columns, type == 19 ? full / 2 : full);
    EXPECT_EQ(get_word(o, kWReadoutBlockWord), o->sensor_columns);
    EXPECT_EQ(call_slot<int32_t>(o, kDestroy), 1);
    o = nullptr;
  }
}

// ---- Head temperature ---------------------------------------------------------------------------

TEST_F(ThinControllerTest, SetPointsWriteTheirCodeAndReadBack) {
  Open(19);
  const struct {
    double degrees;
    int32_t result;
    uint32_t code;  // written to register 70
    double readback;
  } cases[] = {
      {20.0, 1, 10, 20.0},  {30.0, 1, 10, 20.0},  // above 25 degrees mirrors below
      {25.0, 1, 0, 25.0},   {24.5, 1, 1, 24.5},   {-102.5, 1, 255, -102.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    log().clear();
    EXPECT_EQ(call_slot<int32_t>(o, kSet_temperature, c.degrees), c.result);
    EXPECT_EQ(Writes(70), std::vector<uint32_t>{c.code});
    EXPECT_EQ(Block()->temperature_code, static_cast<int32_t>(c.code));
    EXPECT_EQ(Block()->register64_flag10_source, 1);
    EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_temperature_setpoint), c.readback);
  }
}

// A code beyond the register's byte would wrap to another set point (-120
// degrees would write 34, that is 8 degrees): refused, nothing written.
TEST_F(ThinControllerTest, SetPointsBeyondTheCodeByteAreRefused) {
  Open(19);
  // Gives the object a known set point first, so the last check can show that a refused request
  // did not replace it.
  ASSERT_EQ(call_slot<int32_t>(o, kSet_temperature, 20.0), 1);
  // -103 and 153 are the nearest whole degrees outside the range on either side: both lie 128
  // degrees from 25 and give code 256, one more than a byte holds. NaN has no distance at all and
  // must be refused too.
  for (double degrees : {-120.0, -103.0, 153.0, 500.0, std::nan("")}) {
    SCOPED_TRACE(degrees);
    log().clear();
    // Cleared on each pass, so the 8 found below comes from this request and not from the one
    // before.
    o->status = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_temperature, degrees), 0);
    EXPECT_EQ(o->status, 8);
    EXPECT_TRUE(Writes(70).empty());
    // Register 64 is normally written before register 70, so an empty list here shows that the
    // range is checked before the first write of the pair.
    EXPECT_TRUE(Writes(64).empty());
    EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_temperature_setpoint), 20.0) << "the set point stays";
  }
}

// Register 64 before the code: 0x01 | 0x10 and 0x04 (control flag 0x01 is 0),
// 0x80 when the register read it, 0x20 with the half-chip byte set.
TEST_F(ThinControllerTest, TheSetPointWritesRegister64First) {
  Open(19);
  const struct {
    uint32_t before;  // what register 64 reads
    int32_t half_chip;
    uint32_t word;
  } cases[] = {{0x00, 0, 0x15}, {0x80, 0, 0x95}, {0x00, 2, 0x35}, {0xFF, 2, 0xB5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // The simulated controller reads back the last word with bit 0 inverted.
    Dorvik_Output(Port(), 64, c.before ^ 1u);
    set_word(o, kWHalfChip, c.half_chip);
    // Removes the write that primed register 64, which would otherwise count as one of the
    // object's own writes.
    log().clear();
    ASSERT_EQ(call_slot<int32_t>(o, kSet_temperature, 20.0), 1);
    EXPECT_EQ(Writes(64), std::vector<uint32_t>{c.word});
    EXPECT_EQ(Reads(64), 1);
    EXPECT_EQ(log().entries().back().address, 70u) << "register 70 last";
  }
}

TEST_F(ThinControllerTest, TheTemperatureIsTheMeanOfTenReadsAfterOneDiscarded) {
  Open(19);
  // The low bytes are averaged in whole numbers and the mean is turned into degrees as 25 minus
  // half of it. 0x3C is 60, so 25 - 30 = -5. Nine tens and a 19 add up to 109; divided by ten that
  // is 10, not 10.9, hence 20.0 degrees.
  const struct {
    std::vector<uint32_t> reads;  // the first is discarded
    double degrees;
  } cases[] = {
      {std::vector<uint32_t>(11, 0x3C), -5.0},
      {{0xFF, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C}, -5.0},
      {{0, 0x13C, 0x23C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C}, -5.0},  // low bytes only
      {{0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 19}, 20.0},                      // mean 10.9 -> 10
      {{0, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11}, 19.5},
      {std::vector<uint32_t>(11, 0), 25.0},
  };
  for (const auto& c : cases) {
    ctl.script_reads(70, c.reads);
    log().clear();
    EXPECT_DOUBLE_EQ(call_slot<double>(o, kRead_temperature), c.degrees);
    // Eleven reads match the eleven scripted values: one discarded and ten averaged.
    EXPECT_EQ(Reads(70), 11);
  }
}

TEST_F(ThinControllerTest, TheLockIsBitZeroOfRegister66) {
  Open(19);
  // 0xFE has all bits but the lowest set and must still read as not locked, which shows that the
  // other bits are masked out.
  for (uint32_t status : {0x00u, 0x01u, 0xFEu, 0xFFu}) {
    ctl.status66 = status;
    EXPECT_EQ(call_slot<int32_t>(o, kGet_temperature_locked), static_cast<int32_t>(status & 1u)) << status;
  }
}

TEST_F(ThinControllerTest, TheJorrinHasNoTemperatureControl) {
  Open(20);
  EXPECT_EQ(call_slot<int32_t>(o, kSet_temperature, 20.0), 0);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, kGet_temperature_setpoint), 0.0);
  EXPECT_DOUBLE_EQ(call_slot<double>(o, kRead_temperature), 0.0);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_temperature_locked), 0);
  // Open cleared the log, so an empty one covers the four calls above: they are answered without
  // touching the port.
  EXPECT_TRUE(log().entries().empty()) << "nothing reaches the hardware";
}

// ---- Head NVRAM through the 5 MHz routes ---------------------------------------------------------

// Every kind goes where its route says: the I2C page 2, the port's NVRAM
// information, the head EEPROM behind the serial link (first device: kinds
// 1, 1001, 1003 whole and the three areas 1007, 1006, 1008; second device:
// 3001).
TEST_F(ThinControllerTest, EveryKindTakesItsRouteAndIsBoundedToItsLimit) {
  Open(19);
  // The three areas divide the first device without a gap: 1007 takes bytes 0 to 1299, 1006 takes
  // 1300 to 1799 and 1008 takes 1800 to 2047. Kinds 1, 1001 and 1003 address the same 2048 bytes
  // as a whole, so writing one of them also changes the areas.
  const struct {
    int32_t kind;
    int32_t limit;
    std::vector<uint8_t>* store;  // where the kind's byte 0 lies (null: the port)
    int32_t offset;
  } cases[] = {
      {2, 2048, &ctl.eeprom(4, 160), 0},
      {1, 2048, &ctl.eeprom_link().bridge_eeprom(10), 0},
      {1001, 2048, &ctl.eeprom_link().bridge_eeprom(10), 0},
      {1003, 2048, &ctl.eeprom_link().bridge_eeprom(10), 0},
      {1007, 1300, &ctl.eeprom_link().bridge_eeprom(10), 0},
      {1006, 500, &ctl.eeprom_link().bridge_eeprom(10), 1300},
      {1008, 248, &ctl.eeprom_link().bridge_eeprom(10), 1800},
      {3001, 2048, &ctl.eeprom_link().bridge_eeprom(8), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<uint8_t>& store = *c.store;
    // Several kinds share one store, so it is refilled for each case. The 0xFF also marks
    // untouched bytes for the check past the limit.
    std::fill(store.begin(), store.end(), 0xFF);
    // Inside the kind, written and read back.
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<uint8_t>(c.kind + i);
    ASSERT_EQ(call_slot<int32_t>(o, kWrite_nvram, c.kind, int32_t{30}, bytes, int32_t{20}), 1);
    // Looking into the store itself proves where the bytes went; reading back through the object
    // alone would also pass if both directions used the same wrong offset. For kind 1006 address
    // 30 is byte 1330.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(store[static_cast<size_t>(c.offset + 30 + i)], bytes[i]) << i;
    uint8_t back[20] = {};
    ASSERT_EQ(call_slot<int32_t>(o, kRead_nvram, c.kind, int32_t{30}, back, int32_t{20}), 1);
    EXPECT_EQ(std::memcmp(back, bytes, sizeof back), 0);
    // A longer length is cut at the limit: nothing lands past it.
    ASSERT_EQ(call_slot<int32_t>(o, kWrite_nvram, c.kind, c.limit - 4, bytes, int32_t{12}), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(store[static_cast<size_t>(c.offset + c.limit - 4 + i)], bytes[i]);
    // Holds for kinds 1007 and 1006, which end inside the device; the other kinds end at 2048 and
    // have no neighbouring byte to look at.
    if (c.offset + c.limit < 2048) {
      EXPECT_EQ(store[static_cast<size_t>(c.offset + c.limit)], 0xFF);
    }
    // An address at the limit, or negative, is refused.
    EXPECT_EQ(call_slot<int32_t>(o, kWrite_nvram, c.kind, c.limit, bytes, int32_t{1}), 0);
    EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, c.kind, c.limit, back, int32_t{1}), 0);
    EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, c.kind, int32_t{-1}, back, int32_t{1}), 0);
  }
}

TEST_F(ThinControllerTest, KindsWithoutARouteAndAMissingLinkGiveNothing) {
  Open(19);
  uint8_t bytes[4] = {1, 2, 3, 4};
  for (int32_t kind : {0, 3, 102, 1004, 1005, 3002}) {
    EXPECT_EQ(call_slot<int32_t>(o, kWrite_nvram, kind, int32_t{0}, bytes, int32_t{4}), 0) << kind;
    EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, kind, int32_t{0}, bytes, int32_t{4}), 0) << kind;
  }
  // A dead head fails the link check before any route.
  ctl.head_alive = false;
  // Kind 2 does not use the serial link, yet it fails as well, because the check of the head comes
  // before the choice of route.
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, int32_t{2}, int32_t{0}, bytes, int32_t{4}), 0);
  ctl.head_alive = true;
  // Without the link object the EEPROM kinds fail; the I2C page still works.
  Communication_object* comm = Block()->comm;
  Block()->comm = nullptr;
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, int32_t{1001}, int32_t{0}, bytes, int32_t{4}), 0);
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, int32_t{2}, int32_t{0}, bytes, int32_t{4}), 1);
  // Put back before TearDown, because the destroy releases the link object through the block; left
  // at null, it would stay allocated and the block count would not match.
  Block()->comm = comm;
}

// The PCI port keeps no NVRAM information of its own: kind 501 is handed to
// it and answers 1 either way.
TEST_F(ThinControllerTest, Kind501GoesToThePort) {
  Open(19);
  uint8_t bytes[8] = {9, 8, 7, 6, 5, 4, 3, 2};
  EXPECT_EQ(call_slot<int32_t>(o, kWrite_nvram, int32_t{501}, int32_t{0}, bytes, int32_t{8}), 1);
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, int32_t{501}, int32_t{0}, bytes, int32_t{8}), 1);
  // A negative length is refused for this kind too, although the port answers 1 to the valid
  // requests.
  EXPECT_EQ(call_slot<int32_t>(o, kRead_nvram, int32_t{501}, int32_t{0}, bytes, int32_t{-1}), 0);
}

// Parameters 181 to 183 read 100 bytes of kinds 1, 2 and 1001 and answer 1.
TEST_F(ThinControllerTest, Parameters181To183ReadTheThreeHeadAreas) {
  Open(19);
  const struct {
    int32_t code;
    bool over_link;
  } cases[] = {{181, true}, {182, false}, {183, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Both records are emptied for each parameter, as the two checks at the end tell the routes
    // apart by where traffic appears: reads of register 160 for the serial link, ctl.transfers for
    // the I2C page.
    log().clear();
    ctl.transfers.clear();
    const int32_t blocks = Memory_manager_state().live_blocks;
    EXPECT_EQ(call_slot<int32_t>(o, kSet_long_parameter, c.code, int32_t{0}), 1);
    EXPECT_EQ(Memory_manager_state().live_blocks, blocks) << "the scratch buffer is freed";
    EXPECT_EQ(Reads(160) >= 100, c.over_link) << "a byte each over the link";
    EXPECT_EQ(ctl.transfers.empty(), c.over_link);
  }
}

// ---- Parameters ---------------------------------------------------------------------------------

TEST_F(ThinControllerTest, GeometryWordsAndChipValuesAreStoredWithoutChecks) {
  for (int32_t type : {19, 20}) {
    SCOPED_TRACE(type);
    Open(type);
    for (int32_t code : {53, 54, 55, 56, 57, 58, 59, 60, 61, 87}) {
      // Each code gets its own negative value, which no range check would let through. Parameter
      // 57 receives -64 and 58 receives -65, and the checks after the loop find these in the
      // chip's size even though further codes were set in between.
      EXPECT_EQ(call_slot<int32_t>(o, kSet_long_parameter, code, -7 - code), 1) << code;
      int32_t v = 0;
      EXPECT_EQ(call_slot<int32_t>(o, kGet_long_parameter, code, &v), 1);
      EXPECT_EQ(v, -7 - code) << code;
    }
    EXPECT_EQ(o->sensor_columns, -64) << "57 is the chip's columns";
    EXPECT_EQ(o->sensor_rows, -65) << "58 its rows";
    for (int32_t code = 62; code <= 65; ++code) {
      EXPECT_EQ(call_slot<int32_t>(o, kSet_double_parameter, code, code * 0.5), 1);
      double d = 0;
      EXPECT_EQ(call_slot<int32_t>(o, kGet_double_parameter, code, &d), 1);
      EXPECT_DOUBLE_EQ(d, code * 0.5);
    }
    int32_t v = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kGet_long_parameter, int32_t{203}, &v), 1);
    // A long parameter holds 32 bits, so the pointer is compared after the same cut; on a 64-bit
    // build its upper half is not part of the answer.
    EXPECT_EQ(v, static_cast<int32_t>(reinterpret_cast<uintptr_t>(o->port)));
    // Parameter 202 hands out the link object, which lives in the private block. The Jorrin has no
    // block and answers 0, so Block() is dereferenced for type 19 alone.
    EXPECT_EQ(call_slot<int32_t>(o, kGet_long_parameter, int32_t{202}, &v), type == 19 ? 1 : 0);
    if (type == 19) {
      EXPECT_EQ(v, static_cast<int32_t>(reinterpret_cast<uintptr_t>(Block()->comm)));
    }
    EXPECT_EQ(call_slot<int32_t>(o, kSet_long_parameter, int32_t{100}, int32_t{1}), 0) << "not handled here";
    EXPECT_EQ(call_slot<int32_t>(o, kDestroy), 1);
    o = nullptr;
  }
}

TEST_F(ThinControllerTest, TheEmptyControllerDescribesItsParameters) {
  Open(19);
  o->sensor_columns = 640;
  // The values differ from one another and mostly from the defaults, so the current column of the
  // table shows which field each parameter reports: 3 for 60, 4 for 61, 7 for 98, 2 for 97 and 1
  // for 87. The 640 columns set above appear as the maximum of 60, 61 and 98 and as the default of
  // 98.
  o->param60 = 3, o->param61 = 4, o->param98 = 7, o->cleanscans = 2, o->custom_geometry = 1;
  const struct {
    int32_t code, count, type;
    double minimum, maximum, def, current;
    int32_t access;
  } cases[] = {
      {60, 1, kValueTypeLong, 1, 640, 2, 3, 2},   {98, 1, kValueTypeLong, 1, 640, 640, 7, 2},
      {61, 1, kValueTypeLong, 1, 640, 5, 4, 2},   {87, 1, kValueTypeBool, 0, 1, 0, 1, 2},
      {97, 1, kValueTypeLong, 0, 7, 1, 2, 2},     {99, Get_os_platform() == 2 ? 3 : 4, kValueTypeEnum, 0, 0, 11, 11, 2},
      {104, 1, kValueTypeAction, 0, 0, 0, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Parameter_info info{};
    ASSERT_EQ(call_slot<int32_t>(o, kGet_parameter_info, c.code, &info), 1);
    EXPECT_EQ(info.count, c.count);
    EXPECT_EQ(info.value_type, c.type);
    EXPECT_DOUBLE_EQ(info.minimum, c.minimum);
    EXPECT_DOUBLE_EQ(info.maximum, c.maximum);
    EXPECT_DOUBLE_EQ(info.default_value, c.def);
    EXPECT_DOUBLE_EQ(info.current, c.current);
    EXPECT_EQ(info.access, c.access);
  }
  const int32_t items[] = {15, 11, 20, 2};
  const int32_t count = Get_os_platform() == 2 ? 3 : 4;
  // Runs to index 4, past the longer list, so the first refused index is covered on either
  // platform. With three items the value 2 drops out and index 3 is refused.
  for (int32_t i = 0; i < 5; ++i) {
    int32_t v = -1;
    EXPECT_EQ(call_slot<int32_t>(o, kGet_enum_item, int32_t{99}, i, &v), i < count ? 1 : 0) << i;
    if (i < count) {
      EXPECT_EQ(v, items[i]);
    }
  }
}

TEST_F(ThinControllerTest, TheJorrinAnswersOneItemEach) {
  Open(20);
  Parameter_info info{};
  ASSERT_EQ(call_slot<int32_t>(o, kGet_parameter_info, int32_t{85}, &info), 1);
  EXPECT_EQ(info.count, 1);
  EXPECT_DOUBLE_EQ(info.default_value, 1);
  EXPECT_DOUBLE_EQ(info.current, 1);
  ASSERT_EQ(call_slot<int32_t>(o, kGet_parameter_info, int32_t{99}, &info), 1);
  EXPECT_EQ(info.count, 1);
  EXPECT_EQ(info.value_type, kValueTypeEnum);
  EXPECT_DOUBLE_EQ(info.default_value, 21);
  // The current value is the speed of 11 set at construction, while the default and the single
  // item listed below are 21.
  EXPECT_DOUBLE_EQ(info.current, 11);
  int32_t v = 0;
  EXPECT_EQ(call_slot<int32_t>(o, kGet_enum_item, int32_t{85}, int32_t{0}, &v), 1);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_enum_item, int32_t{99}, int32_t{0}, &v), 1);
  EXPECT_EQ(v, 21);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_enum_item, int32_t{99}, int32_t{1}, &v), 0);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_parameter_info, int32_t{60}, &info), 0);
}

// ---- Programming, start and stop ------------------------------------------------------------------

// The two size words come from the two axes, so their product is the frame
// of slots 135 x 136 with and without regions; the pad follows the parity.
TEST_F(ThinControllerTest, EmptyProgrammingSizesTheFrameFromTheRegions) {
  Open(19);
  const struct {
    std::vector<std::vector<int32_t>> regions;  // c1, r1, c2, r2
    int32_t columns, rows;
  } cases[] = {
      {{}, 0, 0},  // the whole sensor
      {{{11, 21, 50, 30}}, 40, 10},
      {{{11, 21, 50, 30}, {41, 101, 60, 104}}, 50, 14},
      {{{1, 1, 3, 5}}, 3, 5},  // odd by odd
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    // Regions accumulate in the object, so those of the case before must go first.
    call_slot<int32_t>(o, kClear_access_pattern);
    for (const auto& r : c.regions) {
      int32_t rect[4] = {r[0], r[1], r[2], r[3]};
      ASSERT_EQ(call_slot<int32_t>(o, kSet_image_access_rect, rect, int32_t{0}), 1);
    }
    const int32_t on = c.regions.empty() ? 0 : 1;
    call_slot<int32_t>(o, kSet_use_accesspattern_x, on);
    call_slot<int32_t>(o, kSet_use_accesspattern_y, on);
    // Starts with other bits set, so the comparison below shows that programming replaces the
    // status instead of adding to it.
    o->status = 0x101;
    ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
    EXPECT_EQ(o->status, static_cast<int32_t>(kObjStatusProgrammed));
    const int32_t y = call_slot<int32_t>(o, kGet_image_size_y), x = call_slot<int32_t>(o, kGet_image_size_x);
    if (!c.regions.empty()) {
      EXPECT_EQ(x, c.columns);
      EXPECT_EQ(y, c.rows);
    }
    // The fields are crossed against their names: for the 40 by 10 region image_height is 40 and
    // image_width is 10.
    EXPECT_EQ(o->image_height, x) << "the x-ordered list's columns";
    EXPECT_EQ(o->image_width, y) << "the y-ordered list's rows";
    EXPECT_EQ(o->image_height2 * o->image_width2, x * y);
    // Set when both sizes are odd, which is when the pixel count is odd: 3 by 5 gives 15 and a
    // flag of 1, while 40 by 10 gives 0.
    EXPECT_EQ(get_word(o, kWOddFrameFlag), (x & y & 1) != 0 ? 1 : 0);
  }
}

TEST_F(ThinControllerTest, TheJorrinProgramsItsWholeFixedImage) {
  Open(20);
  o->status = 0x101;
  ASSERT_EQ(call_slot<int32_t>(o, kProgram_controller), 1);
  EXPECT_EQ(o->status, static_cast<int32_t>(kObjStatusProgrammed));
  EXPECT_EQ(call_slot<int32_t>(o, kGet_image_size_x), 1024);
  EXPECT_EQ(call_slot<int32_t>(o, kGet_image_size_y), 1304);
  // Here the height holds the rows and the width the columns, the other way round from the empty
  // controller, so code that handles both types cannot read these fields alike.
  EXPECT_EQ(o->image_height, 1304);
  EXPECT_EQ(o->image_width, 1024);
  EXPECT_EQ(get_word(o, kWOddFrameFlag), 0);
  // The empty test must come first, as front() may not be called on an empty log. The check looks
  // at the first entry alone.
  EXPECT_TRUE(log().entries().empty() || log().entries().front().address >= 0x100)
      << "no controller register is written";
}

TEST_F(ThinControllerTest, StartAndStopOnlyMoveStatusBits) {
  for (int32_t type : {19, 20}) {
    SCOPED_TRACE(type);
    Open(type);
    const struct {
      int slot;
      int32_t before, after;
    } cases[] = {{kStart_controller, 0x2FAC, 0x2001}, {kStart_run, 0x0F10, 0x0011},
                 {kStop_controller, 0x2011, 0x2010}, {kStop_run, 0x01, 0x00}};
    for (const auto& c : cases) {
      o->status = c.before;
      EXPECT_EQ(call_slot<int32_t>(o, c.slot), 1);
      EXPECT_EQ(o->status, c.after) << c.slot;
    }
    for (const sim::LogEntry& e : log().entries()) EXPECT_GE(e.address, 0x100u) << "no controller register";
    // Without a data collection there are no frames: the start fails.
    void* dc = o->datacollect;
    o->datacollect = nullptr;
    // With the status at zero, a failed start that still set its running bit 0x01 would show in
    // the check below.
    o->status = 0;
    EXPECT_EQ(call_slot<int32_t>(o, kStart_controller), 0);
    EXPECT_EQ(call_slot<int32_t>(o, kStart_run), 0);
    EXPECT_EQ(o->status, 0);
    // The pointer is restored before the destroy, so the object is taken down with the data
    // collection it was built with.
    o->datacollect = dc;
    EXPECT_EQ(call_slot<int32_t>(o, kDestroy), 1);
    o = nullptr;
  }
}

}  // namespace
