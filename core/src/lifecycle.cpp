// The acquisition lifecycle of the generic base: Initialize hands the frame
// geometry to the data collection, Start/Stop run an acquisition, Read_frame
// copies the current frame into the host's buffer as it stands (the
// orientation code turns readout regions, never the pixels of a frame).
// Every call into Kelda32 is made only when the data-collection object
// itself exists.
#include <cstring>

#include "core/generic.h"
#include "core/lifecycle.h"
#include "core/regions.h"
#include "datacollect/kelda.h"
#include "port/dorvik.h"

namespace {

using O = Controller_object;

// Null until a port is attached, which is why callers test the result before each Dorvik call.
Physical_port* Port_of(O* o) { return static_cast<Physical_port*>(o->port); }
Datacollect_object* Datacollect_of(O* o) { return static_cast<Datacollect_object*>(o->datacollect); }

// Takes signed values because the object's fields are signed; the cast keeps the bit pattern, so
// -1 is passed on as 0xFFFFFFFF.
void Set_dc(Datacollect_object* d, uint32_t id, int32_t value) {
  Kelda_SetLongParam(d, id, static_cast<uint32_t>(value));
}

// Shared by Initialize_Generic and Reinitialize_interface_Generic, so both derive the mode from
// the flag in the same way.
uint32_t Datacollect_mode_of(const O* o) { return o->data_mode_flag != 0 ? kModeNewest : kModeSequential; }

constexpr int32_t kParamRunFlag34 = 34;
constexpr uint32_t kPortParamInterruptLine = 53;
constexpr uint32_t kPortParamDmaControl = 58;
constexpr uint32_t kDcParam3 = 3;

int32_t Slot_int(O* o, int slot) { return call_slot<int32_t>(o, slot); }

// Pixels of one frame as the data collection is told them.
int32_t Frame_pixels(O* o) {
  // The additions below depend on order. With height 100 and width 5, the product is 500; if all
  // three slots answer non-zero it becomes 515, and at one byte per pixel the last step makes it
  // 516.
  int32_t pixels = o->image_height * o->image_width;
  // Only the demo interface replaces a zero product with the sizes from the slots; other
  // interfaces go on with 0.
  if (pixels == 0 && o->interface_type == kInterfaceDemo)
    pixels = Slot_int(o, kGet_image_size_y) * Slot_int(o, kGet_image_size_x);
  if (Slot_int(o, 237) != 0) pixels += 1;
  if (Slot_int(o, 239) != 0) pixels += 2;
  if (Slot_int(o, 241) != 0) pixels += 12;
  // Must come after the additions, since they can make the count odd. It keeps the byte count of a
  // one-byte-per-pixel frame even.
  if ((pixels & 1) != 0 && o->bytes_per_pixel == 1) pixels += 1;
  return pixels;
}

// The frame of the data collection, locked; null when none can be handed out.
void* Lock_frame(O* o, Datacollect_object* d, int32_t* size) {
  // Marked before the lock is attempted, so a failed lock has to take the mark back. After a
  // successful lock, Read_frame_Generic clears it once the frame is unlocked.
  o->frame_marked = 1;
  void* frame = nullptr;
  Kelda_LockFrameData(d, &frame);
  if (frame == nullptr) {
    o->frame_marked = 0;
    return nullptr;
  }
  // Starts at 0, so if the query leaves it untouched Read_frame_Generic copies nothing.
  uint32_t bytes = 0;
  Kelda_GetLongParam(d, kDcPixelsPerFrame, &bytes);
  *size = static_cast<int32_t>(bytes);
  if (call_slot<int32_t>(o, kGet_sensor_type) == kPatternStepSensor) {
    // The reordered bytes are built apart from the frame, because writing them in place would
    // overwrite source pixels that later entries still need. When the step returns false the frame
    // stays as it was.
    unsigned char pattern[kPatternStepBytes];
    if (Readout_pattern_step(o, frame, *size, pattern)) std::memcpy(frame, pattern, sizeof pattern);
  }
  return frame;
}

}  // namespace

// Reorders the first kPatternStepBytes of a frame through pattern_map1, two bytes per pixel. On
// false nothing has been written to out, which must have room for kPatternStepBytes and must not
// overlap frame.
bool Readout_pattern_step(const O* o, const void* frame, int32_t size, unsigned char* out) {
  if (frame == nullptr || out == nullptr || size < kPatternStepBytes) return false;
  constexpr int32_t kPixels = kPatternStepBytes / 2;
  const auto* src = static_cast<const unsigned char*>(frame);
  for (int32_t i = 0; i < kPixels; ++i) {
    const int32_t from = o->pattern_map1[i];
    // The map gives the source for each target: entry 3 holding 7 copies bytes 14 and 15 to bytes
    // 6 and 7. An entry outside the range falls back to its own position, so no read leaves the
    // checked part of the frame.
    const int32_t at = from >= 0 && from < kPixels ? from : i;
    std::memcpy(out + 2 * i, src + 2 * at, 2);
  }
  return true;
}

char* Get_controller_name_Generic(O* o) { return o->name; }

int32_t Initialize_Generic(O* o) {
  // Any acquisition is stopped before the port and the controller are set up again.
  call_slot<int32_t>(o, kStop_acquisition);
  call_slot<int32_t>(o, kSetLongParam, kParamRunFlag34, int32_t{1});
  if (Physical_port* p = Port_of(o)) Dorvik_Initialize(p);
  call_slot<int32_t>(o, kProgram_controller);

  // Counted after the controller is programmed, so the count uses the geometry as that slot leaves
  // it.
  const int32_t pixels = Frame_pixels(o);
  call_slot<int32_t>(o, kSetLongParam, kParamRunFlag34, int32_t{1});

  Datacollect_object* d = Datacollect_of(o);
  if (d != nullptr) {
    Set_dc(d, kDcParam3, 1);
    Set_dc(d, kDcPixelsPerFrame, pixels);
    Set_dc(d, kDcParam5, 1);
    Set_dc(d, kDcBytesPerPixel, o->bytes_per_pixel);
    Set_dc(d, kDcFramesPerGroup, o->param204);
    Set_dc(d, kDcImageRows, Slot_int(o, kGet_image_size_y));
    Set_dc(d, kDcImageColumns, Slot_int(o, kGet_image_size_x));
    Set_dc(d, kDcSensorRows, Slot_int(o, 133));
    Set_dc(d, kDcSensorColumns, Slot_int(o, 134));
    // Offsets of the first region: its first row and first column (0-based).
    const auto* first = static_cast<const Access_rect_node*>(o->first_region);
    // Region starts count from 1, so a y_start of 101 gives row offset 100. Without the flag or a
    // first region both offsets are 0.
    const bool offsets = o->use_accesspattern_y != 0 && first != nullptr;
    Set_dc(d, kDcRowOffset, offsets ? first->y_start - 1 : 0);
    Set_dc(d, kDcColumnOffset, offsets ? first->x_start - 1 : 0);
    Set_dc(d, kDcMode, static_cast<int32_t>(Datacollect_mode_of(o)));
  }
  if (Physical_port* p = Port_of(o))
    Dorvik_SetLongParam(p, kPortParamInterruptLine, static_cast<uint32_t>(Slot_int(o, 122)));

  // Comes last because the parameters set above describe the frame to the library. Without a data
  // collection the result is 0, even though the port was set up.
  const int32_t result = d != nullptr ? static_cast<int32_t>(Kelda_Initialize(d)) : 0;
  o->frame_marked = 0;
  return result;
}

int32_t Start_acquisition_Generic(O* o) {
  call_slot<int32_t>(o, kClear_status_bits, static_cast<int32_t>(kObjStatusRunClearBits));
  int32_t result = call_slot<int32_t>(o, kEnable_data_path);
  // The data path is opened before the controller starts, and a failure there keeps the controller
  // from starting. With no_controller_start set, the data path's result stands as the result of
  // the whole call.
  if (result != 0 && o->no_controller_start == 0) result = call_slot<int32_t>(o, kStart_controller);
  o->status &= ~static_cast<int32_t>(kObjStatusNewFrame | kObjStatusFrame40);
  if (result != 0) o->status |= static_cast<int32_t>(kObjStatusRunning);
  return result;
}

// The controller is stopped first and its result dropped. The returned value comes from
// Kelda_Disable, or from the data path slot when there is no data collection; that slot is not
// called otherwise.
int32_t Stop_acquisition_Generic(O* o) {
  call_slot<int32_t>(o, kStop_controller);
  int32_t result;
  if (Datacollect_object* d = Datacollect_of(o)) {
    result = static_cast<int32_t>(Kelda_Disable(d));
    if (Physical_port* p = Port_of(o)) Dorvik_SetLongParam(p, kPortParamDmaControl, 0);
  } else {
    result = call_slot<int32_t>(o, kDisable_data_path);
  }
  o->status &= ~static_cast<int32_t>(kObjStatusRunning);
  return result;
}

// Returns the caller's buffer, not the locked frame, so a null buffer gives null even though a
// frame was taken and released. The buffer must have room for the size Lock_frame reports.
void* Read_frame_Generic(O* o, void* buffer) {
  Datacollect_object* d = Datacollect_of(o);
  if (d == nullptr) return nullptr;
  int32_t size = 0;
  void* frame = Lock_frame(o, d, &size);
  // Nothing was locked: nothing to copy and nothing to give back.
  if (frame == nullptr) return nullptr;
  if (buffer != nullptr && size > 0) std::memcpy(buffer, frame, static_cast<size_t>(size));
  // Every successful lock is paired with this unlock, also when nothing was copied. The copy has
  // to be finished before it.
  Kelda_UnlockFrameData(d, static_cast<uint32_t>(o->unlock_argument));
  call_slot<int32_t>(o, kClear_frame_status);
  o->frame_marked = 0;
  return buffer;
}

int32_t Destroy_Generic(O*) { return 0; }

int32_t Clear_frame_status_Generic(O* o) {
  o->status &= ~static_cast<int32_t>(kObjStatusNewFrame | kObjStatusFrame40);
  return 1;
}

// Returns 1 whatever the port and the library answer, so the generic Start_acquisition always goes
// on to the controller step.
int32_t Enable_data_path_Generic(O* o) {
  Physical_port* p = Port_of(o);
  if (o->interface_type == kInterfaceScsi && p != nullptr) Dorvik_Enable_DMA_Communication(p);
  if (Datacollect_object* d = Datacollect_of(o)) Kelda_Enable(d);
  return 1;
}

int32_t Reinitialize_interface_Generic(O* o) {
  Physical_port* p = Port_of(o);
  const int32_t result = p != nullptr ? static_cast<int32_t>(Dorvik_Initialize(p)) : 0;
  Datacollect_object* d = Datacollect_of(o);
  if (d == nullptr) return result;
  // The mode is changed while the collection is disabled, then the library is initialized and
  // enabled again. Only the port's result reaches the caller.
  Kelda_Disable(d);
  Set_dc(d, kDcMode, static_cast<int32_t>(Datacollect_mode_of(o)));
  Kelda_Initialize(d);
  Kelda_Enable(d);
  return result;
}
