// The Tessmar scan programs: the region analysis (four mirrored quarters,
// one centred region, or a single port), the readout program for the upper
// left quarter or for one port's view of the sensor, the clean program at
// scan address 7680 and the load into scan memory with the port selection.
#include <cstring>

#include "controllers/register_controller.h"
#include "controllers/tessmar.h"
#include "core/memory.h"
#include "port/dorvik.h"
#include "scan/bytecode.h"
#include "scan/readout_block.h"
#include "scan/region_axes.h"
#include "scan/writer.h"

namespace {

using O = Controller_object;
namespace reg = tessmar_reg;
namespace head = tessmar_head;

constexpr int32_t kSingleTapSensor = 132;  // cannot be read through one port
constexpr int32_t kCodeSinglePort = 0, kCodeWhole = 1, kCodeCentred = 2;
constexpr uint8_t kKindReadout = 1, kKindKinetics = 9, kKindClean = 2;
constexpr int32_t kSensorModeKinetics = 3;
// The writer's option word: two loop levels.
constexpr int32_t kWriterOption = 2;
// The request's dummy time.
constexpr double kRequestTime = 0.2;

Access_rect_node* First_region(O* o) { return static_cast<Access_rect_node*>(o->regions_by_x); }

void Init_request(O* o, Scan_code_request* request, int32_t size) {
  uint64_t bits = 0;
  std::memcpy(&bits, &kRequestTime, sizeof bits);
  Init_scan_code_request(o, request, static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
  request->size = size;
  request->separate_loop_ops = 1;
}

// The writer's geometry from the object as it stands.
void Fill_readout_block(O* o) {
  Set_readout_geometry(o);
  Scan_readout_block* rb = Readout_block(o);
  rb->loop_depth = kWriterOption;
  rb->dual_readout = 0;
  rb->clean_y_length = -1;
  rb->regions_flag = Scan_regions_in_use(o) ? 1 : 0;
}

// The writer's program with the object's regions in its orientation (lines
// along the rows). 0 when it cannot be written; *length its bytes.
int16_t Write_program(O* o, Scan_code_request* request, uint8_t* buffer, int32_t size, int32_t* length) {
  const Scan_regions_scope regions(o);
  if (!regions.ok()) return 0;
  return Write_scan_control_code(o, request, length, buffer, size);
}

// A mirrored coordinate pair (first, last) about `count`; false when it
// leaves 1..limit.
bool Mirror(int32_t& first, int32_t& last, int32_t count, int32_t limit) {
  const int32_t a = count - last + 1, b = count - first + 1;
  first = a;
  last = b;
  return a >= 1 && b >= 1 && a <= limit && b <= limit;
}

}  // namespace

int32_t Analyse_readout_region_Tessmar(O* o) {
  const int32_t qw = o->sensor_columns / Tessmar_x_divisor(o), qh = o->sensor_rows / Tessmar_y_divisor(o);
  const Access_rect_node* r = First_region(o);
  if (o->use_accesspattern_y == 0 || r == nullptr) return kCodeWhole;
  const int32_t gx = r->group_x, gy = r->group_y;
  if (gx < 1 || gy < 1) return kCodeSinglePort;
  if (r->x_start == 1 && r->x_end == o->sensor_columns && r->y_start == 1 && r->y_end == o->sensor_rows &&
      r->x_next == nullptr && gx < qw && gy < qh && qw % gx == 0 && qh % gy == 0)
    return kCodeWhole;
  const int32_t half_x = qw - r->x_start + 1, half_y = qh - r->y_start + 1;
  if (half_x == r->x_end - qw && half_y == r->y_end - qh && half_x > 0 && half_y > 0 && half_x % gx == 0 &&
      half_y % gy == 0)
    return kCodeCentred;
  return kCodeSinglePort;
}

int32_t Build_readout_program_Tessmar(O* o, int32_t start_address) {
  auto* buffer = static_cast<uint8_t*>(Alloc_memory(kTessmarReadoutBufferBytes));
  if (buffer == nullptr) return 0;
  Tessmar_private_block* p = Tessmar_private(o);
  const int32_t code = Analyse_readout_region_Tessmar(o);
  const bool quarters = code != kCodeSinglePort;
  Access_rect_node* first = First_region(o);
  const int32_t rows = o->sensor_rows, columns = o->sensor_columns;
  Access_rect_node saved_region{};
  if (first != nullptr) saved_region = *first;
  int32_t result = 1;
  if (quarters) {
    o->sensor_rows = rows / Tessmar_y_divisor(o);
    o->sensor_columns = columns / Tessmar_x_divisor(o);
    if (first != nullptr) {
      first->x_end = o->sensor_columns;
      first->y_end = o->sensor_rows;
    }
  } else if (o->sensor_type == kSingleTapSensor) {
    Free_memory(buffer);
    return 0;
  } else {
    const uint32_t d = Read_register_Tessmar(o, reg::kPortConfig, 0xFF);
    if (d != 1 && first != nullptr) {
      bool inside = true;
      // As the head counts them: y about the column count, x about the row count.
      if (d == 2 || d == 4) inside = Mirror(first->y_start, first->y_end, columns, rows) && inside;
      if (d == 3 || d == 4) inside = Mirror(first->x_start, first->x_end, rows, columns) && inside;
      if (!inside) result = Fail_operation(o);
    }
  }
  const int32_t dummies[4] = {o->col_predummy, o->col_postdummy, o->row_predummy, o->row_postdummy};
  if (result != 0) {
    o->col_predummy = o->col_postdummy = o->row_predummy = o->row_postdummy = 0;
    Fill_readout_block(o);
    Scan_code_request request;
    Init_request(o, &request, kTessmarReadoutBufferBytes);
    Set_scan_program_kind(o, o->sensorMode == kSensorModeKinetics ? kKindKinetics : kKindReadout);
    request.two_cleans = get_word(o, kWReadoutFlagA) != 0 && p->option300 == 2 && o->acqmode != 1 &&
                                 o->acqmode != 20 && o->sensorMode != 2
                             ? 1
                             : 0;
    request.no_region_flush = p->option330;
    int32_t length = 0;
    if (Write_program(o, &request, buffer, kTessmarReadoutBufferBytes, &length) != 0 &&
        Load_scan_program_Tessmar(o, buffer, length, start_address, code) != 0) {
      if (quarters) {
        // The writer left the quarter's lines (rows) and pixels (columns).
        o->image_width *= Tessmar_y_divisor(o);
        o->image_width2 *= Tessmar_y_divisor(o);
        o->image_height *= Tessmar_x_divisor(o);
        o->image_height2 *= Tessmar_x_divisor(o);
      }
      o->Readout_update_mask &= ~kTessmarRoReadout;
    } else {
      result = Fail_operation(o);
    }
  }
  o->col_predummy = dummies[0];
  o->col_postdummy = dummies[1];
  o->row_predummy = dummies[2];
  o->row_postdummy = dummies[3];
  o->sensor_rows = rows;
  o->sensor_columns = columns;
  if (first != nullptr) {
    first->x_start = saved_region.x_start;
    first->x_end = saved_region.x_end;
    first->y_start = saved_region.y_start;
    first->y_end = saved_region.y_end;
  }
  Free_memory(buffer);
  return result;
}

int32_t Load_scan_program_Tessmar(O* o, const uint8_t* program, int32_t length, int32_t address, int32_t code) {
  if (program == nullptr || length <= 0 || address < 0 ||
      static_cast<uint32_t>(address) + static_cast<uint32_t>(length) > head::kScanMemoryBytes)
    return 0;
  if (!Block_write_Tessmar(o, head::kScanMemory + static_cast<uint32_t>(address), program, length)) return 0;
  Tessmar_private_block* p = Tessmar_private(o);
  p->port_mode = code == kCodeSinglePort ? 2 : 0;
  // Without the port selection and the start address the head would read
  // the new program the old way: either failing fails the load.
  return Write_register(o, reg::kPortSelect, p->port_mode == 0 ? 1 : p->port_mode == 2 ? 0 : 2) != 0 &&
                 Write_register(o, reg::kProgramAddress, address) != 0
             ? 1
             : 0;
}

int32_t Download_scan_program_Tessmar(O* o, uint8_t* program, int32_t length, const int32_t* address, int32_t code) {
  if (address == nullptr) return 0;
  return Load_scan_program_Tessmar(o, program, length, *address, code);
}

int32_t Build_clean_program_Tessmar(O* o) {
  auto* buffer = static_cast<uint8_t*>(Alloc_memory(kTessmarCleanBufferBytes));
  if (buffer == nullptr) return Fail_operation(o);
  Fill_readout_block(o);
  Set_scan_program_kind(o, kKindClean);
  Readout_block(o)->clean_line_count = o->sensor_rows / Tessmar_y_divisor(o);
  Scan_code_request request;
  Init_request(o, &request, kTessmarCleanBufferBytes);
  int32_t length = 0;
  int32_t result = 0;
  if (Write_scan_control_code(o, &request, &length, buffer, kTessmarCleanBufferBytes) != 0 &&
      Block_write_Tessmar(o, head::kScanMemory + head::kCleanProgramAddress, buffer, length)) {
    o->Hw_update_mask &= ~kTessmarHwClean;
    result = 1;
  } else {
    Fail_operation(o);
  }
  Free_memory(buffer);
  return result;
}
