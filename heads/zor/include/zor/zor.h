#pragma once
// The Zor_V camera heads: Ulmeth (type 31, head code 0x2000) and
// Oskavel-SI (type 36, head code 0x5000), one family that stores its type.
// Zor_V is a row on the Oskavel layer (oskavel/oskavel.h): what stands here
// is its own (pixel mode and gain, the command register, the fan, code 441).
#include <cstddef>
#include <cstdint>

#include "oskavel/oskavel.h"

constexpr int32_t kZorVUlmethType = 31;
constexpr int32_t kZorVUlmethHeadCode = 0x2000;
constexpr int32_t kZorVSiType = 36;
constexpr int32_t kZorVSiHeadCode = 0x5000;
constexpr int32_t kZorVTimeSlots = 38;

constexpr uint32_t kZorDac = 0x02;
constexpr uint32_t kZorVprscl = 0x04;
constexpr uint32_t kZorPixmode = 0x08;
constexpr uint32_t kZorFpaCtrl = 0x10;
constexpr uint32_t kZorCscAll = 0x1E;

constexpr uint32_t kZorRegStrobe = 1664, kZorRegDac = 1676, kZorRegCommand = 1678, kZorRegRates = 1680,
                   kZorRegVprscl = 1682;
constexpr int32_t kZorSensor155 = 155;

// The 15-word CSC record at private word 342.
struct ZorV_csc_record {
  uint32_t mask;             // 0
  int32_t pixel_mode;        // 1: 1 or 3 (parameter 220)
  int32_t gain;              // 2: 1 or 2 (parameter 512)
  uint32_t dac[8];           // 3..10
  int32_t rate_position;     // 11
  Head_info_hook is_avail;   // 12
  Head_enum_hook get_enum;   // 13
  Head_setl_hook set_lparm;  // 14
};
static_assert(sizeof(void*) != 4 || sizeof(ZorV_csc_record) == 15 * 4, "the Zor_V CSC record is 15 words");
static_assert(offsetof(ZorV_csc_record, dac) == 3 * 4 && offsetof(ZorV_csc_record, rate_position) == 11 * 4,
              "CSC words 3 and 11");

// The extension record: the mask, a byte, a double and six words, then the
// two settings of diagnostic code 441 (this implementation's place for them).
struct ZorV_ext_record {
  uint32_t board_mask;
  uint8_t spare_byte;
  double spare_double;
  int32_t spare_words[6];
  int32_t diag_flag;   // code 441, selector 1
  int32_t diag_value;  // code 441, selector 2
};

ZorV_csc_record* ZorV_csc(Controller_object* o);
ZorV_ext_record* ZorV_ext(Controller_object* o);
// The rows of types 31 and 36 (family_table.cpp takes them).
Head_family_row ZorV_family_row(int32_t type);

Controller_object* Create_controller_Zor_V(int32_t type);
void Set_defaults_Zor_V(Controller_object* o);
void Install_methods_Zor_V(Controller_object* o);
int32_t Set_interface_type_Zor_V(Controller_object* o, int32_t type, int32_t detail);
int32_t Update_csc_Zor_V(Controller_object* o);
int32_t Update_adc_offset_Zor_V(Controller_object* o);
int32_t Set_diag_option_Zor_V(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_option_Zor_V(Controller_object* o, int32_t code, int32_t* value);
// e = i x g + s over the four groups (any out may be null).
int32_t Get_gain_offset_index_Zor_V(Controller_object* o, int32_t* g1, int32_t* g2, int32_t* g3, int32_t* g4);
void Dump_gain_offsets_Zor_V(Controller_object* o, int32_t i, int32_t g, int32_t s, const int32_t e[4]);
int32_t Use_scan_loops_Zor_V(Controller_object* o, int32_t scan_kind);
double Get_intrapixel_time_Zor_V(Controller_object* o, bool horizontal, uint16_t selector);
void Print_scan_word_Zor_V(Controller_object* o, bool horizontal, uint16_t word, char* text, int32_t size,
                           int32_t flags[3], int32_t* line);
Time_slots ZorV_time_slots();
