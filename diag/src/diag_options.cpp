// The options file "quelldiag.ini" and the life of the diagnostic block:
// every key is one row (section, key, default, kind, destination), read in
// the order of the table when a camera object is created.
#include <cstdlib>
#include <cstring>

#include "core/controller_object.h"
#include "core/memory.h"
#include "diag/diag_heads.h"
#include "diag/diag_reports.h"
#include "diag/timing_logs.h"
#include "heads/heads.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

// The kind also fixes how many bytes are written at the destination: four for Word, Bit_flag,
// Or_bit and Hex_word, one for Switch and Flag, and the whole name buffer for Text. The field
// behind a row must have that size.
enum class Kind : uint8_t {
  Version,   // ends the reading when -1
  Word,      // 32-bit value
  Switch,    // 8-bit field, the low byte of the value
  Flag,      // 8-bit field, 1 for any non-zero value
  Bit_flag,  // one bit of a word: set for non-zero, cleared for zero
  Or_bit,    // one bit of a word ORed in for non-zero, never cleared
  Log_group, // one of the five register-log keys, applied together
  Text,      // text of at most 31 characters
  Hex_word,  // text read as hexadecimal, the low 16 bits
  Block_dac, // type 33 only: the family's DAC block value
};

// The last three places are reached through Register_diag(), which takes no object, so these
// settings are not kept per camera. Their rows leave the offset at 0.
enum class Place : uint8_t {
  None,
  Block,            // offset into the Diag_block
  Private,          // byte offset into the private block
  Log_control,      // Register_log_control
  Target_register,  // Target_register
  Hw_config,        // Hw_config_flags
};

// The integer kinds take their default from def, the Text and Hex_word kinds from text_def; the
// other one is ignored.
struct Key {
  const char* section;
  const char* key;
  int32_t def;
  const char* text_def;
  Kind kind;
  Place place;
  int32_t at;    // offset within the place, or the log-group index
  int32_t bit;   // for the bit kinds
};

// VX_M takes the message number counted from 1 and steps in bytes, which relies on message_switch
// having one-byte elements: VX_M(3) is the offset of message_switch[2].
#define VX_B(field) static_cast<int32_t>(offsetof(Diag_block, field))
#define VX_M(n) static_cast<int32_t>(offsetof(Diag_block, message_switch) + (n) - 1)

constexpr const char* kDiagnostic = "Diagnostic";
constexpr const char* kLogRegs = "LogRegisterAccess";
constexpr const char* kScrivel = "Scrivel";
constexpr const char* kGscc = "GSCC Instruction";
constexpr const char* kHwConfig = "HW_Config File";
constexpr const char* kDac = "DAC Table";
constexpr const char* kDialog = "Dialog Options";
constexpr const char* kMessages = "Error Message";
constexpr const char* kNvram = "Loading From NVRAM";
constexpr const char* kAdc = "ADC Rates";

// Log-group indexes.
constexpr int kCamSys = 0, kRegRead = 1, kRegWrite = 2, kAddMarker = 3, kForcedLog = 4;

// The order of the rows matters. Version comes first, so that a file without it ends the reading
// before anything is stored. GateTiming stores its whole word, so ConfTGSys must follow to OR in
// its bit: 3 and 1 give 0xB, while the reverse order would lose the 0x8. ForcedLog must stay the
// last of the five log keys. In the private block the kPWord names count 32-bit words and are
// multiplied by 4, while the kPByte names are byte offsets already.
const Key kKeys[] = {
    {kDiagnostic, "Version", -1, nullptr, Kind::Version, Place::None, 0, 0},
    {kDiagnostic, "DefaultDiag", 0, nullptr, Kind::Word, Place::Block, VX_B(code), 0},
    {kDiagnostic, "SystemInfo", 0, nullptr, Kind::Switch, Place::Block, VX_B(system_info), 0},
    {kLogRegs, "CamSys", 0, nullptr, Kind::Log_group, Place::None, kCamSys, 0},
    {kLogRegs, "RegREAD", 0, nullptr, Kind::Log_group, Place::None, kRegRead, 0},
    {kLogRegs, "RegWRITE", 0, nullptr, Kind::Log_group, Place::None, kRegWrite, 0},
    {kLogRegs, "AddMarker", 0, nullptr, Kind::Log_group, Place::None, kAddMarker, 0},
    {kLogRegs, "ForcedLog", 0, nullptr, Kind::Log_group, Place::None, kForcedLog, 0},
    {kLogRegs, "TargetReg", -1, nullptr, Kind::Word, Place::Target_register, 0, 0},
    {kScrivel, "GSCC", 0, nullptr, Kind::Word, Place::Block, VX_B(scan_listing), 0},
    {kScrivel, "GSCCwExTime", 0, nullptr, Kind::Switch, Place::Private, kPByteGsccWithExposure, 0},
    {kScrivel, "PxExecTime", 0, nullptr, Kind::Word, Place::Block, VX_B(exec_time), 0},
    {kScrivel, "IntrPix", 0, nullptr, Kind::Word, Place::Block, VX_B(intrapixel), 0},
    {kScrivel, "CSCReg", 0, nullptr, Kind::Word, Place::Block, VX_B(register_group), 0},
    {kScrivel, "FailedInit", 0, nullptr, Kind::Word, Place::Block, VX_B(failed_init_log), 0},
    {kScrivel, "GateTiming", 0, nullptr, Kind::Word, Place::Block, VX_B(gate_timing), 0},
    {kScrivel, "ConfTGSys", 0, nullptr, Kind::Or_bit, Place::Block, VX_B(gate_timing), 0x8},
    {kScrivel, "GainCtrl", 0, nullptr, Kind::Word, Place::Block, VX_B(gain_ctrl), 0},
    {kScrivel, "GainOffset", 0, nullptr, Kind::Switch, Place::Private, kPByteGainOffset, 0},
    {kScrivel, "LoadNVRAMTime", 0, nullptr, Kind::Word, Place::Private, kPWordLoadNvramTime * 4, 0},
    {kGscc, "PBCOption", 0, nullptr, Kind::Switch, Place::Private, kPBytePbcOption, 0},
    {kGscc, "SRAMPaging", 1, nullptr, Kind::Word, Place::Private, kPWordScanPaging * 4, 0},
    {kGscc, "NoPLHShift", 0, nullptr, Kind::Switch, Place::Private, kPByteNoPlhShift, 0},
    {kGscc, "NoSCCProg", 0, nullptr, Kind::Switch, Place::Private, kPByteNoSccProg, 0},
    {kHwConfig, "ProtectRegs", 0, nullptr, Kind::Bit_flag, Place::Hw_config, 0, kHwConfigProtect},
    {kHwConfig, "SortRegList", 1, nullptr, Kind::Bit_flag, Place::Hw_config, 0, kHwConfigSort},
    {kHwConfig, "ConfAtStart", 0, nullptr, Kind::Switch, Place::Private, kPByteConfAtStart, 0},
    {kHwConfig, "Conf File Name", 0, "HWConf.txt", Kind::Text, Place::Block, VX_B(conf_file_name), 0},
    {kDac, "LdFromNVRAM", 0, nullptr, Kind::Or_bit, Place::Private, kPWordDacTimeFlags * 4, 0x2},
    {kDac, "ProgHW", 0, nullptr, Kind::Or_bit, Place::Private, kPWordDacTimeFlags * 4, 0x4},
    {kDac, "WrToNVRAM", 0, nullptr, Kind::Or_bit, Place::Private, kPWordDacTimeFlags * 4, 0x1},
    {kDac, "BlockDAC", 1, nullptr, Kind::Block_dac, Place::None, 0, 0},
    {kDac, "LoadFromSrcFile", 1, nullptr, Kind::Switch, Place::Block, VX_B(load_from_src_file), 0},
    {kDialog, "ShutterMode", 0, nullptr, Kind::Word, Place::Block, VX_B(shutter_mode), 0},
    {kDialog, "DlgKinetics", 0, nullptr, Kind::Word, Place::Block, VX_B(dlg_kinetics), 0},
    {kMessages, "LEGACY_INFO_LOAD_FAILED", 1, nullptr, Kind::Flag, Place::Block, VX_M(1), 0},
    {kMessages, "DAC_OFFSETS_WRITE", 0, nullptr, Kind::Flag, Place::Block, VX_M(2), 0},
    {kMessages, "DAC_OFFSETS_LOAD_FAILED", 1, nullptr, Kind::Flag, Place::Block, VX_M(3), 0},
    {kMessages, "CAMERA_DEFAULTS_LOAD_FAILED", 1, nullptr, Kind::Flag, Place::Block, VX_M(4), 0},
    {kMessages, "EMG_TABLE_LOAD_FAILED", 1, nullptr, Kind::Flag, Place::Block, VX_M(5), 0},
    {kMessages, "NVRAM_DFLTS_LOAD_FAILED", 1, nullptr, Kind::Flag, Place::Block, VX_M(6), 0},
    {kMessages, "VERSION_OUT_OF_RANGE", 1, nullptr, Kind::Flag, Place::Block, VX_M(7), 0},
    {kMessages, "TG_CALIB_TABLE_LOAD", 1, nullptr, Kind::Flag, Place::Block, VX_M(8), 0},
    {kMessages, "INTRAPIX_LOAD_FAILED", 1, nullptr, Kind::Flag, Place::Block, VX_M(9), 0},
    {kMessages, "NO_GPM_BD", 1, nullptr, Kind::Flag, Place::Block, VX_M(10), 0},
    {kMessages, "DO_NOT_LOAD_NVRAM", 1, nullptr, Kind::Flag, Place::Block, VX_M(11), 0},
    {kNvram, "DoNotLoad", 0, nullptr, Kind::Switch, Place::Block, VX_B(do_not_load), 0},
    {kNvram, "Cache NVRAM", 0, nullptr, Kind::Switch, Place::Private, kPByteCacheNvram, 0},
    {kNvram, "LoadFromBinFile", 0, nullptr, Kind::Switch, Place::Private, kPByteLoadFromBinFile, 0},
    {"SPR", "SPRNumber", 0, nullptr, Kind::Word, Place::Private, kPWordSprNumber * 4, 0},
    {kAdc, "UseCustomADCRates", 0, nullptr, Kind::Switch, Place::Block, VX_B(use_custom_adc_rates), 0},
    {kAdc, "NmlPrt", 0, "0x0000", Kind::Hex_word, Place::Block, VX_B(custom_adc_words), 0},
    {kAdc, "Port-1", 0, "0x0000", Kind::Hex_word, Place::Block, VX_B(custom_adc_words) + 4, 0},
    {kAdc, "Port-2", 0, "0x0000", Kind::Hex_word, Place::Block, VX_B(custom_adc_words) + 8, 0},
};
// A row added to or removed from the table needs this count changed with it.
static_assert(sizeof kKeys / sizeof kKeys[0] == 54, "the options file has 54 keys");
#undef VX_B
#undef VX_M

// The hexadecimal rate words are read from a text of at most 14 characters.
constexpr size_t kHexTextBytes = 15;

// Turns a row's place and offset into the address to write. Rows with Place::None get null, which
// is harmless because their kinds (Version, Log_group, Block_dac) do not write through the
// address; a storing kind must name a real place. The private block must exist, which the caller
// has established by finding the diagnostic block in it.
unsigned char* Address(O* o, Diag_block* d, const Key& k) {
  switch (k.place) {
    case Place::Block: return reinterpret_cast<unsigned char*>(d) + k.at;
    case Place::Private: return private_bytes(o) + k.at;
    case Place::Log_control: return reinterpret_cast<unsigned char*>(&Register_diag().register_log_control);
    case Place::Target_register: return reinterpret_cast<unsigned char*>(&Register_diag().target_register);
    case Place::Hw_config: return reinterpret_cast<unsigned char*>(&Register_diag().hw_config_flags);
    case Place::None: break;
  }
  return nullptr;
}

// Words are copied bytewise because the address is a plain byte pointer into a larger block; this
// avoids any demand on alignment or on the type of the field.
void Store_word(unsigned char* at, int32_t v) { std::memcpy(at, &v, sizeof v); }
int32_t Load_word(const unsigned char* at) {
  int32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Used when the options file gives no version. It clears the block and sets the message switches
// to the same defaults as the key table, where only message 2 is off. Options held in the private
// block are not touched here.
void Set_defaults(Diag_block* d) {
  std::memset(d, 0, sizeof *d);
  // The log filter type is carried over from the present value, because the whole structure is
  // replaced and the filter is not an option of the file.
  Register_diag() = Register_diag_switches{0, -1, kHwConfigSort, Register_diag().log_filter_type};
  for (int t = 1; t <= kDiagMessageTypes; ++t) d->message_switch[t - 1] = t == 2 ? 0 : 1;
}

}  // namespace

// Returns 1 after all keys have been handled, and 0 when the object has no diagnostic block or the
// version is -1. On 0 nothing has been stored, so the caller has to fill in the defaults itself.
// The block must already be attached to the private block, because it is looked up there.
int32_t Read_diag_options_file(O* o) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return 0;
  // Collects the raw log keys until the last of them has been read; they are unsigned, so a
  // negative entry becomes a large number and fails the range checks below.
  uint32_t group[5] = {};
  for (const Key& k : kKeys) {
    if (k.kind == Kind::Text || k.kind == Kind::Hex_word) {
      char text[kDiagConfNameBytes] = {};
      const size_t size = k.kind == Kind::Text ? sizeof text : kHexTextBytes;
      os::ini_get_string(k.section, k.key, k.text_def, text, size, kDiagOptionsFile);
      unsigned char* at = Address(o, d, k);
      if (k.kind == Kind::Text) {
        // The full buffer is copied, terminator included, so the destination must hold
        // kDiagConfNameBytes bytes.
        std::memcpy(at, text, sizeof text);
      } else {
        // Base 16 accepts the text with or without the 0x prefix, and text that does not start
        // with a hexadecimal number gives 0. Bits above the low 16 are dropped: "0x12345" is
        // stored as 0x2345.
        const uint32_t v = static_cast<uint32_t>(std::strtoul(text, nullptr, 16)) & 0xFFFFu;
        Store_word(at, static_cast<int32_t>(v));
      }
      continue;
    }
    const uint32_t raw = os::ini_get_int(k.section, k.key, k.def, kDiagOptionsFile);
    const int32_t v = static_cast<int32_t>(raw);
    unsigned char* at = Address(o, d, k);
    switch (k.kind) {
      case Kind::Version:
        // The key's default is also -1, so a missing file or a missing Version key ends the
        // reading just like an explicit -1.
        if (v == -1) return 0;
        break;
      case Kind::Word: Store_word(at, v); break;
      // Only the low byte counts here, so 256 is stored as 0 and reads as off, whereas a Flag key
      // turns the same 256 into 1.
      case Kind::Switch: *at = static_cast<uint8_t>(raw & 0xFF); break;
      case Kind::Flag: *at = v != 0 ? 1 : 0; break;
      // The other bits of the word are kept, since ProtectRegs and SortRegList share one word and
      // are stored one after the other.
      case Kind::Bit_flag: Store_word(at, v != 0 ? (Load_word(at) | k.bit) : (Load_word(at) & ~k.bit)); break;
      case Kind::Or_bit:
        if (v != 0) Store_word(at, Load_word(at) | k.bit);
        break;
      case Kind::Log_group:
        // RegWRITE takes bits 0 and 1, RegREAD bits 2 and 3, AddMarker bits 4 to 6, and ForcedLog
        // starts at bit 8; the limits of 4, 4 and 8 keep the fields from overlapping. RegWRITE 2,
        // RegREAD 1, AddMarker 3 and ForcedLog 1 give 2 + 4 + 48 + 256 = 310 (0x136). CamSys must
        // be non-zero but is not part of the word. If a check fails, the control word keeps its
        // previous value.
        group[k.at] = raw;
        // The group takes effect once its last key is read, and only as a whole.
        if (k.at == kForcedLog && group[kRegRead] < 4 && group[kRegWrite] < 4 && group[kAddMarker] < 8 &&
            group[kCamSys] != 0)
          Register_diag().register_log_control = static_cast<int32_t>(
              group[kRegWrite] | group[kRegRead] << 2 | group[kAddMarker] << 4 | group[kForcedLog] << 8);
        break;
      case Kind::Block_dac:
        // The value goes straight to the family's routine, cut to 16 bits, and is not kept in the
        // diagnostic block. Other types, or a family row without the routine, ignore the key.
        if (o->controller_type == 33) {
          const Head_family_row* row = Head_family_of(o);
          if (row != nullptr && row->set_block_dac != nullptr) row->set_block_dac(o, static_cast<uint16_t>(raw));
        }
        break;
      case Kind::Text:
      case Kind::Hex_word: break;
    }
  }
  return 1;
}

// Allocates the block, attaches it and fills it from the options file or with defaults. The result
// is 1 on every path, so a failed allocation is not reported; the other functions notice it by a
// null Get_diag_block. The private block has to exist beforehand, as without it even the log
// filter is not installed. Destroy_diag_block releases what is allocated here.
int32_t Create_diag_block(O* o) {
  Camera_private_block* p = private_block(o);
  if (p == nullptr) return 1;
  auto* d = static_cast<Diag_block*>(Alloc_memory(sizeof(Diag_block)));
  if (d != nullptr) {
    std::memset(d, 0, sizeof *d);
    // Attached before the reading, because Read_diag_options_file finds the block through the
    // private block and would otherwise return 0 at once.
    p->diag_block = d;
    if (Read_diag_options_file(o) == 0) Set_defaults(d);
    // For type 29 the two dialog options are passed on as 0 or 1, whatever non-zero number the
    // file holds. This follows the reading, so it also works with the defaults.
    if (o->controller_type == 29) {
      const Head_family_row* row = Head_family_of(o);
      if (row != nullptr && row->set_dialog_flags != nullptr)
        row->set_dialog_flags(o, d->shutter_mode != 0 ? 1 : 0, d->dlg_kinetics != 0 ? 1 : 0);
    }
    Apply_spr_option(o);
  }
  // The register-log filter of the type is installed even without a block
  // (the filter routines come with the register log).
  Register_diag().log_filter_type = o->controller_type;
  return 1;
}

// Applies the options that need action at opening, so Create_diag_block must have run; without a
// block it does nothing. Each routine of the family row is optional and tested on its own.
int32_t Run_diag_options_at_open(O* o) {
  const Diag_block* d = Get_diag_block(o);
  if (d == nullptr) return 1;
  const Head_family_row* row = Head_family_of(o);
  if (o->controller_type == 29 && row != nullptr) {
    if (row->write_tg_gpm_marker != nullptr) row->write_tg_gpm_marker(o, 0);
    // Sends the low 16 bits of the gate-timing word, including the 0x8 that ConfTGSys may have
    // added.
    if (row->write_tg_diag_word != nullptr) row->write_tg_diag_word(o, static_cast<uint16_t>(d->gate_timing));
    if (row->write_tg_flags != nullptr) row->write_tg_flags(o, 0);
    // The mask passes on the RegWRITE, RegREAD and AddMarker fields and leaves out ForcedLog,
    // which starts at bit 8: a control word of 0x136 is sent as 0x36.
    if (row->write_tg_marker_word != nullptr)
      row->write_tg_marker_word(o, static_cast<uint16_t>(Register_diag().register_log_control & 0xFF));
    constexpr int32_t kTgStateItem = 260;
    if (row->write_tg_word != nullptr) row->write_tg_word(o, kTgStateItem, 0);
  }
  // The system report depends on its switch alone and is written for every controller type.
  if (d->system_info != 0) Write_system_config_report(o);
  return 1;
}

// Undoes the opening steps and releases the block. A second call finds a null pointer and returns
// at once, so the block is not freed twice.
void Destroy_diag_block(O* o) {
  Camera_private_block* p = private_block(o);
  if (p == nullptr || p->diag_block == nullptr) return;
  const Head_family_row* row = Head_family_of(o);
  // For type 29 the diagnostic word, marker and flags go back to 0 while the object and its family
  // row can still be used.
  if (o->controller_type == 29 && row != nullptr) {
    if (row->write_tg_diag_word != nullptr) row->write_tg_diag_word(o, 0);
    if (row->write_tg_gpm_marker != nullptr) row->write_tg_gpm_marker(o, 0);
    if (row->write_tg_flags != nullptr) row->write_tg_flags(o, 0);
  }
  Close_register_log();
  Close_dac_time_log();
  Close_nvram_load_time_log();
  Free_memory(p->diag_block);
  // Cleared so that Get_diag_block returns null from here on instead of a pointer to freed memory.
  p->diag_block = nullptr;
}

// Returns null for a null object, a missing private block or a block that was not allocated, so
// callers can use this one test for all three. The pointer stays owned by the private block and is
// valid until Destroy_diag_block.
Diag_block* Get_diag_block(O* o) {
  const Camera_private_block* p = o != nullptr ? private_block(o) : nullptr;
  return p != nullptr ? static_cast<Diag_block*>(p->diag_block) : nullptr;
}
