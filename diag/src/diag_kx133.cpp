// The diagnostic dispatcher of the KX133-type controllers and the Nelto
// camera (parameters 180 to 185): the Nelto's DAC table, the scan-memory
// listings, the NVRAM read probe and the Nelto's NVRAM dump, the
// pre-amplifier EPLD word, the indirect parameter access shared with the
// newer heads and the chip reports; and the pre-amplifier change log.
#include <cstring>

#include "core/controller_object.h"
#include "diag/diag_counters.h"
#include "diag/diag_kx133.h"
#include "diag/diag_reports.h"
#include "kx133/kx133.h"
#include "kx133/kx133_registers.h"
#include "platform/os.h"

namespace {

using O = Controller_object;

// One code for every older controller of the process.
int32_t g_old_diag_code = 0;

int32_t& Cell(O* o, int32_t parameter) { return o->Diag_argument_cells[parameter - kDiagParamFirstCell]; }

void Scan_dump(O* o, int32_t parameter, int32_t value) {
  if (parameter == 181) {
    Dump_scan_memory_KX133(o);
  } else if (parameter == 182) {
    Dump_scan_code_block_KX133(o, value);
  } else {
    Cell(o, parameter) = value;
  }
}

int32_t Nvram_probe_location(int32_t value) {
  switch (value) {
    case 2: return 2;
    case 3: return 1001;
    case 4: return 1007;
    case 5: return 1006;
    default: return 1;
  }
}

void Nvram_dump(O* o, int32_t parameter, int32_t value) {
  if (o->controller_type == kTypeNelto && parameter == 185) {
    Cell(o, 185) = Dump_nvram_contents_NELTO(o);
    return;
  }
  if (o->controller_type != kTypeNelto && parameter == 181 && slot_installed(o, kRead_nvram)) {
    uint8_t scratch[100] = {};
    call_slot<int32_t>(o, kRead_nvram, Nvram_probe_location(value), int32_t{0}, scratch, int32_t{100});
  }
  Cell(o, parameter) = value;
}

// Cell 181 = 1 sends cell 182 as a 16-bit word to the pre-amplifier EPLD.
void Preamp_epld(O* o, int32_t parameter, int32_t value) {
  if (parameter != 185) {
    Cell(o, parameter) = value;
    return;
  }
  int32_t result = 0;
  if (Cell(o, 181) == 1) {
    auto* port = static_cast<Physical_port*>(o->port);
    const bool written = port != nullptr && Write_3wire_word(port, kPreampDevice, static_cast<uint32_t>(Cell(o, 182)) & 0xFFFFu,
                                                             16, kPreampBusArgument) != 0;
    result = written ? 0 : kDiagErrorPreampWrite;
  }
  Cell(o, 185) = result;
}

// 185 is stored, then cell 181 = -2 reports a chip (the value's low 16 bits;
// the object's chip for 0 or above 194) and -3 lists the chips of a type
// (the value when 1 to 36, else the object's own) with option cell 182.
void Chip_reports(O* o, int32_t parameter, int32_t value) {
  constexpr int32_t kChipInfo = -2, kChipList = -3, kLastChip = 194, kLastType = 36;
  Cell(o, parameter) = value;
  if (parameter != 185) return;
  if (Cell(o, 181) == kChipInfo) {
    const int32_t chip = value & 0xFFFF;
    Write_chip_info_report(static_cast<int16_t>(chip == 0 || chip > kLastChip ? o->sensor_type : chip));
  } else if (Cell(o, 181) == kChipList) {
    const int32_t type = value >= 1 && value <= kLastType ? value : o->controller_type;
    Write_chip_list_report(static_cast<int16_t>(type), static_cast<int16_t>(Cell(o, 182) & 0xFFFF));
  }
}

bool Has_cells(int32_t code) {
  return code == kDiagDacTable || code == kDiagScanDump || code == kDiagNvramDump || code == kDiagPreampEpld ||
         code == kDiagChipReports;
}

}  // namespace

int32_t Get_old_diag_code() { return g_old_diag_code; }
void Set_old_diag_code(int32_t code) { g_old_diag_code = code; }

int32_t Set_diag_parameter_KX133(O* o, int32_t parameter, int32_t value) {
  if (o == nullptr) return 1;
  if (parameter == kDiagParamCode) {
    g_old_diag_code = value;
    std::memset(o->Diag_argument_cells, 0, sizeof(o->Diag_argument_cells));
    return 1;
  }
  if (parameter < kDiagParamFirstCell || parameter > kDiagParamLastCell) return 1;
  switch (g_old_diag_code) {
    case kDiagDacTable: Set_diag_dac_table_NELTO(o, parameter, value); break;
    case kDiagScanDump: Scan_dump(o, parameter, value); break;
    case kDiagNvramDump: Nvram_dump(o, parameter, value); break;
    case kDiagPreampEpld: Preamp_epld(o, parameter, value); break;
    case kDiagChipReports: Chip_reports(o, parameter, value); break;
    case kDiagIndirectSet:
    case kDiagIndirectGet: Set_diag_param_access(o, g_old_diag_code, parameter, value); break;
    default: break;
  }
  return 1;
}

int32_t Get_diag_parameter_KX133(O* o, int32_t parameter, int32_t* value) {
  if (o == nullptr || value == nullptr) return 1;
  if (parameter == kDiagParamCode) {
    *value = g_old_diag_code;
    return 1;
  }
  if (parameter < kDiagParamFirstCell || parameter > kDiagParamLastCell) return 1;
  if (g_old_diag_code == kDiagIndirectSet || g_old_diag_code == kDiagIndirectGet)
    return Get_diag_param_access(o, g_old_diag_code, parameter, value);
  if (Has_cells(g_old_diag_code)) *value = Cell(o, parameter);
  return 1;
}

const char* Amp_mode_text(int32_t amp_mode) {
  switch (amp_mode) {
    case 1: return "LN ";
    case 2: return "HC ";
    default: return "n/a";
  }
}

const char* Horizontal_direction_text(int32_t direction) {
  switch (direction) {
    case 1: return "NML";
    case 2: return "RVS";
    case 3: return "SPT";
    default: return "n/a";
  }
}

void Log_preamp_change_KX133(uint32_t word, int32_t amp_mode, int32_t horizontal_direction) {
  uint8_t dump = 0;
  Read_flag_file("KX133_DumpPreAmp.txt", &dump);
  if (dump != 1) return;
  FILE* f = Open_app_file("@@KX133PreAmp.txt", "a+");
  if (f == nullptr) return;
  char stamp[40] = {};
  os::time_stamp(stamp, sizeof(stamp));
  std::fprintf(f, "%s: 0x%08X : AmpMode=%s HorzDir=%s\n", stamp, static_cast<unsigned>(word),
               Amp_mode_text(amp_mode), Horizontal_direction_text(horizontal_direction));
  std::fclose(f);
}
