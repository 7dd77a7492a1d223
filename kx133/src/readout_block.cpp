// The readout parameter block of the KX133 family: the scan writer's words
// filled from the chip geometry and the family's fixed values.
//
// The fixed values and the writer's fields they go to:
//   clean-count mode (1 or 2)          loop_depth
//   Scan_kind                          the object's scan-kind byte
//   minimum length, fill op 0x70       minimum_length, fill_byte
//   split byte                         split_mode
//   first clean byte (2)               skip_mode
//   second clean byte (1)              loop_preference
//   two cleared words                  custom_skip_factor, custom_skip_ratio
//   three cleared bytes                option1, option2, option4
//   half-split byte                    option8
//   bytes 2 and 2                      x_placement, y_placement
//   byte 3                             listing_format (mnemonics)
// The odd-image flag and the clean-program length mode have no field of
// the writer; they stay in the private block. The regions reach the writer
// transposed (scan/region_axes.h).
#include "core/generic.h"
#include "kx133/kx133_program.h"
#include "scan/readout_block.h"
#include "scan/region_axes.h"

using O = Controller_object;

void Fill_readout_block_KX133(O* o) {
  Scan_readout_block* rb = Readout_block(o);
  KX133_private_block* p = KX133_private(o);
  Set_readout_geometry(o);
  rb->dual_readout = p->dual_readout != 0 ? 1 : 0;
  rb->split_mode = static_cast<uint8_t>(p->split_byte);
  rb->skip_mode = 2;
  rb->loop_preference = 1;
  rb->custom_skip_factor = 0;
  rb->custom_skip_ratio = 0;
  rb->option1 = rb->option2 = rb->option4 = 0;
  rb->option8 = p->program.half_split;
  rb->x_placement = 2;
  rb->y_placement = 2;
  rb->listing_format = 3;
  rb->group_start_option = 0;
  rb->conversion_dummies = rb->leading_conversions = rb->leading_dummies = 0;
  rb->interrupt_option = 0;
  rb->clean_line_count = p->program.clean_strips;
  rb->clean_y_length = -1;
  rb->regions_flag = Scan_regions_in_use(o) ? 1 : 0;
}
