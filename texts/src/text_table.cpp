// The string table of VantixTXT32, one row per message number, in ascending
// order. Routine-name texts (70 to 147) are what a failing routine reports as
// its own number; the categories 176 to 182 tell the kind of error; 503 to 541
// are the scan-program listing texts; 1086 to 1090 the time-unit names; the
// rows from 1200 are the display texts of enumerated parameter values.
#include "text_table.h"

#include <algorithm>
#include <iterator>

namespace vxtxt {
namespace {

// Holds two constant tables and the lookups over them. One maps a message number to its text; the
// other maps a pair of parameter and value to a message number, so an enumeration text is found in
// two steps: (99, 18) gives 1218, and 1218 gives "Data Translation(3152)". Both lookups are binary
// searches that depend on the row order, which compile-time checks enforce together with the rule
// that an enumeration row names an existing text. The tables never change at run time, so lookups
// share no mutable state and need no set-up call or lock.
constexpr TextRow kTexts[] = {
    // Fatal messages of the controller manager and its memory manager.
    {66, "Create_controllermanager: not able to create"},
    {68, "Set_access_mode: illegal access mode"},
    {69, "Set_access_mode: no controller manager"},

    // Routine names: acquisition counts.
    {76, "Set_async_sequentials_Generic"},
    {77, "Set_casync_sequentials_Generic"},
    {78, "Set_async_accumuls_Generic"},
    {79, "Set_casync_accumuls_Generic"},
    {80, "Set_sequentials_Generic"},
    {81, "Set_csequentials_Generic"},
    {82, "Set_accumuls_Generic"},
    {83, "Set_caccumuls_Generic"},
    {84, "Set_repeats_Generic"},
    {85, "Set_crepeats_Generic"},
    {86, "Set_cleanscans_Generic"},
    {87, "Set_ccleanscans_Generic"},
    {88, "Set_skips_Generic"},
    {89, "Set_cskips_Generic"},
    // Routine names: file-name setters.
    {91, "Set_darkfile_name_Generic"},
    {92, "Set_flatfield_name_Generic"},
    {93, "Set_setupfile_name_Generic"},
    {94, "Set_accessfile_name_Generic"},
    {97, "Set_skip_increment_Generic"},
    // Routine names: exposure, acquisition mode, DMA.
    {98, "Set_exposuretime_Generic"},
    {99, "Set_expoTUnit_Generic"},
    {101, "Set_acqmode_Generic"},
    {106, "Set_dma_channel1_Generic"},
    {107, "Set_dma_channel2_Generic"},
    // Routine names: device, speed, converter, shutter.
    {111, "Set_device_name_Generic"},
    {112, "Get_device_name_Generic"},
    {114, "Set_shutter_type_Generic"},
    {115, "Set_controller_speed_Generic"},
    {116, "Set_controller_ad_converter_Generic"},
    {117, "Set_controller_adc_resolution_Generic"},
    // Routine names: readout regions (119 is reported for a row group size,
    // 120 for a column group size).
    {119, "Set_groupsize_y_Generic"},
    {120, "Set_groupsize_x_Generic"},
    {121, "Set_image_access_rect_Generic"},
    {122, "Get_sideeffice_rect_Generic"},
    {123, "Set_use_accesspattern_x_Generic"},
    {124, "Set_use_accesspattern_y_Generic"},
    {125, "Undo_last_accregion_Generic"},
    // Routine names: interface, sensor mode, online exposure.
    {135, "Set_interface_type_Generic"},
    {136, "Set_computer_bus_type_Generic"},
    {137, "Set_ContSetup_sensorMode_Generic"},
    {138, "Set_Exposure_Online_Generic"},
    {147, "Kinetics window size must be 1 or greater."},

    // Fatal messages: chip database binding, memory manager.
    {158, "Bind_chip_database: not able to load Wendel"},
    {159, "Xfree:WRONG MEM POINTER"},
    {160, "Xshow_freemem:can not evaluate free memory"},

    // Error categories.
    {176, "CM: Generic routine should not have been called: "},
    {177, "CM: The routine is not implemented: "},
    {178, "CM: No more free memory available: "},
    {179, "CM: Parameter out of range: "},
    {180, "CM: Illegal parameter setting:"},
    {181, "CM: Illegal file name: "},
    {182, "CM: No image pattern specified: "},

    // Readout-pattern and setter messages of the register-level controllers.
    {277, " couldn't allocate rd_ptr\n"},
    {278, "Error in programming pixel control "},
    {280, "Specified ADConverter is not installed"},
    {281, "Wrong ADC spec."},
    {282, "Wrong Sensor Mode spec."},
    {283, "Wrong Sensor type spec."},
    {284, "Wrong Shutter type spec."},
    {285, "Illegal scaling type"},
    {286, "Illegal LUT Page setting"},

    // Scan-program listing: repeat and loop lines.
    {503, "ENDREPEAT\n\n"},
    {508, "  LOOP( %5u)\n\n"},
    {509, "  LOOP( 0x%04X)\n\n"},
    {510, "%s\n"},
    {515, "REPEAT(%6ld)\n"},
    // Scan-program listing: operation mnemonics and their suffixes.
    {522, "  PxNormal"},
    {523, "  PxSkip"},
    {524, "  PxGroup"},
    {525, "  PxEndGroup"},
    {526, "  PxDummy"},
    {527, "  PxEOL"},
    {529, "  PxEOFrame"},
    {530, "  PxVFTgl"},
    {531, "  PxFlush"},
    {532, "  PxVSEOL"},
    {533, "  PxClean"},
    {534, "  PxRepTgl"},
    {535, "  PxLastPix"},
    {536, "  PxBegGroup"},
    {537, "  PxBackHorz"},
    {538, " & VRAMEn"},
    {540, " & LPMark"},
    {541, " & LPEnd"},

    // Time units 1 to 5.
    {1086, "usec"},
    {1087, "msec"},
    {1088, "sec "},
    {1089, "min "},
    {1090, "hour"},

    // Interface types (1200 + type).
    {1201, "Parallel Bus"},
    {1202, "High Speed ISA"},
    {1203, "High Speed EISA"},
    {1204, "High Speed Type B"},
    {1205, "GPIB"},
    {1207, "Serial"},
    {1209, "SCSI"},
    {1211, "High Speed PCI"},
    {1215, "Demo"},
    {1217, "ECP"},
    {1218, "Data Translation(3152)"},
    {1219, "Fibre Channel"},
    {1220, "PCI(Timer)"},
    {1221, "PIXCI-D(Epix)"},
    {1222, "USB(Serial)"},
    {1223, "IEEE1394(Firewire)"},
    {1224, "Gigabit Ethernet"},

    // Look-up-table scaling types (1300 + kind).
    {1300, "User Defined"},
    {1301, "Linear"},
    {1302, "Inverse Linear"},
    {1303, "Log"},
    {1304, "Inverse Log"},
    {1307, "Square Root"},
    {1308, "Double Binary Threshold"},
    {1309, "Single Binary Threshold"},
    {1310, "Gamma"},
    {1311, "Bit Range 0 - 64"},
    {1312, "Bit Range 0 - 128"},
    {1313, "Bit Range 0 - 256"},
    {1314, "Bit Range 2 - 512"},
    {1315, "Bit Range 4 - 1024"},
    {1316, "Bit Range 8 - 2048"},
    {1317, "Bit Range 16 - 4096"},

    // ADC speed codes (1400 + code), in the 8-character form of the rate labels.
    {1404, " 50 KHz "},
    {1406, "100 KHz "},
    {1407, "150 KHz "},
    {1408, "200 KHz "},
    {1409, "430 KHz "},
    {1410, "500 KHz "},
    {1411, "  1 MHz "},
    {1412, "  2 MHz "},
    {1413, "  5 MHz "},
    {1418, "  3 MHz "},
    {1419, " 10 MHz "},
    {1420, " 16 MHz "},
    {1421, " 20 MHz "},
    {1422, " 30 MHz "},
    {1423, " 40 MHz "},
    {1425, "  8 MHz "},
    {1426, "  4 MHz "},
    {1427, "6.67MHz "},
    {1428, "3.33MHz "},
    {1429, "13.3MHz "},
    {1430, "26.6MHz "},
    {1431, "250 KHz "},
    {1432, "125 KHz "},
    {1433, " 36 MHz "},
    // Names of the diagnostic error numbers (20000 + number; 20999 for numbers
    // without a name) and texts of the NVRAM access status codes (21000 + code).
    {20000, "NONE"},
    {20001, "MEM_ALLOC"},
    {20002, "LOCATION"},
    {20003, "NUM_BYTES"},
    {20004, "INVALID_PARAM"},
    {20005, "INVALID_VALUE"},
    {20006, "MISMATCH_SYSTEM"},
    {20007, "UNKNOWN_SYSTEM"},
    {20008, "NO_DIAG_STRUC"},
    {20009, "LSD"},
    {20010, "MISMATCH_LSD_TYPE"},
    {20012, "OVER_SHORT_RANGE"},
    {20013, "OVER_USHORT_RANGE"},
    {20014, "EMPTY_LIST"},
    {20020, "ON_FILE"},
    {20021, "ON_FILE_OPEN_W"},
    {20022, "ON_FILE_OPEN_R"},
    {20023, "ON_FILE_WRITE"},
    {20024, "ON_FILE_READ"},
    {20025, "ON_FILE_NO_DATA"},
    {20026, "ON_FILE_REG_WRITE"},
    {20040, "ON_CONTENTS"},
    {20041, "INVALID_VERSION"},
    {20042, "VERSION_NOT_SUPPORTED"},
    {20043, "ENTRY_NOT_FOUND"},
    {20044, "VALUE_COMPARISON"},
    {20100, "NVRAM"},
    {20101, "SEND_SYSID"},
    {20102, "READ_SYSID"},
    {20103, "VALUE_MISMATCH"},
    {20104, "PAGE_EMPTY"},
    {20105, "INVALID_PAGE"},
    {20106, "INVALID_REV"},
    {20107, "INVALID_MARKER"},
    {20108, "PAGE_SIZE"},
    {20109, "INVALID_HEADER"},
    {20200, "SCC"},
    {20201, "ACCESS_SCAN_RAM"},
    {20202, "SCAN_RAM_PAGE"},
    {20203, "SCC_HSIZE"},
    {20204, "SCC_VSIZE"},
    {20205, "SCC_HCODE"},
    {20206, "SCC_VCODE"},
    {20300, "DAC_TABLES"},
    {20301, "MISMATCH_NUM_OF_ENTRIES"},
    {20302, "MISMATCH_NOE_TABLE_SIZES"},
    {20303, "MISMATCH_NOE_DEFAULTS"},
    {20304, "GROUP_ENTRY_OUT_OF_ORDER"},
    {20321, "MISMATCH_NOE_GROUP_1"},
    {20322, "MISMATCH_NOE_GROUP_2"},
    {20323, "MISMATCH_NOE_GROUP_3"},
    {20324, "MISMATCH_NOE_GROUP_4"},
    {20325, "MISMATCH_NOE_GROUP_5"},
    {20326, "MISMATCH_NOI_GROUP_1"},
    {20327, "MISMATCH_NOI_GROUP_2"},
    {20328, "MISMATCH_NOI_GROUP_3"},
    {20329, "MISMATCH_NOI_GROUP_4"},
    {20330, "MISMATCH_NOI_GROUP_5"},
    {20350, "TG"},
    {20351, "TG_CALIB_TABLE_ENTRY"},
    {20352, "TG_OP_BD"},
    {20353, "TG_OP_CLBTBL_FORMAT"},
    {20999, "UNKNOWN"},
    {21011, "no port object"},
    {21105, "invalid page or no port object for a page erase"},
    {21110, "NVRAM command register not ready"},
    {21111, "NVRAM erase still busy"},
    {21112, "NVRAM write still busy"},
    {21113, "NVRAM read byte never came"},
    {21114, "NVRAM busy before a read"},
};

// Interface type 18 becomes message 1218. The text table spells its numbers out as literals, so
// moving this base means renumbering those rows as well; the check below stops the build when a
// resulting number has no row.
constexpr int32_t kInterfaceBase = 1200;
// Scaling kinds start at 0, so the base itself is a text: kind 0 is message 1300, "User Defined".
constexpr int32_t kScalingBase = 1300;
// Speed codes do not follow the rate: code 13 is 5 MHz (1413) while code 18 is 3 MHz (1418).
// Between 4 and 33, the codes 5, 14 to 17 and 24 have no row.
constexpr int32_t kSpeedBase = 1400;
// The base lies one below the first text because units count from 1. Unit 0 would compute to 1085,
// but it has no row in the map and is reported as having no text.
constexpr int32_t kTimeUnitBase = 1085;  // unit 1 (usec) is message 1086

// The sort key is the pair (parameter, value), with the parameter blocks in numeric order: 95, 99,
// 110, 155. The message numbers need no order; the last block holds the lowest ones, 1086 to 1090.
// A new row goes to its sorted place and needs its own row in the text table. Sensor types (129)
// have no rows because their names come from the chip database.
constexpr EnumRow kEnums[] = {
    {kParamSpeed, 4, kSpeedBase + 4},
    {kParamSpeed, 6, kSpeedBase + 6},
    {kParamSpeed, 7, kSpeedBase + 7},
    {kParamSpeed, 8, kSpeedBase + 8},
    {kParamSpeed, 9, kSpeedBase + 9},
    {kParamSpeed, 10, kSpeedBase + 10},
    {kParamSpeed, 11, kSpeedBase + 11},
    {kParamSpeed, 12, kSpeedBase + 12},
    {kParamSpeed, 13, kSpeedBase + 13},
    {kParamSpeed, 18, kSpeedBase + 18},
    {kParamSpeed, 19, kSpeedBase + 19},
    {kParamSpeed, 20, kSpeedBase + 20},
    {kParamSpeed, 21, kSpeedBase + 21},
    {kParamSpeed, 22, kSpeedBase + 22},
    {kParamSpeed, 23, kSpeedBase + 23},
    {kParamSpeed, 25, kSpeedBase + 25},
    {kParamSpeed, 26, kSpeedBase + 26},
    {kParamSpeed, 27, kSpeedBase + 27},
    {kParamSpeed, 28, kSpeedBase + 28},
    {kParamSpeed, 29, kSpeedBase + 29},
    {kParamSpeed, 30, kSpeedBase + 30},
    {kParamSpeed, 31, kSpeedBase + 31},
    {kParamSpeed, 32, kSpeedBase + 32},
    {kParamSpeed, 33, kSpeedBase + 33},

    {kParamInterfaceType, 1, kInterfaceBase + 1},
    {kParamInterfaceType, 2, kInterfaceBase + 2},
    {kParamInterfaceType, 3, kInterfaceBase + 3},
    {kParamInterfaceType, 4, kInterfaceBase + 4},
    {kParamInterfaceType, 5, kInterfaceBase + 5},
    {kParamInterfaceType, 7, kInterfaceBase + 7},
    {kParamInterfaceType, 9, kInterfaceBase + 9},
    {kParamInterfaceType, 11, kInterfaceBase + 11},
    {kParamInterfaceType, 15, kInterfaceBase + 15},
    {kParamInterfaceType, 17, kInterfaceBase + 17},
    {kParamInterfaceType, 18, kInterfaceBase + 18},
    {kParamInterfaceType, 19, kInterfaceBase + 19},
    {kParamInterfaceType, 20, kInterfaceBase + 20},
    {kParamInterfaceType, 21, kInterfaceBase + 21},
    {kParamInterfaceType, 22, kInterfaceBase + 22},
    {kParamInterfaceType, 23, kInterfaceBase + 23},
    {kParamInterfaceType, 24, kInterfaceBase + 24},

    {kParamScalingType, 0, kScalingBase + 0},
    {kParamScalingType, 1, kScalingBase + 1},
    {kParamScalingType, 2, kScalingBase + 2},
    {kParamScalingType, 3, kScalingBase + 3},
    {kParamScalingType, 4, kScalingBase + 4},
    {kParamScalingType, 7, kScalingBase + 7},
    {kParamScalingType, 8, kScalingBase + 8},
    {kParamScalingType, 9, kScalingBase + 9},
    {kParamScalingType, 10, kScalingBase + 10},
    {kParamScalingType, 11, kScalingBase + 11},
    {kParamScalingType, 12, kScalingBase + 12},
    {kParamScalingType, 13, kScalingBase + 13},
    {kParamScalingType, 14, kScalingBase + 14},
    {kParamScalingType, 15, kScalingBase + 15},
    {kParamScalingType, 16, kScalingBase + 16},
    {kParamScalingType, 17, kScalingBase + 17},

    {kParamTimeUnit, 1, kTimeUnitBase + 1},
    {kParamTimeUnit, 2, kTimeUnitBase + 2},
    {kParamTimeUnit, 3, kTimeUnitBase + 3},
    {kParamTimeUnit, 4, kTimeUnitBase + 4},
    {kParamTimeUnit, 5, kTimeUnitBase + 5},
};

// Evaluated at compile time, so a misplaced row stops the build instead of making the binary
// search in find_text miss texts at run time.
constexpr bool texts_ascending() {
  // Starts at 1 because each step looks back at row i - 1. The comparison is >=, so a repeated
  // number fails as well as a falling one: 66, 68 passes, 80, 80 does not.
  for (size_t i = 1; i < std::size(kTexts); ++i)
    if (kTexts[i - 1].number >= kTexts[i].number) return false;
  return true;
}
static_assert(texts_ascending(), "text rows must be unique and in ascending order");

// Checks the same order that the comparator in find_enum_text uses. The two must change together,
// or the search would run over a table sorted by another rule.
constexpr bool enums_ascending() {
  for (size_t i = 1; i < std::size(kEnums); ++i) {
    const EnumRow& a = kEnums[i - 1];
    const EnumRow& b = kEnums[i];
    // The value counts only within one parameter. From (95, 33) to (99, 1) the value falls but the
    // parameter rises, which is in order; (99, 7) followed by (99, 7) or (99, 5) is not.
    if (a.parameter > b.parameter || (a.parameter == b.parameter && a.value >= b.value)) return false;
  }
  return true;
}
static_assert(enums_ascending(), "enumeration rows must be unique and in ascending order");

// Guards the second step of an enumeration lookup: without it a row could yield a non-zero message
// number that has no text. It proves that the number exists, not that the text suits the value: a
// time-unit base of 1200 would still pass, since 1201 to 1205 all have rows.
constexpr bool enums_have_texts() {
  for (const EnumRow& e : kEnums) {
    bool found = false;
    for (const TextRow& t : kTexts) found = found || t.number == e.number;
    if (!found) return false;
  }
  return true;
}
static_assert(enums_have_texts(), "every enumeration row names an existing text");

}  // namespace

// The result points to a string literal, so the caller must not free it. No row may be numbered 0:
// find_enum_text returns 0 for "no text", and VantixTXT_GetEnumString passes that straight in here
// and expects null.
const char* find_text(int32_t number) {
  const TextRow* end = std::end(kTexts);
  // Finds the first row whose number is not below the one asked for, which is either the match or
  // the next higher row: 67 stops at row 68.
  const TextRow* it = std::lower_bound(std::begin(kTexts), end, number,
                                       [](const TextRow& row, int32_t n) { return row.number < n; });
  // The end is tested first, since a number above the last row, such as 99999, leaves no row to
  // read. The equality test then rejects gaps: 67 against row 68 gives null.
  return it != end && it->number == number ? it->text : nullptr;
}

int32_t find_enum_text(int32_t parameter, int32_t value) {
  const EnumRow* end = std::end(kEnums);
  // The probe row only carries the pair to search for; its number 0 is a filler that the
  // comparator does not read.
  const EnumRow* it = std::lower_bound(std::begin(kEnums), end, EnumRow{parameter, value, 0},
                                       [](const EnumRow& a, const EnumRow& b) {
                                         return a.parameter != b.parameter ? a.parameter < b.parameter
                                                                           : a.value < b.value;
                                       });
  // (99, 18) matches and gives 1218. (99, 6) stops at (99, 7) and fails on the value; (110, 18)
  // and every sensor type (129) stop at (155, 1) and fail on the parameter, so they give 0.
  return it != end && it->parameter == parameter && it->value == value ? it->number : 0;
}

// Hands out the table itself, not a copy. No sentinel row closes it, so a caller that walks it
// needs the count; a null count is accepted and simply not filled.
const TextRow* text_rows(size_t* count) {
  if (count != nullptr) *count = std::size(kTexts);
  return kTexts;
}

// Works like text_rows. The rows come in (parameter, value) order, so their message numbers do not
// ascend over the whole table.
const EnumRow* enum_rows(size_t* count) {
  if (count != nullptr) *count = std::size(kEnums);
  return kEnums;
}

}  // namespace vxtxt
