// The operation list and the emitter of the scan-control byte code.
#include <cstdio>
#include <cstring>

#include "core/controller_object.h"
#include "core/memory.h"
#include "scan/bytecode.h"
#include "scan_text.h"

namespace {
// Builds the linked list of scan operations and turns it into program bytes, with an optional text
// listing. Nodes are appended at the tail; a walk then follows them, calling itself for loop
// bodies and inserted copy blocks. A node's value tells a plain operation from a marker, and a
// positive value opens a repeat. Repeats become hardware loops while the depth limit allows, and
// are written out in full otherwise. Lengths are counted even where bytes do not fit, so one walk
// serves both sizing and writing. The counter here records failed node allocations.
uint32_t g_dropped_nodes = 0;
}

// The count is not reset in this code, so a caller has to compare the values before and after
// building a list.
uint32_t Scan_op_nodes_dropped() { return g_dropped_nodes; }

// *last must be the tail: its next pointer is overwritten, and nodes behind it would be lost. On
// success *last moves to the new node; on failure the list stays as it was and can still be walked
// and freed.
int32_t Append_scan_op(Scan_op_node** last, int32_t value, uint8_t op, uint8_t flags) {
  if (last == nullptr || *last == nullptr) return 0;
  auto* n = static_cast<Scan_op_node*>(Alloc_memory(sizeof(Scan_op_node)));
  if (n == nullptr) {
    ++g_dropped_nodes;
    return 0;
  }
  n->value = value;
  n->op = op;
  n->flags = flags;
  n->previous = *last;
  n->next = nullptr;
  (*last)->next = n;
  *last = n;
  return 1;
}

// Null when the allocation fails; Append_scan_op then refuses that list because its tail is null.
Scan_op_node* New_scan_op_list() { return static_cast<Scan_op_node*>(Alloc_memory(sizeof(Scan_op_node))); }

// Follows next only, so it must be given the head; nodes before the one passed in would stay
// allocated. Null is accepted.
void Free_scan_op_list(Scan_op_node* first) {
  while (first != nullptr) {
    // Read before the node is released, since the link lives inside it.
    Scan_op_node* next = first->next;
    Free_memory(first);
    first = next;
  }
}

void Init_scan_code_request(Controller_object* o, Scan_code_request* request, uint32_t dummy_low,
                            uint32_t dummy_high) {
  if (o == nullptr || request == nullptr) return;
  std::memset(request, 0, sizeof *request);
  // The delay comes from the controller's slot 92 and is 0.0 when that slot is not installed.
  request->line_delay = slot_installed(o, 92) ? call_slot<double>(o, 92) : 0.0;
  // The two words are halves of one 64-bit pattern, dummy_high on top. The bits are copied
  // unchanged, without numeric conversion.
  const uint64_t bits = (static_cast<uint64_t>(dummy_high) << 32) | dummy_low;
  std::memcpy(&request->dummy_time, &bits, sizeof bits);
  request->size = kScanDefaultLimit;
}

// ---- Formatting -------------------------------------------------------------------------
namespace {

// Mnemonic of byte AND 0xF1: a message number, or a literal (number 0).
struct Mnemonic {
  uint8_t code;
  int32_t message;
  const char* literal;
};
constexpr Mnemonic kMnemonics[] = {
    {0x00, 522, nullptr}, {0x10, 523, nullptr}, {0x20, 524, nullptr}, {0x30, 525, nullptr},
    {0x40, 526, nullptr}, {0x50, 527, nullptr}, {0x51, 0, "  PxRevShift"}, {0x60, 0, "  PxGenIntr"},
    {0x61, 0, "  PxScanExpo"}, {0x70, 529, nullptr}, {0x71, 0, "  PxScanExpo"}, {0x80, 533, nullptr},
    {0x90, 530, nullptr}, {0x91, 0, "  PxShttrOpen"}, {0xA0, 531, nullptr}, {0xB0, 534, nullptr},
    {0xB1, 0, "  PxSyncExpo"}, {0xC0, 535, nullptr}, {0xD0, 532, nullptr}, {0xE0, 0, "  PxRevShift"},
    {0xF0, 537, nullptr}, {0xF1, 0, "  PxShttrCls"},
};

// The VRAM bit is added only when flags equals kScanFlagsVram exactly; other flag values do not
// change the byte.
uint8_t Byte_of(uint8_t op, uint8_t flags) {
  return flags == kScanFlagsVram ? static_cast<uint8_t>(op | kScanVramFlag) : op;
}

}  // namespace

// text must hold 64 bytes. Format 2 writes hex, format 1 single bits, and other values the
// mnemonic with its suffixes.
void Format_scan_op(char* text, uint8_t op, uint8_t flags, uint8_t format, uint8_t cmos, uint8_t type18) {
  static const char kHex[] = "0123456789ABCDEF";
  const uint8_t byte = Byte_of(op, flags);
  if (format == 2) {
    // Bit 3 is taken from flags and not from op: op 0x12 with the VRAM flags gets the low digit A.
    const int low = (op & 7) | (flags == kScanFlagsVram ? 8 : 0);
    std::snprintf(text, 64, "  0x%c%c", kHex[byte >> 4], kHex[low]);
    return;
  }
  if (format == 1) {
    char* p = text;
    for (int bit = 7; bit >= 0; --bit) {
      const int v = bit == 3 ? (flags == kScanFlagsVram ? 1 : 0) : (op >> bit) & 1;
      *p++ = ' ';
      *p++ = ' ';
      *p++ = static_cast<char>('0' + v);
    }
    *p = '\0';
    return;
  }
  // Dropping bits 1 to 3 removes the loop and VRAM marks, which are added as suffixes below. A
  // code missing from the table leaves the name empty.
  const uint8_t code = byte & 0xF1;
  const char* name = "";
  if (code == 0x90 && cmos != 0) {
    name = "  PxCMOSEN";
  } else if (code == 0xE0 && type18 != 0) {
    name = Scan_text(536);
  } else {
    for (const Mnemonic& m : kMnemonics)
      if (m.code == code) name = m.message != 0 ? Scan_text(m.message) : m.literal;
  }
  std::snprintf(text, 64, "%s", name);
  if (byte & kScanVramFlag) std::strncat(text, Scan_text(538), 63 - std::strlen(text));
  // Bits 1 and 2 form one field, so both are compared together and not tested singly.
  if ((byte & 6) == kScanLoopStart) std::strncat(text, Scan_text(540), 63 - std::strlen(text));
  if ((byte & 6) == kScanLoopEnd) std::strncat(text, Scan_text(541), 63 - std::strlen(text));
}

// ---- Emission -----------------------------------------------------------------------------
int32_t Emit_scan_op(uint8_t op, uint8_t flags, uint8_t** out, int32_t offset, const Scan_emit_options* options,
                     Scan_listing_fn listing) {
  if (listing != nullptr) {
    char text[64];
    Format_scan_op(text, op, flags, options->format, options->cmos, options->type18);
    listing(Scan_text(510), text);
  }
  // The byte is dropped at or beyond the limit, but 1 is still returned. That keeps the caller's
  // offsets and the final length right for a program that does not fit, or when there is no
  // buffer.
  if (out != nullptr && *out != nullptr && offset < options->limit) {
    **out = Byte_of(op, flags);
    ++*out;
  }
  return 1;
}

int32_t Emit_repeat_count(int32_t n, uint8_t** out, int32_t offset, const Scan_emit_options* options,
                          Scan_listing_fn listing) {
  // Stored as n - 1 in 16 bits, low byte first: 300 becomes 299 = 0x012B, written 2B 01. 65536 is
  // the largest count that fits; 65537 would wrap to 0, so longer runs must be split beforehand.
  const uint32_t c = static_cast<uint32_t>(n - 1) & 0xFFFF;
  if (listing != nullptr) listing(Scan_text(options->format == 2 ? 509 : 508), c);
  // Both bytes must fit, so a count is never half written: with limit 10 it is written at offset 8
  // but not at 9.
  if (out != nullptr && *out != nullptr && offset < options->limit - 1) {
    (*out)[0] = static_cast<uint8_t>(c & 0xFF);
    (*out)[1] = static_cast<uint8_t>(c >> 8);
    *out += 2;
  }
  return 2;
}

namespace {

// Nearest node of a value, first backwards from node, then forwards.
Scan_op_node* Find_marker(Scan_op_node* node, int32_t value) {
  for (Scan_op_node* p = node->previous; p != nullptr; p = p->previous)
    if (p->value == value) return p;
  // The forward search lets an insertion stand ahead of the block it copies.
  for (Scan_op_node* p = node->next; p != nullptr; p = p->next)
    if (p->value == value) return p;
  return nullptr;
}

// The walk, with the block end at which an insertion stops.
int32_t Emit_walk(Scan_op_node** cursor, uint8_t** out, int32_t depth, int32_t offset, Scan_emit_options* o,
                  Scan_listing_fn listing, const Scan_op_node* stop) {
  // Bytes of this level only; offset + total is the position in the whole program that the limit
  // is checked against.
  int32_t total = 0;
  while (*cursor != nullptr) {
    Scan_op_node* node = *cursor;
    const int32_t v = node->value;
    // The cursor stays on the end node, because the caller needs its op and flags to close the
    // loop.
    if (v == kScanRepeatEnd) return total;
    if (v == kScanCopyStart) {
      if (listing != nullptr) listing("; [COPY BLOCK MARKER: %d]\n", node->op);
      // A block with a positive op is not emitted where it stands, only where an insertion asks
      // for it. With op 0 it is emitted in place as well.
      if (node->op > 0) {
        Scan_op_node* p = node->next;
        while (p != nullptr && p->value != kScanCopyEnd) p = p->next;
        // Without an end marker the rest of the list is passed over; the null cursor tells the
        // outer levels to stop too.
        if (p == nullptr) {
          *cursor = nullptr;
          return total;
        }
        *cursor = p->next;
        continue;
      }
    } else if (v == kScanCopyEnd) {
      if (node == stop || node->op > 0) return total;
      if (listing != nullptr) listing("; [COPY BLOCK END MARKER]\n");
    } else if (v == kScanInsert) {
      if (listing != nullptr) listing("; [INSERT BLOCK: %d]\n", node->op);
      if (node->op > 0) {
        Scan_op_node* start = Find_marker(node, kScanCopyStart);
        Scan_op_node* end = Find_marker(node, kScanCopyEnd);
        if (start != nullptr && end != nullptr) {
          // Each copy starts outside any software repeat, so loop ends inside it can merge; the
          // outer state returns afterwards.
          const uint8_t saved = o->in_repeat;
          for (int i = 0; i < node->op; ++i) {
            o->in_repeat = 0;
            Scan_op_node* c = start->next;
            total += Emit_walk(&c, out, depth, offset + total, o, listing, end);
          }
          o->in_repeat = saved;
        }
      }
    } else if (v > 0) {
      // Depth counts open hardware loops only. With max_depth 0 every repeat is therefore written
      // out.
      if (depth < o->max_depth && node->op != kScanEndSoftware) {
        // Hardware loop: the start byte runs once, the body n times.
        total += Emit_scan_op(static_cast<uint8_t>(node->op | kScanLoopStart), node->flags, out, offset + total, o,
                              listing);
        const uint8_t saved = o->in_repeat;
        // Cleared even inside a software repeat, so that the last operation of this body may close
        // the loop.
        o->in_repeat = 0;
        Scan_op_node* c = node->next;
        total += Emit_walk(&c, out, depth + 1, offset + total, o, listing, stop);
        o->in_repeat = saved;
        if (c == nullptr) {
          *cursor = nullptr;
          return total;
        }
        // The end node closes the loop unless its body's last operation took it over.
        if (!c->previous || c->previous == node || !(c->previous->value == kScanPlain && c->op != kScanEndSoftware &&
                                                     c->op != kScanEndDummy && o->separate_loops == 0 &&
                                                     depth + 1 <= o->max_depth)) {
          // Reached when the last body operation did not close the loop itself, for instance with
          // an empty body. The test above and merge below must agree, or the loop would get two
          // closing bytes or none.
          const uint8_t end_op = c->op == kScanEndDummy ? static_cast<uint8_t>(kPxDummy) : c->op;
          total += Emit_scan_op(static_cast<uint8_t>(end_op | kScanLoopEnd), c->flags, out, offset + total, o,
                                listing);
        }
        // The count directly follows the closing byte. A start, two body operations and a merged
        // end take 3 + 2 = 5 bytes.
        total += Emit_repeat_count(v, out, offset + total, o, listing);
        *cursor = c;
      } else {
        // Software repeat: the body is written out that many times, once
        // more when the loop-start operation was itself the first execution
        // (a loop marked by a PxDummy runs its body n times, as in hardware).
        const bool marked = (node->op & 0xF1) == kPxDummy;
        // With v = 4 a pixel operation as opener gives 5 copies, a PxDummy or a software opener 4.
        const int32_t copies = v + (node->op != kScanEndSoftware && !marked ? 1 : 0);
        if (listing != nullptr) listing(Scan_text(515), static_cast<long>(copies));
        const uint8_t saved = o->in_repeat;
        Scan_op_node* c = node->next;
        for (int32_t i = 0; i < copies; ++i) {
          // Keeps the last operation from taking the loop-end mark, as there is no hardware loop
          // to close at this level.
          o->in_repeat = 1;
          c = node->next;
          // Only the first copy is listed, but all copies are written and counted.
          total += Emit_walk(&c, out, depth, offset + total, o, i == 0 ? listing : nullptr, stop);
        }
        o->in_repeat = saved;
        if (listing != nullptr) listing("%s", Scan_text(503));
        if (c == nullptr) {
          *cursor = nullptr;
          return total;
        }
        *cursor = c;
      }
    } else {
      // A plain operation; just before the end of a hardware loop it becomes
      // the loop-closing byte itself.
      Scan_op_node* next = node->next;
      // depth > 0 means that a hardware loop is open; at the outermost level there is nothing to
      // close.
      const bool merge = next != nullptr && next->value == kScanRepeatEnd && next->op != kScanEndSoftware &&
                         next->op != kScanEndDummy && depth <= o->max_depth && o->in_repeat == 0 &&
                         o->separate_loops == 0 && depth > 0;
      if (merge)
        total += Emit_scan_op(static_cast<uint8_t>(node->op | kScanLoopEnd), node->flags, out, offset + total, o,
                              listing);
      else
        total += Emit_scan_op(node->op, node->flags, out, offset + total, o, listing);
    }
    *cursor = (*cursor)->next;
  }
  return total;
}

}  // namespace

// On return *cursor is the node that stopped the walk, or null at the end of the list.
int32_t Emit_scan_op_list(Scan_op_node** cursor, uint8_t** out, int32_t depth, int32_t offset,
                          Scan_emit_options* options, Scan_listing_fn listing) {
  return Emit_walk(cursor, out, depth, offset, options, listing, nullptr);
}

// Returns the full length, which may exceed limit; the caller must compare the two to learn
// whether the program was cut. A null out only counts.
int32_t Emit_scan_program(Scan_op_node* first, uint8_t** out, uint8_t format, uint8_t separate_loops,
                          int16_t max_depth, int32_t limit, uint8_t cmos, uint8_t type18, Scan_listing_fn listing) {
  Scan_emit_options options{};
  options.in_repeat = 0;
  options.max_depth = max_depth;
  options.limit = limit;
  options.format = format;
  options.separate_loops = separate_loops;
  options.cmos = cmos;
  options.type18 = type18;
  Scan_op_node* cursor = first;
  return Emit_walk(&cursor, out, 0, 0, &options, listing, nullptr);
}
