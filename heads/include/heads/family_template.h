#pragma once
// The shared routines of the camera-head families: each runs one kind of
// work from a family's rows, so a family gives data and only the routines
// whose algorithm is its own. CSC updates, rate-register maps, the
// camera-defaults table, the DAC offsets entries, the intrapixel download
// and listings, the intrapixel time table and the scan-word mnemonics.
#include <cstdint>
#include <cstdio>

#include "heads/heads.h"

// ---- CSC updates ----------------------------------------------------------------------
// One register group of a family's CSC record: its bit in the CSC mask
// (word 0 of the record), the update name logged when it fails and its writer.
struct Csc_update {
  uint32_t bit;
  const char* name;
  int32_t (*write)(Controller_object* o);
  // The value logged with a failure (null: -1).
  int32_t (*logged_value)(Controller_object* o) = nullptr;
};
struct Csc_updates {
  const Csc_update* rows;
  int32_t count;
};
template <int N>
constexpr Csc_updates Csc_updates_of(const Csc_update (&a)[N]) {
  return {a, N};
}
// Every pending bit in table order: a bit whose writer succeeds is cleared, a
// failed one stays and is logged with its value (-1 unless the row names
// one) and its name. The result of the last
// writer that ran (1 when none was pending); 0 without a CSC record.
int32_t Run_csc_updates(Controller_object* o, Csc_updates updates);
// The same walk over another update mask of the family; with every set the
// result is 1 only when every pending writer succeeded. A row without a
// name logs nothing (its writer logs what failed).
int32_t Run_mask_updates(Controller_object* o, uint32_t* mask, Csc_updates updates, bool every);
uint32_t* Csc_mask(Controller_object* o);

// ---- Option set-ups ------------------------------------------------------------------
// The three option hooks of the installed set-up, kept in the family's CSC
// record from the row's option_hooks_word on. Each answers 4 for a code that
// is not its own.
struct Option_hooks {
  Head_info_hook is_avail;
  Head_enum_hook get_enum;
  Head_setl_hook set_lparm;
};
Option_hooks* Family_option_hooks(Controller_object* o);
// The NONE set-up: hooks that log their role and family ("IsAvail_NONE_Gulta()"
// with the code and the second argument, -1 for IsAvail) and answer 4;
// Option_mask = the row's none_option_mask.
void Install_option_NONE(Controller_object* o);
void Install_option_hooks(Controller_object* o, const Option_hooks& hooks, int32_t option_mask);
// Private words 349, 350 and 352 of a family with option hooks: the
// installed set-up's hook, 4 without one.
int32_t Option_is_avail(Controller_object* o, int32_t code, Parameter_info* info);
int32_t Option_get_enum(Controller_object* o, int32_t code, int32_t index, int32_t* value);
int32_t Option_set_long(Controller_object* o, int32_t code, int32_t value);

// ---- ADC rates of a readout port ----------------------------------------------------------
// A bit of a port's supported-rate register and the rate code it offers.
struct Rate_register_bit {
  int32_t register_bit;
  int32_t rate_code;
};
struct Rate_register_map {
  const Rate_register_bit* bits;
  int32_t count;
};
template <int N>
constexpr Rate_register_map Rate_map_of(const Rate_register_bit (&a)[N]) {
  return {a, N};
}
// The capability mask (bits of Get_adc_rate_bit) of a register word; bits the
// map does not name are ignored.
uint32_t Rate_mask_from_register(uint32_t word, Rate_register_map map);
// The last (fastest) rate of a mask, 0 for an empty mask.
int32_t Fastest_adc_rate(uint32_t mask);

// ---- Programming steps ----------------------------------------------------------------------
// The ADC-rate divider with the PBC flag (private word 62 set and byte 245
// 1), and the set point through slot 340.
int32_t Step_adc_speed_pbc(Controller_object* o);
int32_t Step_temperature_setpoint(Controller_object* o);
// Values logged with a failed step.
int32_t Log_rate_code(Controller_object* o);
int32_t Log_cleans_count(Controller_object* o);
int32_t Log_frame_count(Controller_object* o);
int32_t Log_no_value(Controller_object* o);

// ---- Sensor modes and converters ------------------------------------------------------------
// A new sensor (readout) mode with the geometry of its private words: the
// option check (status 8 and 0 when refused), nothing for the same mode,
// the mode's geometry and marks; mark_csc adds the family's CSC marks.
// Slot 171 clears the access pattern. Mode 3 without the second scheme
// (private word 332 not 2) reads private 313 rows, or 313 + 316 with
// mode3_adds_storage.
int32_t Set_sensor_mode_by_geometry(Controller_object* o, int32_t mode, void (*mark_csc)(Controller_object*),
                                    bool mode3_adds_storage);
// Slot 145 of the families with the AD converters 8 and 9.
int32_t Set_ad_converter_8_or_9(Controller_object* o, int32_t code);

// ---- Camera defaults table ------------------------------------------------------------------
// The table read at open: five signed header words h0..h4 (h2 the product,
// h3 the sensor it was made for), then h4 words.
struct Camera_defaults {
  int16_t header[5];
  const int16_t* words;
  int32_t count;
};
// The load of a family's table: its table, the words it reads, its text for
// a failed header read, and the check of the words (a failure text, or null).
// The header and the words are read through slot 398 and handed to apply. A
// failure shows its "DEFAULTS_LOAD_FAILED: ..." text and answers 0; fewer
// than min_words words fail as a header that does not verify (the words
// would be used unread).
struct Camera_defaults_rule {
  int32_t table;
  int32_t min_words;
  const char* header_read_failure;
  const char* (*apply)(Controller_object*, const Camera_defaults&);
};
int32_t Load_camera_defaults_by_rule(Controller_object* o, const Camera_defaults_rule& rule);

// ---- DAC offsets table entries ----------------------------------------------------------------
// Entries first..first + count - 1 of a group (1 to 5), or null when the
// group is not loaded or the range leaves its rows x entry size.
const uint16_t* Dac_group_entries(const Controller_object* o, int32_t group, int32_t first, int32_t count);

// ---- Intrapixel program ----------------------------------------------------------------------
// A code buffer of blocks (a word count n, then n words). Block i goes to
// intrapixel address base + i x stride. A block that leaves the buffer or its
// stride fails before anything is written; a failed write fails the download.
// The listing (null: none) gets each block.
int32_t Download_intrapixel_blocks(Controller_object* o, const uint16_t* buffer, int32_t buffer_bytes, int32_t blocks,
                                   int32_t stride, FILE* listing, int32_t base = 0);
// The family's intrapixel listing while the diagnostics' intrapixel switch
// is on (null otherwise), with the common header; each block is listed as
// the routine of its index with its address, 8 words a line. Close it with
// `Close_diag_log_file`.
FILE* Open_intrapixel_listing(Controller_object* o, const char* name);
void Write_intrapixel_block_dump(FILE* f, int32_t block, int32_t address, const uint16_t* words, int32_t n);

// ---- Intrapixel time table -----------------------------------------------------------------
// How a slot's time comes from the state-count record (counts at byte
// offsets, one state 0.0125 us) or from another slot.
enum class Slot_time : uint8_t {
  Milli,       // count x 0.001
  Vertical,    // count x vertical prescaler x 0.0125
  Horizontal,  // count x horizontal prescaler x 0.0125 (count and prescaler multiplied first)
  Micro,       // count taken as microseconds
  Same,        // the time of an earlier slot
  Later,       // the time of a later slot (filled after the others)
  Fixed,       // source taken as microseconds
  None,        // no routine: -1.0, listed as "n/a"
};
struct Time_slot {
  const char* name;  // 14 characters, for the listing
  Slot_time kind;
  int16_t source;    // byte offset of the count, or the earlier slot
};
struct Time_slots {
  const Time_slot* slots;
  int32_t count;
};
template <int N>
constexpr Time_slots Time_slots_of(const Time_slot (&a)[N]) {
  return {a, N};
}
// Fills the table of private word 94 from the record with the current
// prescalers (vertical: private word 276 + object byte 28257; horizontal: 275).
void Build_time_table(Controller_object* o, const void* state_counts, Time_slots slots);
// The same with the vertical prescaler given.
void Build_time_table(Controller_object* o, const void* state_counts, Time_slots slots, int32_t vertical_prescaler);
// The time of slot k (us).
double Intrapixel_slot_time(const Controller_object* o, int32_t k);

// ---- Scan-word mnemonics -----------------------------------------------------------------
// One mnemonic of a selector (the low byte); format has the text as its "%s".
struct Scan_mnemonic {
  uint16_t selector;
  const char* format;
  bool blank_before, blank_after;
  bool numbered;  // "%s ... (%d)": the line number + 1, which becomes the new line number
};
// One mnemonic of a flag bit.
struct Scan_flag_mnemonic {
  uint16_t flag;
  const char* format;
  bool blank_before, blank_after;
  bool repeat_next;  // the next word is the repeat count
  bool numbered;
  bool alone;        // sets blank-before and blank-after by itself
};
struct Scan_mnemonics {
  const char* dummy;               // whole word 0, or selector 0 with a lone loop flag
  const Scan_mnemonic* selectors;
  int32_t selector_count;
  const Scan_flag_mnemonic* flags;  // in order; 0x0800 and 0x0400 exclude each other
  int32_t flag_count;
};
template <int S, int F>
constexpr Scan_mnemonics Scan_mnemonics_of(const char* dummy, const Scan_mnemonic (&selectors)[S],
                                           const Scan_flag_mnemonic (&flags)[F]) {
  return {dummy, selectors, S, flags, F};
}
struct Scan_word_marks {
  bool repeat_next = false, blank_before = false, blank_after = false;
};
// Appends the mnemonics of a word to text (size bytes); an unknown selector
// appends nothing.
void Print_scan_word_by_table(const Scan_mnemonics& table, uint16_t word, char* text, int32_t size,
                              Scan_word_marks* marks, int32_t* line);
// The marks as the listing's flags (null: none): [0] blank line before, [1]
// after, [2] the next word is a count.
void Set_scan_word_flags(const Scan_word_marks& marks, int32_t flags[3]);
// Print_scan_word_by_table with the marks given as the listing's flags.
void Print_scan_word_by_table_flags(const Scan_mnemonics& table, uint16_t word, char* text, int32_t size,
                                    int32_t flags[3], int32_t* line);
// The flag mnemonics every family lists alike: vertical JMP_MARK, JMP_EXEC,
// SCAN_EXP, SYNC_EXP, V_B_CLR, EOF; horizontal JMP_MARK, JMP_EXEC, H_B_CLR
// and the numbered EOL.
extern const Scan_flag_mnemonic kScanVerticalFlags[6];
extern const Scan_flag_mnemonic kScanHorizontalFlags[4];

// ---- Scan pages ------------------------------------------------------------------------------
// The SuperROI of the object's regions, or of the whole sensor without any
// (rows x columns); null when none could be built. Free it with Free_superroi.
struct Superroi_node;
Superroi_node* Build_region_bands(Controller_object* o, int32_t* count);
// The write cursor of a page buffer: null (the counting pass) for a null buffer.
inline uint16_t** Page_cursor_of(uint16_t*& p) { return p != nullptr ? &p : nullptr; }

// ---- Shared parameter rows ------------------------------------------------------------------
// The rows several families describe alike: sensor mode 85, shutter type 86
// (the row's ext_shutter_word: one item when it is 6, else it and 6), flag
// 89, the auxiliary port 91 and its mask 355 (only with the TTL control
// option; the row's ext_aux_mask_word), the rate list of 95 and the
// converter codes 96.
namespace family_params {
bool Describe_85(Controller_object* o, int32_t code, Parameter_info* i);
bool Item_85(Controller_object* o, int32_t index, int32_t* value);
bool Describe_86(Controller_object* o, int32_t code, Parameter_info* i);
bool Item_86(Controller_object* o, int32_t index, int32_t* value);
int32_t Set_89(Controller_object* o, int32_t v);
bool Describe_91(Controller_object* o, int32_t code, Parameter_info* i);
int32_t Get_91(Controller_object* o);
// A write fails the set only when the family says so.
int32_t Set_91(Controller_object* o, int32_t v);
int32_t Set_91_checked(Controller_object* o, int32_t v);
bool Item_95(Controller_object* o, int32_t index, int32_t* value);
int32_t Set_95(Controller_object* o, int32_t v);
int32_t Set_96(Controller_object* o, int32_t v);
bool Describe_355(Controller_object* o, int32_t code, Parameter_info* i);
int32_t Get_355(Controller_object* o);
int32_t Set_355(Controller_object* o, int32_t v);
extern const int32_t kItems96[2];
}  // namespace family_params
