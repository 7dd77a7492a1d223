#pragma once
// Readout regions of the generic base: the region node (Access_rect_node,
// declared with the generic base in core/generic.h and published here), the
// three region lists of the controller object, the group sizes, the
// access-pattern switches, the region union count that every image-size
// routine uses, and the readout-pattern maps built from the regions.
//
// A region node lies in three lists at once: ordered by y_start (head
// regions_by_y, links y_prev/y_next), ordered by x_start (head regions_by_x,
// links x_prev/x_next) and in insertion order (first_region is the oldest,
// last_region the newest, links older/newer). Among equal starts the newest
// node comes first. Coordinates are 1-based, inclusive, in sensor
// orientation; x_end/y_end are rounded to whole groups.
//
// A host rectangle is four signed 32-bit values: x start, y start, x end,
// y end, in host orientation.
#include <cstdint>

#include "core/controller_object.h"
#include "core/generic.h"  // Access_rect_node

// ---- Words of the readout-pattern state ------------------------------------------
// The rectangle of the last Set_image_access_rect as the caller gave it, the
// mark that the pattern maps hold the current regions, and the switch of
// slots 182/183 with the word after it (slot 184).
constexpr int kWLastAccessRect = 7400;   // 4 words: x start, y start, x end, y end
constexpr int kWPatternBuilt = 7404;     // 1 after slot 166, 0 when the regions change
constexpr int kWRegionFlag = 7405;       // slots 182/183
constexpr int kWRegionValue = 7406;      // slot 184
static_assert(kWLastAccessRect > 7268 && kWRegionValue < kWHeadWord7424,
              "region words lie in the spare block before the head word");

// Readout-update bit of a changed region list or access-pattern switch.
constexpr uint32_t kReadoutUpdateRegions = 0x4;
// Orientation bit that swaps the axes.
constexpr int32_t kOrientationSwapAxes = 0x4;

// Message numbers of the region routines.
constexpr int32_t kMsgGroupsizeY = 119;
constexpr int32_t kMsgGroupsizeX = 120;
constexpr int32_t kMsgAccessRect = 121;
constexpr int32_t kMsgSideefficeRect = 122;
constexpr int32_t kMsgAccesspatternX = 123;
constexpr int32_t kMsgAccesspatternY = 124;
constexpr int32_t kMsgUndoRegion = 125;

// Axis codes of Count_roi_union.
constexpr int32_t kAxisColumns = 1;
constexpr int32_t kAxisRows = 2;

// ---- The region union count ---------------------------------------------------------
// With use_flag 0 stores full_size in *count. Otherwise walks the list from
// head (axis 1: x_start/x_end/group_x over x_next; any other axis:
// y_start/y_end/group_y over y_next) and stores the number of binned
// columns or rows that the regions cover, each covered line counted once
// (a reversed region counts as if given in order; the group is 1 when
// ignore_grouping is set). Always 1.
int32_t Count_roi_union(int32_t use_flag, int32_t full_size, const Access_rect_node* head, int32_t* count,
                        int32_t axis, int32_t ignore_grouping);

// ---- Slot routines ------------------------------------------------------------------------
// Rectangles are host rectangles. Region n counts from 1 in insertion order,
// an index from 0. Slots 177/178 give the column/row group size of region n
// as the host sees it (0 when absent); 179/180 the host column/row count of
// the readout pattern; 167/168 fill pattern_map1/pattern_map2 for region n
// alone and return its binned column/row count; 166 fills both maps for all
// regions.
int32_t Set_groupsize_y_Generic(Controller_object* o, int32_t n);                         // 156
int32_t Get_groupsize_y_Generic(Controller_object* o);                                    // 157
int32_t Set_groupsize_x_Generic(Controller_object* o, int32_t n);                         // 158
int32_t Get_groupsize_x_Generic(Controller_object* o);                                    // 159
int32_t Add_access_rect_Generic(Controller_object* o, const int32_t* rect);               // 160
int32_t Get_newest_access_rect_Generic(Controller_object* o, int32_t* rect);              // 161
int32_t Get_access_rect_by_index_Generic(Controller_object* o, int32_t index, int32_t* rect); // 162
int32_t Set_image_access_rect_Generic(Controller_object* o, const int32_t* rect, int32_t extra); // 163
int32_t Get_sideeffice_rect_Generic(Controller_object* o, int32_t* rect);                 // 164
int32_t Rebuild_readout_pattern_Generic(Controller_object* o);                            // 166
int32_t Get_region_pixel_map_Generic(Controller_object* o, int32_t n);                    // 167
int32_t Get_region_line_map_Generic(Controller_object* o, int32_t n);                     // 168
int32_t Add_access_rect_2_Generic(Controller_object* o, const int32_t* rect);             // 169
int32_t Get_newest_access_rect_2_Generic(Controller_object* o, int32_t* rect);            // 170
int32_t Clear_access_pattern_Generic(Controller_object* o);                               // 171
int32_t Set_use_accesspattern_x_Generic(Controller_object* o, int32_t on);                // 172
int32_t Get_use_accesspattern_x_Generic(Controller_object* o);                            // 173
int32_t Set_use_accesspattern_y_Generic(Controller_object* o, int32_t on);                // 174
int32_t Get_use_accesspattern_y_Generic(Controller_object* o);                            // 175
int32_t Undo_last_accregion_Generic(Controller_object* o);                                // 176
int32_t Get_region_group_x_Generic(Controller_object* o, int32_t n);                      // 177
int32_t Get_region_group_y_Generic(Controller_object* o, int32_t n);                      // 178
int32_t Get_pattern_size_x_Generic(Controller_object* o);                                 // 179
int32_t Get_pattern_size_y_Generic(Controller_object* o);                                 // 180
int32_t* Get_region_by_insertion_Generic(Controller_object* o, int32_t n, int32_t* rect); // 181
int32_t Set_region_flag_Generic(Controller_object* o, int32_t on);                        // 182
int32_t Get_region_flag_Generic(Controller_object* o);                                    // 183
int32_t Get_region_value_Generic(Controller_object* o);                                   // 184
int32_t Get_image_size_y_Generic(Controller_object* o);                                   // 135
int32_t Get_image_size_x_Generic(Controller_object* o);                                   // 136
int32_t Set_bytes_per_pixel_Generic(Controller_object* o, int32_t bytes);                 // 217
int32_t Get_bytes_per_pixel_Generic(Controller_object* o);                                // 218

// Stores the routines above in their slots (called by Install_methods_Generic).
void Install_methods_Regions(Controller_object* o);

// ---- Orientation transforms ----------------------------------------------------------
// The effective orientation code: orientation bits 0x1 (mirror columns),
// 0x2 (mirror rows), 0x4 (swap axes), with 0x2 toggled while parameter 223
// reads non-zero.
int32_t Effective_orientation(Controller_object* o);
// Turns a host rectangle into sensor orientation (out may equal in).
void Rect_to_sensor(Controller_object* o, const int32_t* in, int32_t* out);
// The inverse: a sensor rectangle into host orientation.
void Rect_to_host(Controller_object* o, const int32_t* in, int32_t* out);

// ---- Routines reached by no slot -----------------------------------------------------
int32_t Get_orientation_bit1(const Controller_object* o);   // bit 0x1: columns mirrored
int32_t Get_orientation_bit2(const Controller_object* o);   // bit 0x2: rows mirrored
int32_t Set_orientation_bit2(Controller_object* o, int32_t on);
int32_t Get_orientation_bit4(const Controller_object* o);   // bit 0x4: axes swapped
// Set or clear bit 0x4 (or 0x1) of orientation; the word after
// data_mode_flag becomes 0 while either bit is set and 1 when both are clear.
int32_t Set_orientation_swap(Controller_object* o, int32_t on);
int32_t Set_orientation_mirror_x(Controller_object* o, int32_t on);
// Makes the region whose start equals the rectangle's start (turned into
// sensor orientation) the current region; status 8 and 0 when none does.
int32_t Select_current_region(Controller_object* o, const int32_t* rect);

// Frees every region node and clears the lists (the work of slot 171 without
// the switch and update-mask handling); used by destroy paths.
void Free_region_lists(Controller_object* o);
