#pragma once
// The data-collection object: 30 method slots, then the data words. Every
// field is one 32-bit word; addresses are 32-bit on the target.
#include <cstddef>
#include <cstdint>

#include "datacollect/kelda.h"
#include "platform/device.h"
#include "port/dorvik.h"

using DC = Datacollect_object;

// One piece of the frame buffer as the driver reports it.
struct Buffer_piece {
  uint32_t address;  // physical address
  uint32_t length;   // bytes
};
enum { kMaxPieces = 1024, kMaxGroups = 255, kGroupTableWords = 1024 };

// One group of frames in the ring: the entries that describe it to the card.
struct Frame_group {
  uint32_t piece_count;   // entries of this group
  uint32_t first_entry;   // ring index of its first entry
  uint32_t offset;        // offset of the group inside its first piece
  Buffer_piece* entries;  // piece_count entries (address, length)
  Frame_group* next;
};

struct Datacollect_methods {
  void (*destroy_hook)(DC*);                                                            // 0
  uint32_t (*enable)(DC*);                                                              // 1
  uint32_t (*disable)(DC*);                                                             // 2
  uint32_t (*initialize)(DC*);                                                          // 3
  uint32_t (*describe_piece)(DC*, uint32_t entry, uint32_t address, uint32_t length, uint32_t flags);  // 4
  uint32_t (*lock_frame)(DC*, void** address);                                          // 5
  uint32_t (*unlock_frame)(DC*, uint32_t frame);                                        // 6
  uint32_t (*reserved_query)(DC*);                                                      // 7
  uint32_t (*check_data)(DC*);                                                          // 8
  uint32_t (*get_current_frame)(DC*);                                                   // 9
  uint32_t (*set_write_protect)(DC*, uint32_t first, uint32_t count);                   // 10
  uint32_t (*clear_write_protect)(DC*, uint32_t first, uint32_t count);                 // 11
  void (*set_push_mode)(DC*);                                                           // 12
  void (*set_user_field_a)(DC*, uint32_t value);                                        // 13
  void (*set_user_field_b)(DC*, uint32_t value);                                        // 14
  uint32_t (*get_user_field_a)(DC*);                                                    // 15
  uint32_t (*get_user_field_b)(DC*);                                                    // 16
  uint32_t (*diagnose)(DC*);                                                            // 17
  void (*unused18)(void);                                                               // 18
  void (*unused19)(void);                                                               // 19
  uint32_t (*set_user_event)(DC*, uint32_t unused, uint32_t manual_reset, uint32_t initial_state,
                             const char* name, uint32_t code);                          // 20
  uint32_t (*set_physical_port)(DC*, Physical_port* port);                              // 21
  uint32_t (*set_long_param)(DC*, uint32_t id, uint32_t value);                         // 22
  uint32_t (*get_long_param)(DC*, uint32_t id, uint32_t* out);                          // 23
  uint32_t (*write_driver_register)(DC*, uint32_t a, uint32_t b);                       // 24
  uint32_t (*read_driver_register)(DC*, uint32_t a, uint32_t* out);                     // 25
  uint32_t (*build_frame_list)(DC*);                                                    // 26
  uint32_t (*forward_param_34)(DC*, uint32_t value);                                    // 27
  uint32_t (*forward_param_33)(DC*, uint32_t value);                                    // 28
  uint32_t (*forward_param_32)(DC*, uint32_t value);                                    // 29
};

struct Datacollect_object {
  Datacollect_methods slot;
  Frame_group* frame_list;
  uint32_t mode;
  uint32_t frames_ready;
  uint32_t status;
  uint32_t unused_a;
  os::DeviceHandle device;
  Physical_port* port;
  uint32_t buffer_address;
  uint32_t buffer_physical;
  uint32_t buffer_bytes;
  uint32_t bytes_per_pixel;
  uint32_t pixels_per_frame;
  uint32_t param5_value;
  uint32_t frames_per_group;
  uint32_t ring_frames;
  uint32_t image_rows, image_columns;    // long parameters 19, 20
  uint32_t row_offset, column_offset;   // 35, 36
  uint32_t sensor_rows, sensor_columns; // 21, 22
  uint32_t locked_frames;
  uint32_t frame_info_bytes;
  uint32_t info_included;
  uint32_t param15_value, param16_value;
  uint32_t user_event;
  uint32_t board;
  uint32_t unused_b[3];
  uint32_t current_frame;
  uint32_t os_kind;
  uint32_t user_field_a, user_field_b;
  uint32_t user_buffer_on;
  uint32_t user_buffer;
  uint32_t user_buffer_bytes;
  uint32_t register_value;
  uint32_t buffer_mapped;
  uint8_t* private_buffer;
  uint32_t demo_pattern;
  uint32_t demo_phase;
  uint32_t enabled;
  uint32_t ring_info[5];  // packed flag, frames per block, block stride, gap, packed stride
  uint32_t overrun_latch, last_group, locked_group, group_counter;
  uint32_t unused_c;
  uint32_t path_status;
  uint32_t group_table[kGroupTableWords];
  uint32_t partial_bytes;
  uint32_t transfer_bytes;
  uint32_t overrun_seen;
};

static_assert(sizeof(void*) != 4 || sizeof(Datacollect_methods) == 30 * 4, "30 method slots");
static_assert(sizeof(void*) != 4 || sizeof(Datacollect_object) == (30 + 55 + 1024 + 3) * 4,
              "Datacollect_object keeps its 32-bit word layout");
static_assert(sizeof(void*) != 4 || offsetof(Datacollect_object, group_table) == (30 + 55) * 4);

// ---- Pieces shared by the kinds -----------------------------------------------
namespace kelda {

// Installs the base routines and clears the data (mode and frames_per_group
// excepted); os_kind from the system version.
void base_initialize(DC* dc, uint32_t mode);

// The kind constructors: each runs over a base-initialised object.
void construct_demo(DC* dc);
void construct_pci_initiator(DC* dc);
void construct_pci_timer(DC* dc);
void construct_taxi(DC* dc);
void construct_ecp(DC* dc);
void construct_usb2(DC* dc);    // USB 2 (usb2_path.cpp)
void construct_gige(DC* dc);    // GigE (gige.cpp)
void construct_ieee1394(DC* dc);  // IEEE 1394 (ieee1394.cpp)

// ---- Kinds with a ring of frame slots and no piece list (TAXI ISA, ECP, USB 2,
// IEEE 1394, GigE) -------------------------------------------------------------
// The routines such a kind brings; initialize also builds its frame list.
struct Ring_routines {
  uint32_t (*enable)(DC*);
  uint32_t (*disable)(DC*);
  uint32_t (*initialize)(DC*);
  uint32_t (*lock_frame)(DC*, void** address);
  uint32_t (*unlock_frame)(DC*, uint32_t frame);
  uint32_t (*check_data)(DC*);
};
// Installs the kind's routines; no pieces (describe_piece answers 0), the
// reserved query answers 0 and the current frame is the ring position.
void install_ring_kind(DC* dc, const Ring_routines& routines);

// ---- The streaming kinds (streams.cpp) -----------------------------------------
// Bytes of one frame.
uint32_t stream_frame_bytes(const DC* dc);
// Enable: the ring starts at slot 0 with no partial frame. Disable: off.
uint32_t stream_enable(DC* dc);
uint32_t stream_disable(DC* dc);
// Unlock that hands the locked slot back to the port (long parameter 51).
uint32_t stream_release_slot(DC* dc, uint32_t frame);
// Gives the port the overwrite mode, the host buffer's size, the frame size
// and the host buffer (long parameters 48, 104, 12, 32, in that order).
void send_frame_layout(DC* dc);
// Initialize of the kinds whose port also takes the image size (1394, GigE):
// clears the counts; without a port 0; with the layout not known yet 1 and
// nothing sent; otherwise the layout, width and height, the port's
// Initialize, and 1.
uint32_t initialize_sized_stream(DC* dc, bool layout_known);

// The base routines that kinds call from their own.
uint32_t base_set_user_event(DC* dc, uint32_t unused, uint32_t manual_reset, uint32_t initial_state,
                             const char* name, uint32_t code);

// A driver request on the object's device; false without a device.
bool driver_request(const DC* dc, uint32_t code, const void* in, uint32_t in_size, void* out,
                    uint32_t out_size, uint32_t* returned = nullptr);

// Address arithmetic on 32-bit addresses.
inline uint32_t address_of(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
inline uint8_t* pointer_to(uint32_t a) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(a)); }

// Frees every group of the frame list.
void free_frame_list(DC* dc);

// The PCI kinds' buffer query: the pieces of the frame buffer as the driver
// reports it (at most kMaxPieces). False when the driver gives no buffer.
bool buffer_query(DC* dc, Buffer_piece* pieces, uint32_t* count);

// The demo path's pixel value at sensor column x, row y (pattern, phase and
// pixel width as the object holds them); tests predict frames with it.
uint32_t demo_pixel(uint32_t pattern, uint32_t phase, uint32_t x, uint32_t y, uint32_t bytes_per_pixel);

}  // namespace kelda
