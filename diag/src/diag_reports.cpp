// Codes 30800 to 30910: the service reports and switches behind parameters
// 181 to 185. 30800 system, script and sensor reports; 30803 message
// switches; 30804 the chip database's cleaned-up chip list; 30888 primes,
// pipelining lists and number tables. Every other code of the range takes
// its parameters and neither stores nor does anything.
#include "chipdb/wendel.h"
#include "core/controller_object.h"
#include "core/manager.h"
#include "diag/diag_heads.h"
#include "diag/diag_reports.h"

namespace {

using O = Controller_object;

constexpr int32_t kCodeSystemReports = 30800;
constexpr int32_t kCodeMessageSwitches = 30803;
constexpr int32_t kCodeChipList = 30804;
constexpr int32_t kCodeNumbers = 30888;

constexpr int32_t kLastListedChip = 194;
constexpr int32_t kCleanedUpSupportColumn = 4;
constexpr int32_t kReportWords = 4;

// Parameter 181 is cell 0 and 185 is cell 4. There is no range check here; Set_diag_reports has
// rejected other parameters.
int32_t& Cell(O* o, int32_t parameter) { return o->Diag_argument_cells[parameter - 181]; }

// Does nothing when the chip database or this entry of it is absent.
void Generate_cleaned_up_chip_list(uint32_t cameras, uint32_t options) {
  const Chip_database* db = Get_chip_database();
  if (db != nullptr && db->gen_cleaned_up_chip_db != nullptr) db->gen_cleaned_up_chip_db(cameras, options);
}

// The value is stored before anything runs. Parameter 181 acts at once for -1 and -99; the other
// actions wait for 185, so 181 and, for -40, 182 must be written before it.
void Set_system_reports(O* o, int32_t code, int32_t value) {
  Store_diag_arguments(o, code, value);
  if (code == 181) {
    if (value == -1) Write_system_config_report(o);
    else if (value == -99) Strip_script_file();
    return;
  }
  if (code != 185) return;
  const int32_t action = Cell(o, 181);
  if (action == -2 || action == -3) {
    // A value outside 1 to 194 selects the object's own chip, so 0 and 195 both do.
    const int32_t chip = value >= 1 && value <= kLastListedChip ? value : o->sensor_type;
    if (action == -2) Write_chip_info_report(static_cast<int16_t>(chip));
    else Write_chip_diagram_report(static_cast<int16_t>(chip));
  } else if (action == -40) {
    // Here 0 stands for the object's own type, and a type without a name produces no report.
    const int32_t type = value == 0 ? o->controller_type : value;
    if (Get_system_type_name(type) != nullptr)
      Write_chip_list_report(static_cast<int16_t>(type), static_cast<int16_t>(Cell(o, 182)));
  }
}

// Cell 181 picks the message, counted from 1, and 182 then switches it, so 181 must be written
// first. Numbers out of range change no switch. The block is used without a test because the
// dispatcher has checked it.
void Set_message_switch(O* o, int32_t code, int32_t value) {
  Store_diag_arguments(o, code, value);
  const int32_t n = Cell(o, 181);
  if (code == 182 && n >= 1 && n <= kDiagMessageTypes) Get_diag_block(o)->message_switch[n - 1] = value != 0 ? 1 : 0;
}

// Any write to 181 runs the fixed list; 185 runs it with the cameras from cell 184 and its own
// value as options.
void Set_chip_list(O* o, int32_t code, int32_t value) {
  Store_diag_arguments(o, code, value);
  if (code == 181) Generate_cleaned_up_chip_list(0, kCleanedUpSupportColumn);
  else if (code == 185)
    Generate_cleaned_up_chip_list(static_cast<uint32_t>(Cell(o, 184)), static_cast<uint32_t>(value));
}

// The action of parameter 185 under 30888: what cell 185 holds afterwards.
int32_t Run_numbers_action(O* o, int32_t value) {
  // Arguments are cut to 16 bits: 70000 arrives as 4464.
  auto arg = [&](int32_t parameter) { return static_cast<int16_t>(Cell(o, parameter)); };
  switch (value) {
    case -1: return Write_prime_numbers_report(arg(181));
    case -2: return Write_prime_decomposition_report(arg(181));
    case -3: return Write_pipeline_decomposition_report(arg(181), arg(182), arg(183));
    case -11: {
      const int16_t chip = arg(181) != 0 ? arg(181) : static_cast<int16_t>(o->sensor_type);
      return Write_pipeline_list_report(chip, arg(182));
    }
    // This action and the next have no result of their own, so they return the present content of
    // cell 185 and leave it unchanged.
    case -12: Write_number_tables_report(o); return Cell(o, 185);
    case -13: Write_gain_offset_tables_report(); return Cell(o, 185);
    case -99: return Get_report_argument(o);
    default: return value;
  }
}

// The value of 185 is not stored first: it is an action number, and the cell receives the action's
// result instead. A write to 182 also fills the report word selected by cell 181, from 1 to 4.
void Set_numbers(O* o, int32_t code, int32_t value) {
  if (code == 182) {
    const int32_t n = Cell(o, 181);
    if (n >= 1 && n <= kReportWords) Get_diag_block(o)->report_words[n - 1] = value;
  }
  if (code == 185) Cell(o, 185) = Run_numbers_action(o, value);
  else Store_diag_arguments(o, code, value);
}

}  // namespace

// Acts on the diagnostic code held in the block. It returns 1 even for a missing block or a
// parameter out of range, so the result tells nothing about success.
int32_t Set_diag_reports(O* o, int32_t code, int32_t value) {
  Diag_block* d = Get_diag_block(o);
  if (d == nullptr || code < 181 || code > 185) return 1;
  switch (d->code) {
    case kCodeSystemReports: Set_system_reports(o, code, value); break;
    case kCodeMessageSwitches: Set_message_switch(o, code, value); break;
    case kCodeChipList: Set_chip_list(o, code, value); break;
    case kCodeNumbers: Set_numbers(o, code, value); break;
    default: break;
  }
  return 1;
}

int32_t Get_diag_reports(O* o, int32_t code, int32_t* value) {
  if (Get_diag_block(o) == nullptr || code < 181 || code > 185) return 1;
  return Get_diag_arguments(o, code, value);
}

// Reads cell 181 without testing the object. Action -99 of code 30888 uses it to copy cell 181 to
// cell 185.
int32_t Get_report_argument(O* o) { return Cell(o, 181); }
