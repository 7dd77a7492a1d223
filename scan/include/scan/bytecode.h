#pragma once
// Scan-control byte code of the older controllers: one byte per pixel
// operation, hardware loops marked in bits 2-1 and closed by a loop-end byte
// followed by a 16-bit count (executions of the body - 1, low byte first).
//
// A program is first built as a doubly linked list of Scan_op_node records
// (value 0 plain operation, n > 0 repeat start, -1 repeat end, -5/-7 copy
// block markers, -9 insert block) and then emitted. The emitter never
// changes the list: every node emits the same bytes however often a software
// repeat or an insert block replays it.
#include <cstdint>

struct Controller_object;

// ---- Operation bytes ------------------------------------------------------------
enum Scan_op : uint8_t {
  kPxNormal = 0x00,
  kPxSkip = 0x10,
  kPxGroup = 0x20,
  kPxEndGroup = 0x30,
  kPxDummy = 0x40,
  kPxEOL = 0x50,
  kPxRevShift = 0x51,
  kPxGenIntr = 0x60,
  kPxScanExpo = 0x61,
  kPxEOFrame = 0x70,
  kPxScanExpo18 = 0x71,
  kPxClean = 0x80,
  kPxVFTgl = 0x90,
  kPxShttrOpen = 0x91,
  kPxFlush = 0xA0,
  kPxRepTgl = 0xB0,
  kPxSyncExpo = 0xB1,
  kPxLastPix = 0xC0,
  kPxVSEOL = 0xD0,
  kPxBegGroup = 0xE0,
  kPxBackHorz = 0xF0,
  kPxShttrCls = 0xF1,
};
constexpr uint8_t kScanVramFlag = 0x08;
constexpr uint8_t kScanLoopStart = 0x04;  // byte AND 6 == 4
constexpr uint8_t kScanLoopEnd = 0x06;    // byte AND 6 == 6
constexpr uint8_t kScanFlagsVram = 0xFF;  // flags byte that sets the VRAM flag
constexpr uint8_t kScanFlagsRepeat = 0xBD;

// Node values.
constexpr int32_t kScanPlain = 0;
constexpr int32_t kScanRepeatEnd = -1;
constexpr int32_t kScanCopyStart = -5;
constexpr int32_t kScanCopyEnd = -7;
constexpr int32_t kScanInsert = -9;
// Repeat-end ops.
constexpr uint8_t kScanEndSoftware = 1;  // also the start op of a software-only repeat
constexpr uint8_t kScanEndDummy = 3;     // hardware loop closed by its own PxDummy

// ---- The operation list -----------------------------------------------------------
struct Scan_op_node {
  int32_t value;
  uint8_t op;
  uint8_t flags;
  uint8_t pad[2];
  Scan_op_node* previous;
  Scan_op_node* next;
};
static_assert(sizeof(void*) != 4 || sizeof(Scan_op_node) == 16, "Scan_op_node is four words");

// Allocates a node (Alloc_memory) behind *last and makes it the last node.
// 1, or 0 when the allocation fails (the list is unchanged).
int32_t Append_scan_op(Scan_op_node** last, int32_t value, uint8_t op, uint8_t flags);
// How many nodes Append_scan_op has dropped for lack of memory so far (the
// writer compares it before and after building a list).
uint32_t Scan_op_nodes_dropped();
// A zeroed sentinel node that starts a list (null when out of memory).
Scan_op_node* New_scan_op_list();
// Frees the list from node through the next links.
void Free_scan_op_list(Scan_op_node* first);

// ---- The request a controller hands to the writer ------------------------------------
#pragma pack(push, 4)
struct Scan_code_request {
  uint8_t no_trailing_rows;       // option 0x100
  uint8_t no_trailing_skip;       // option 0x80
  int16_t kind102_variant;
  int16_t kind102_line_total;
  int16_t pad0;
  double line_delay;
  double dummy_time;
  uint8_t two_cleans;
  uint8_t pre_region_segment;
  uint8_t no_flush;
  uint8_t software_pixel_loops;   // option 0x200
  uint8_t no_region_flush;
  uint8_t pad1[3];
  int32_t size;                   // output limit in bytes (the caller's buffer size)
  uint8_t separate_loop_ops;      // option 0x400
  uint8_t pad2[3];
  int32_t status;
};
#pragma pack(pop)
static_assert(sizeof(Scan_code_request) == 44, "Scan_code_request is eleven words");

// Request status codes.
constexpr int32_t kScanStatusTooLong = 1;
constexpr int32_t kScanStatusModeQuery = 2;
constexpr int32_t kScanStatusSuperroi = 3;
constexpr int32_t kScanDefaultLimit = 0x8000;

// Clears the request, stores the line delay (slot 92) and the dummy time
// given as two 32-bit halves, size 0x8000. Nothing when a pointer is null.
void Init_scan_code_request(Controller_object* o, Scan_code_request* request, uint32_t dummy_low,
                            uint32_t dummy_high);

// ---- Emission ----------------------------------------------------------------------------
// A listing function: printf-like record writer.
using Scan_listing_fn = void (*)(const char* format, ...);

struct Scan_emit_options {
  uint8_t in_repeat;
  int16_t max_depth;
  int32_t limit;
  uint8_t format;          // 1 binary, 2 hexadecimal, other: mnemonics
  uint8_t separate_loops;
  uint8_t cmos;
  uint8_t type18;
};

// Emits the list from *cursor; returns the bytes emitted (written only
// below options->limit). Stops on a repeat end (the cursor stays on it), on a
// copy-block end with op > 0, or on stop (an insert's block end).
int32_t Emit_scan_op_list(Scan_op_node** cursor, uint8_t** out, int32_t depth, int32_t offset,
                          Scan_emit_options* options, Scan_listing_fn listing);
// Emits one operation byte (op, VRAM flag from flags); always 1.
int32_t Emit_scan_op(uint8_t op, uint8_t flags, uint8_t** out, int32_t offset, const Scan_emit_options* options,
                     Scan_listing_fn listing);
// Emits the count bytes of a loop of n executions (n - 1); always 2.
int32_t Emit_repeat_count(int32_t n, uint8_t** out, int32_t offset, const Scan_emit_options* options,
                          Scan_listing_fn listing);
// Builds the options and emits from first at depth 0 and offset 0.
int32_t Emit_scan_program(Scan_op_node* first, uint8_t** out, uint8_t format, uint8_t separate_loops,
                          int16_t max_depth, int32_t limit, uint8_t cmos, uint8_t type18, Scan_listing_fn listing);
// Formats one operation for a listing into text (at least 64 bytes).
void Format_scan_op(char* text, uint8_t op, uint8_t flags, uint8_t format, uint8_t cmos, uint8_t type18);
