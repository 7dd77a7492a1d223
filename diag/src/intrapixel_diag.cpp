// Diagnostic code 60: the intrapixel source switch, the data-base tools
// (write, reload, erase, compare, read-back), the supported-ADC check against
// the data base and the version words of the program built last.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/controller_object.h"
#include "diag/diag_heads.h"
#include "diag/diag_intrapixel.h"
#include "heads/camera_private.h"
#include "heads/heads.h"
#include "heads/intrapixel_db.h"
#include "intrapixel/brisk.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

constexpr int32_t kSourceDataFile = 1;
constexpr int32_t kSourceNvram = 2;
constexpr uint32_t kIntrapixelUpdateBit = 0x4;
constexpr const char* kAdcCaption = "DIAGNOSTIC INFORMATION";

// Cell 4 belongs to parameter 185, where callers read the outcome of an action.
int32_t& Result_cell(O* o) { return o->Diag_argument_cells[4]; }

// Copies two bytes from a byte offset of the private block. The value is signed, so 0xFFFF shows
// up as -1 in a result cell.
int16_t Private_half(const O* o, int byte) {
  int16_t v = 0;
  std::memcpy(&v, static_cast<const unsigned char*>(o->private_block) + byte, 2);
  return v;
}

// The two readout ports a type compares: the amplifier codes whose rate
// masks the family reports (through its row) and their port indexes.
struct Port_pair {
  int32_t first_amplifier, second_amplifier;
  int32_t first_port, second_port;
};
// Returns true when the type has two ports to compare; on false the pair is left alone and the
// caller checks port 0 instead. The port indexes agree with Amplifier_port_index (6 gives 4, 7
// gives 5) and have to stay so, or register and data-base masks of different ports would be
// compared.
bool Port_pair_of(O* o, Port_pair* pp) {
  switch (o->controller_type) {
    case 32: *pp = {1, 3, 1, 3}; return true;  // LowNoise, HighSpeed
    case 28:
    case 35: *pp = {6, 7, 4, 5}; return true;  // LN (normal) port, EM port
    case 29: {
      int32_t port_option = 0;
      // For type 29 the answer depends on long parameter 228. If the slot is not installed, the
      // option stays 0 and the camera is treated as having one port.
      if (slot_installed(o, kGetLongParam)) call_slot<int32_t>(o, kGetLongParam, int32_t{228}, &port_option);
      if (port_option == 0) return false;
      *pp = {6, 7, 4, 5};
      return true;
    }
    default: return false;
  }
}

// A family without the routine yields 0, which then matches only an empty data-base mask.
uint32_t Port_rate_mask(O* o, int32_t amplifier) {
  const Head_family_row* row = Head_family_of(o);
  return row != nullptr && row->get_port_rate_mask != nullptr ? row->get_port_rate_mask(o, amplifier) : 0u;
}

// The ADC-speed mask of the data base or data file for an explicit system
// type and port index (types 28 to 36 and 27).
uint32_t Adc_definition(O* o, int32_t source, int32_t system, int32_t chip, int32_t port) {
  // A chip the system does not support gives 0, the same as an empty mask. For the NVRAM source,
  // system and chip matter in this check alone, since the lookup itself takes just the port.
  if (Chipdb_IsChipSupportedBy(o, system, chip) == 0) return 0;
  if (source == kSourceNvram) return Get_nvram_adc_speeds(o, port);
  return Get_dat_adc_speeds(system, chip, port);
}

// The outcome is taken from the error argument, not from the call's return value; it starts at 0,
// so an error that is not set reads as success. Reload_db works the same way.
int32_t Write_db(O* o) {
  int32_t error = 0;
  Write_intrapixel_db_to_nvram(o, &error);
  return error;
}

int32_t Reload_db(O* o) {
  int32_t error = 0;
  Load_intrapixel_db_from_nvram(o, &error);
  return error;
}

}  // namespace

// Codes 1 to 3 are their own index, 6 and 7 become 4 and 5, and any other code falls back to port
// 0.
int32_t Amplifier_port_index(int32_t amplifier) {
  switch (amplifier) {
    case 1:
    case 2:
    case 3: return amplifier;
    case 6: return 4;
    case 7: return 5;
    default: return 0;
  }
}

// Returns the ADC-speed mask from the chosen source, or 0 when there is nothing to look up. The
// listed types use the object's own type, chip and current amplifier, so the argument cells do not
// matter to them.
uint32_t Lookup_adc_definition(O* o, int32_t source) {
  if (o == nullptr || o->private_block == nullptr) return 0;
  switch (o->controller_type) {
    case 27:
    case 28:
    case 29:
    case 32:
    case 35:
      return Adc_definition(o, source, o->controller_type, o->sensor_type,
                            Amplifier_port_index(get_private_word(o, kPWordAmplifierCode)));
    default: {
      // The other types take the system from cell 181, the chip from 183 and
      // require port 0 in 184; from code 60 cell 181 holds the action, so
      // they find nothing there.
      const int32_t system = o->Diag_argument_cells[0];
      const int32_t chip = o->Diag_argument_cells[2];
      const int32_t port = o->Diag_argument_cells[3];
      // Each system is accepted with its own ports: 28 and 35 with 4 or 5, 29 with 0, 4 or 5, 32
      // with 1 or 3, and 30, 31, 33, 34 and 36 with 0. System 33 with port 1 therefore gives 0
      // without a lookup.
      const bool accepted = ((system == 28 || system == 35) && (port == 4 || port == 5)) ||
                            (system == 29 && (port == 0 || port == 4 || port == 5)) ||
                            (system == 32 && (port == 1 || port == 3)) || (system >= 30 && system <= 36 &&
                                                                             system != 32 && system != 35 &&
                                                                             port == 0);
      return accepted ? Adc_definition(o, source, system, chip, port) : 0;
    }
  }
}

// Compares the masks reported by the camera with those of the current source and writes the
// verdict to text, which must hold kSupportedAdcTextBytes bytes. It returns 0 only when both ports
// agree, else kIpxAdcMismatch.
int32_t Format_supported_adcs_both(O* o, uint32_t first_mask, uint32_t second_mask, int32_t first_port,
                                   int32_t second_port, char* text) {
  // Any setting other than NVRAM counts as the data file, including one that was not set yet.
  const int32_t source = private_block(o)->intrapixel_source == kSourceNvram ? kSourceNvram : kSourceDataFile;
  const auto db = [&](int32_t port) {
    return source == kSourceNvram ? Get_nvram_adc_speeds(o, port)
                                  : Get_dat_adc_speeds(o->controller_type, o->sensor_type, port);
  };
  const uint32_t db1 = db(first_port), db2 = db(second_port);
  const bool same1 = db1 == first_mask, same2 = db2 == second_mask;
  // Equal verdicts, both good or both bad, list the two ports; otherwise only the deviating port
  // is shown. With register masks 0xF and 0x3 against 0xF and 0x7, the text names ROP2 with
  // Reg=0x0003 and DB=0x0007.
  if (same1 == same2) {
    std::snprintf(text, kSupportedAdcTextBytes,
                  "Supported ADCs: %s\n\n  ROP1: Reg=0x%04X, DB=0x%04X\n  ROP2: Reg=0x%04X, DB=0x%04X",
                  same1 ? "Matched" : "Mismatched", first_mask, db1, second_mask, db2);
  } else if (!same1) {
    std::snprintf(text, kSupportedAdcTextBytes, "Supported ADCs: ROP1 mismatched\n\n  Reg=0x%04X, DB=0x%04X",
                  first_mask, db1);
  } else {
    std::snprintf(text, kSupportedAdcTextBytes, "Supported ADCs: ROP2 mismatched\n\n  Reg=0x%04X, DB=0x%04X",
                  second_mask, db2);
  }
  return same1 && same2 ? 0 : kIpxAdcMismatch;
}

// The counterpart for cameras with one port: the register side is the object's speed mask, and the
// data base is asked for port 0. Text size and result follow the same rules as in
// Format_supported_adcs_both.
int32_t Format_supported_adcs_one(O* o, char* text) {
  const int32_t source = private_block(o)->intrapixel_source == kSourceNvram ? kSourceNvram : kSourceDataFile;
  const uint32_t reg = static_cast<uint32_t>(o->speed_mask);
  const uint32_t db = source == kSourceNvram ? Get_nvram_adc_speeds(o, 0)
                                             : Get_dat_adc_speeds(o->controller_type, o->sensor_type, 0);
  std::snprintf(text, kSupportedAdcTextBytes, "Supported ADCs: %s\n\n  Reg=0x%04X, DB=0x%04X",
                reg == db ? "Matched" : "Mismatched", reg, db);
  return reg == db ? 0 : kIpxAdcMismatch;
}

// Shows the verdict in a message box and also returns it, so that action -101 can leave it in the
// result cell.
int32_t Show_supported_adcs(O* o) {
  char text[kSupportedAdcTextBytes] = {};
  Port_pair pp{};
  const int32_t result = Port_pair_of(o, &pp)
                             ? Format_supported_adcs_both(o, Port_rate_mask(o, pp.first_amplifier),
                                                          Port_rate_mask(o, pp.second_amplifier), pp.first_port,
                                                          pp.second_port, text)
                             : Format_supported_adcs_one(o, text);
  os::message_box(text, kAdcCaption, os::kMbOk);
  return result;
}

// The value is ignored: any write to parameter 185 clears the result.
int32_t Reset_intrapixel_result(O* o, int32_t) {
  Result_cell(o) = 0;
  return 0;
}

// Parameter 181 starts an action, 182 selects the source, 184 writes the read-back and 185 clears
// the result. The return value is 1 in every case, so callers learn the outcome from cell 185.
int32_t Set_diag_intrapixel(O* o, int32_t code, int32_t value) {
  if (Get_diag_block(o) == nullptr) return 1;
  Camera_private_block* p = private_block(o);
  switch (code) {
    case 181: {
      // Stored before the action runs, because Lookup_adc_definition reads the cells for some
      // types.
      Store_diag_arguments(o, code, value);
      switch (value) {
        case -103: Result_cell(o) = static_cast<int32_t>(Lookup_adc_definition(o, kSourceNvram)); break;
        case -102: Result_cell(o) = static_cast<int32_t>(Lookup_adc_definition(o, kSourceDataFile)); break;
        case -101: Result_cell(o) = Show_supported_adcs(o); break;
        // The erase action assigns no result here, so an earlier one is not replaced by this line.
        case -99: Erase_intrapixel_page(o); break;
        case -90: Result_cell(o) = Compare_intrapixel_sources(o); break;
        // These three action numbers all do the same write.
        case -1:
        case -2:
        case -11: Result_cell(o) = Write_db(o); break;
        case -4: Result_cell(o) = Reload_db(o); break;
        // The version is a pair of 16-bit halves next to each other; -5 returns the first and -6
        // the one two bytes further.
        case -5: Result_cell(o) = Private_half(o, kPByteIntrapixelVersion); break;
        case -6: Result_cell(o) = Private_half(o, kPByteIntrapixelVersion + 2); break;
        default: break;
      }
      return 1;
    }
    case 182: {
      const bool nvram = value != 0;
      Store_diag_arguments(o, code, nvram ? 1 : 0);
      // The update bits are raised only when the source really changes, so writing the same choice
      // again causes no new update. A source not yet set already counts as the data file, and
      // writing 0 then leaves it alone.
      if (nvram != (p->intrapixel_source == kSourceNvram)) {
        p->intrapixel_source = nvram ? kSourceNvram : kSourceDataFile;
        o->Hw_update_mask |= kIntrapixelUpdateBit;
        o->Readout_update_mask |= kIntrapixelUpdateBit;
      }
      return 1;
    }
    case 183: Store_diag_arguments(o, code, value); return 1;
    case 184: {
      Store_diag_arguments(o, code, value);
      // 2 selects the hexadecimal form, 3 the raw form and anything else the text form, which is
      // the one that asks for all sections.
      const int32_t form = value == 2 ? kIpxFormHex : value == 3 ? kIpxFormRaw : kIpxFormText;
      Result_cell(o) = Write_intrapixel_readback(o, form, form == kIpxFormText ? kIpxSectionsAll : 0);
      return 1;
    }
    case 185: Reset_intrapixel_result(o, value); return 1;
    default: return 1;
  }
}

// Parameter 182 is answered from the source now in force and not from the stored cell, which is
// refreshed on the way; value may be null there. The other parameters come from the cells.
int32_t Get_diag_intrapixel(O* o, int32_t code, int32_t* value) {
  if (Get_diag_block(o) == nullptr) return 1;
  if (code == 182) {
    o->Diag_argument_cells[1] = private_block(o)->intrapixel_source == kSourceNvram ? 1 : 0;
    if (value != nullptr) *value = o->Diag_argument_cells[1];
    return 1;
  }
  return Get_diag_arguments(o, code, value);
}

// ---- The compare ----------------------------------------------------------------------------

namespace {

// These limits count 16-bit words, not bytes, hence the factor 2 when the code size is passed on.
constexpr int32_t kCompareCodeWords = 2048;
constexpr int32_t kCompareSettingWords = 32;
constexpr int32_t kCompareStateWords = 48;

// version_position is an index into the settings words. The entry after it is written too, so it
// must stay below kCompareSettingWords - 1.
struct Compare_row {
  int32_t type;
  const char* file;
  int32_t option_parameter;  // 0: the option value is 0
  int32_t version_position;
};
// Types 31 and 36 are built from the same data file.
constexpr Compare_row kCompareRows[] = {
    {28, "dk2b.dat", 228, 9},   {29, "yarvane3b.dat", 228, 5}, {30, "gv10pb.dat", 0, 10},
    {31, "zorvb.dat", 0, 0},    {32, "gultab.dat", 219, 10},   {33, "zor1db.dat", 0, 0},
    {34, "skvlnb.dat", 0, 0},   {35, "daskuhsb.dat", 228, 12}, {36, "zorvb.dat", 0, 0},
};

const Compare_row* Compare_row_of(int32_t type) {
  for (const Compare_row& r : kCompareRows)
    if (r.type == type) return &r;
  return nullptr;
}

}  // namespace

// Reads the program stored in NVRAM, builds the same program afresh from the data file and
// compares code, settings and states in that order. The first difference decides the result, so a
// code mismatch hides any in the settings. Both sides live in local buffers, and the program in
// use is not replaced by these copies.
int32_t Compare_intrapixel_sources(O* o) {
  const Compare_row* row = Compare_row_of(o->controller_type);
  if (row == nullptr) return kIpxCompareNoDataFile;
  std::vector<uint16_t> stored(kCompareCodeWords), built(kCompareCodeWords);
  std::vector<uint16_t> stored_settings(kCompareSettingWords), built_settings(kCompareSettingWords);
  std::vector<uint16_t> stored_states(kCompareStateWords), built_states(kCompareStateWords);
  if (Get_intrapixel_code_from_nvram(o, stored.data(), kCompareCodeWords * 2, stored_settings.data(),
                                     stored_states.data()) == 0)
    return kIpxCompareNoStoredProgram;

  // Stays 0 when the type has no option parameter or the slot is missing, and the program is then
  // built for option 0.
  int32_t option = 0;
  if (row->option_parameter != 0 && slot_installed(o, kGetLongParam))
    call_slot<int32_t>(o, kGetLongParam, row->option_parameter, &option);
  // Both entries are set before the build because the builder receives this array; the first is
  // read back below as the major version.
  built_settings[static_cast<size_t>(row->version_position)] = 0xFFFF;
  built_settings[static_cast<size_t>(row->version_position) + 1] = 0;
  if (ZyCM_Define_Intrapixel_Pattern(built.data(), nullptr, o->sensor_type, o->controller_speed, option,
                                     built_settings.data(), built_states.data(), 0, 0, row->file) == 0)
    return kIpxCompareBuildFailed;

  // The sizes come from the routines' own counts: walk them only inside the
  // buffers.
  const int32_t routines = Get_intrapixel_mode(o);
  // Returns the size of a program in bytes, or -1 when its counts lead outside the buffer. A
  // routine is one count word followed by that many words: counts of 3 and 5 move the position
  // from 0 to 4 to 10, giving 20 bytes.
  const auto size_of = [&](const std::vector<uint16_t>& code) -> int32_t {
    int64_t words = 0;
    for (int32_t i = 0; i < routines; ++i) {
      // Checked before each count is read, since a bad count may have moved the position past the
      // end.
      if (words >= kCompareCodeWords) return -1;
      words += code[static_cast<size_t>(words)] + 1;
    }
    // The last routine has no following check in the loop, so its end is tested here.
    return words > kCompareCodeWords ? -1 : static_cast<int32_t>(2 * words);
  };
  const int32_t a = size_of(stored), b = size_of(built);
  // A program that cannot be measured is reported as different code. Equal sizes also ensure that
  // the loop below compares whole programs.
  if (a < 0 || b < 0 || a != b) return kIpxCompareCodeDiffers;
  // The size is in bytes, so half of it is the number of words. With no routines it is 0 and the
  // code counts as equal.
  for (int32_t i = 0; i < a / 2; ++i)
    if (stored[static_cast<size_t>(i)] != built[static_cast<size_t>(i)]) return kIpxCompareCodeDiffers;

  int32_t states = 0, settings = 0;
  const int16_t major = static_cast<int16_t>(built_settings[static_cast<size_t>(row->version_position)]);
  // The layout tells how many settings and states this version uses. If none is available, equal
  // code is enough for the result to be the same.
  if (Get_intrapixel_layout(o, major, &states, nullptr, &settings, nullptr, nullptr) == 0)
    return kIpxCompareSame;
  // The counts come from outside this function, so they are cut to the buffers before they serve
  // as loop limits.
  if (settings > kCompareSettingWords) settings = kCompareSettingWords;
  if (states > kCompareStateWords) states = kCompareStateWords;
  for (int32_t i = 0; i < settings; ++i)
    if (static_cast<int16_t>(stored_settings[static_cast<size_t>(i)]) !=
        static_cast<int16_t>(built_settings[static_cast<size_t>(i)]))
      return kIpxCompareSettingsDiffer;
  for (int32_t i = 0; i < states; ++i)
    if (stored_states[static_cast<size_t>(i)] != built_states[static_cast<size_t>(i)]) return kIpxCompareStatesDiffer;
  return kIpxCompareSame;
}
