// The readout parameter block of the KX133 family: the scan writer's words
// filled from the chip geometry and the family's fixed values, and the
// regions handed to the writer with its axes.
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
// the writer; they stay in the private block.
#include <cstring>

#include "core/generic.h"
#include "core/memory.h"
#include "kx133/kx133_program.h"
#include "scan/readout_block.h"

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
  const bool regions = o->regions_by_y != nullptr && (o->use_accesspattern_x != 0 || o->use_accesspattern_y != 0);
  rb->regions_flag = regions ? 1 : 0;
}

// Each region with lines on x (from the object's y) and pixels on y (from
// its x), linked over x_next in the order of the object's y list. An axis
// whose access pattern is off is read whole and unbinned, as the image size
// counts it.
Access_rect_node* Transposed_regions_KX133(O* o) {
  if (o->regions_by_y == nullptr || (o->use_accesspattern_x == 0 && o->use_accesspattern_y == 0)) return nullptr;
  Access_rect_node* first = nullptr;
  Access_rect_node* last = nullptr;
  for (auto* r = static_cast<const Access_rect_node*>(o->regions_by_y); r != nullptr; r = r->y_next) {
    auto* n = static_cast<Access_rect_node*>(Alloc_memory(sizeof(Access_rect_node)));
    if (n == nullptr) {
      Free_transposed_regions_KX133(first);
      return nullptr;
    }
    std::memset(n, 0, sizeof *n);
    if (o->use_accesspattern_x != 0) {
      n->x_start = r->y_start;
      n->x_end = r->y_end;
      n->group_x = r->group_y;
    } else {
      n->x_start = 1;
      n->x_end = o->sensor_rows;
      n->group_x = 1;
    }
    if (o->use_accesspattern_y != 0) {
      n->y_start = r->x_start;
      n->y_end = r->x_end;
      n->group_y = r->group_x;
    } else {
      n->y_start = 1;
      n->y_end = o->sensor_columns;
      n->group_y = 1;
    }
    if (last != nullptr) {
      last->x_next = n;
      n->x_prev = last;
    } else {
      first = n;
    }
    last = n;
  }
  return first;
}

void Free_transposed_regions_KX133(Access_rect_node* first) {
  while (first != nullptr) {
    Access_rect_node* next = first->x_next;
    Free_memory(first);
    first = next;
  }
}
