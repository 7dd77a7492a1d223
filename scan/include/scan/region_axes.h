#pragma once
// The object's readout regions in the axes of the scan generators.
//
// The region nodes of the core hold columns on x and rows on y (sensor
// orientation, as the host's rectangles come in). The scan-control-code
// writer and the scan-page builders walk lines along x and pixels along y,
// over the x list (regions_by_x, x_next). Before a generation the caller
// hands them a transposed copy of the regions and puts the object's own list
// back afterwards.
#include <cstdint>

#include "core/controller_object.h"
#include "core/generic.h"  // Access_rect_node

// True when the object's regions shape the readout: a region is defined and
// at least one access-pattern switch is on.
bool Scan_regions_in_use(const Controller_object* o);

// Each region with lines on x (from the node's y) and pixels on y (from its
// x), linked over x_next in the order of the object's y list. An axis whose
// access-pattern switch is off (use_accesspattern_x for rows,
// use_accesspattern_y for columns) is read whole and unbinned, as the image
// size counts it. Null when no region is in use, or when a node cannot be
// allocated (then nothing is left allocated); Scan_regions_in_use tells the
// two apart. Freed with Free_transposed_regions.
Access_rect_node* Transposed_regions(const Controller_object* o);
void Free_transposed_regions(Access_rect_node* first);

// For its lifetime the object's x list is the transposed copy (null when no
// region is in use); the object's own list comes back at the end.
class Scan_regions_scope {
 public:
  explicit Scan_regions_scope(Controller_object* o);
  ~Scan_regions_scope();
  Scan_regions_scope(const Scan_regions_scope&) = delete;
  Scan_regions_scope& operator=(const Scan_regions_scope&) = delete;
  // False when regions are in use but their copy could not be made.
  bool ok() const { return ok_; }

 private:
  Controller_object* o_;
  void* saved_;
  Access_rect_node* copy_;
  bool ok_;
};
