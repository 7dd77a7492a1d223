// The object's readout regions in the axes of the scan generators.
#include "scan/region_axes.h"

#include <cstring>

#include "core/memory.h"

using O = Controller_object;

namespace {
// One axis of a copied node: the region's range when the axis's switch is
// on, else the whole axis unbinned.
void Set_axis(bool on, int32_t start, int32_t end, int32_t group, int32_t whole, int32_t* s, int32_t* e, int32_t* g) {
  *s = on ? start : 1;
  *e = on ? end : whole;
  *g = on ? group : 1;
}
}  // namespace

// One switch is enough; Transposed_regions then widens the other axis to the whole sensor.
bool Scan_regions_in_use(const O* o) {
  return o->regions_by_y != nullptr && (o->use_accesspattern_x != 0 || o->use_accesspattern_y != 0);
}

// Walks the y order and links the copies in x order, with the axes swapped: a region with rows
// 101..200 becomes x 101..200 if use_accesspattern_x is on, else 1..sensor_rows. The caller owns
// the list. Null means either no regions in use or a failed allocation.
Access_rect_node* Transposed_regions(const O* o) {
  if (!Scan_regions_in_use(o)) return nullptr;
  Access_rect_node* first = nullptr;
  Access_rect_node* last = nullptr;
  for (auto* r = static_cast<const Access_rect_node*>(o->regions_by_y); r != nullptr; r = r->y_next) {
    auto* n = static_cast<Access_rect_node*>(Alloc_memory(sizeof(Access_rect_node)));
    if (n == nullptr) {
      Free_transposed_regions(first);
      return nullptr;
    }
    // Zeroed links end the list properly, which Free_transposed_regions relies on even for a
    // half-built list.
    std::memset(n, 0, sizeof *n);
    Set_axis(o->use_accesspattern_x != 0, r->y_start, r->y_end, r->group_y, o->sensor_rows, &n->x_start, &n->x_end,
             &n->group_x);
    Set_axis(o->use_accesspattern_y != 0, r->x_start, r->x_end, r->group_x, o->sensor_columns, &n->y_start,
             &n->y_end, &n->group_y);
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

void Free_transposed_regions(Access_rect_node* first) {
  while (first != nullptr) {
    Access_rect_node* next = first->x_next;
    Free_memory(first);
    first = next;
  }
}

// Tells the two null results apart: ok_ is false only if regions are in use but could not be
// copied.
Scan_regions_scope::Scan_regions_scope(O* o)
    : o_(o), saved_(o->regions_by_x), copy_(Transposed_regions(o)), ok_(copy_ != nullptr || !Scan_regions_in_use(o)) {
  o_->regions_by_x = copy_;
}

Scan_regions_scope::~Scan_regions_scope() {
  // The object gets its own list back before the copy is freed.
  o_->regions_by_x = saved_;
  Free_transposed_regions(copy_);
}
