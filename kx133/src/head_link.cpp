// The head link of the KX133 family: short framed commands to the head's
// processor over the serial scan-code link (data register 42, status
// register 44) and the block download of head data.
#include <cstdio>
#include <vector>

#include "core/errors.h"
#include "kx133/kx133.h"
#include "platform/os.h"
#include "seriallink/murrel.h"

namespace {

constexpr uint32_t kOpShort2 = 2;
constexpr uint32_t kOpLong2 = 4;
constexpr uint32_t kOpEeprom = 6;

// Copies the list into a local buffer because the exchange takes a pointer to non-const bytes. The
// list may hold at most eight bytes, the size of that buffer, and its length becomes the transfer
// length.
int32_t Exchange(Communication_object* comm, Physical_port* port, uint32_t op, uint16_t command, int32_t sub,
                 std::initializer_list<uint8_t> bytes, int32_t* error = nullptr) {
  uint8_t data[8] = {};
  int32_t n = 0;
  for (uint8_t b : bytes) data[n++] = b;
  return Head_link_exchange_KX133(comm, port, op, command, sub, data, n, error);
}

}  // namespace

// Repeats the transfer until it returns nonzero or kHeadLinkAttempts tries are used up. A result
// of 0 means that no attempt succeeded. The error output may be null; otherwise it receives the
// code of the last attempt made.
int32_t Head_link_exchange_KX133(Communication_object* comm, Physical_port* port, uint32_t operation,
                                 uint16_t command, int32_t subcommand, uint8_t* data, int32_t length,
                                 int32_t* error) {
  int32_t result = 0;
  int32_t code = 0;
  for (int attempt = 0; attempt < kHeadLinkAttempts && result == 0; ++attempt) {
    // Cleared for each attempt so that the code of a failed try is not reported along with a later
    // success.
    code = 0;
    result = Murrel_Communicate(comm, port, operation, kHeadLinkDataRegister, kHeadLinkStatusRegister, command,
                                subcommand, data, length, &code);
  }
  if (error != nullptr) *error = code;
  return result;
}

// Packs the head settings into one byte without touching the link. Example: output_kind 3, flag_p
// 1, sensor_mode 2, port_setting 2 and the other flags 0 give 0x02 | 0x04 | 0x40 | 0x10 | 0x20 =
// 0x76.
uint8_t Head_setup_byte_KX133(int32_t output_kind, int32_t flag_p, int32_t flag_q, int32_t port_setting,
                              int32_t flag_r, int32_t sensor_mode, int32_t readout_kind, int32_t flag_s) {
  uint32_t b = 0;
  // Kinds 2 to 4 become 1 to 3 in the two low bits; other kinds leave them 0.
  if (output_kind == 2) b = 1;
  else if (output_kind == 3) b = 2;
  else if (output_kind == 4) b = 3;
  if (flag_p != 0) b |= 0x04;
  if (flag_q != 0) b |= 0x08;
  if (flag_s != 0) b |= 0x80;
  // In sensor mode 8, bits 4 to 6 carry a code for the readout kind, so port_setting and flag_r
  // have no effect. In other modes the same bits are three separate flags.
  if (sensor_mode == 8) {
    switch (readout_kind) {
      case 23: b |= 0x10; break;
      case 24: b |= 0x20; break;
      case 25: b |= 0x30; break;
      case 29:
      case 30: b |= 0x60; break;
      default: break;
    }
  } else {
    if (sensor_mode == 2) b |= 0x40;
    if (port_setting == 2) b |= 0x10;
    // This flag is inverted: the bit is set when flag_r is 0.
    if (flag_r == 0) b |= 0x20;
  }
  return static_cast<uint8_t>(b);
}

int32_t Send_head_setup_KX133(int32_t output_kind, int32_t flag_p, int32_t flag_q, int32_t port_setting,
                              int32_t flag_r, int32_t sensor_mode, int32_t readout_kind, int32_t flag_s,
                              Communication_object* comm, Physical_port* port) {
  const uint8_t b =
      Head_setup_byte_KX133(output_kind, flag_p, flag_q, port_setting, flag_r, sensor_mode, readout_kind, flag_s);
  return Exchange(comm, port, kOpShort2, 0, 1, {b});
}

// Both steps make one attempt: the read step, then the write step.
int32_t Write_head_word_KX133(Communication_object* comm, Physical_port* port, int32_t value) {
  int32_t result = 0;
  // A failed write starts the next attempt at the read step again, so a write is sent only
  // straight after a successful read.
  for (int attempt = 0; attempt < kHeadLinkAttempts && result == 0; ++attempt) {
    uint8_t read[1] = {0};
    int32_t code = 0;
    result = Murrel_Communicate(comm, port, kOpLong2, kHeadLinkDataRegister, kHeadLinkStatusRegister, 0, 6, read, 1,
                                &code);
    if (result == 0) continue;
    // Only the low byte of value is sent, behind a zero byte.
    uint8_t write[2] = {0, static_cast<uint8_t>(value)};
    result = Murrel_Communicate(comm, port, kOpLong2, kHeadLinkDataRegister, kHeadLinkStatusRegister, 0, 4, write, 2,
                                &code);
  }
  return result;
}

// The two flags are tested differently: flag must be exactly 1 to turn 128 into 144, while a
// nonzero flag_z of whatever value gives 2. With both at 1 the bytes are 0, 144, 12, 0, 2, 0.
int32_t Send_head_cmd2_sensor123_KX133(Communication_object* comm, Physical_port* port, int32_t flag_z,
                                       int32_t flag) {
  return Exchange(comm, port, kOpLong2, 2, 4,
                  {0, static_cast<uint8_t>(flag == 1 ? 144 : 128), 12, 0, static_cast<uint8_t>(flag_z != 0 ? 2 : 0), 0});
}

// A null six_bytes selects the default block below; otherwise it must point to six readable bytes,
// which replace the whole default.
int32_t Send_head_cmd2_sensor28_KX133(Communication_object* comm, Physical_port* port, const uint8_t* six_bytes) {
  uint8_t data[6] = {192, 2, 0, 0, 0, 0};
  if (six_bytes != nullptr) {
    for (int i = 0; i < 6; ++i) data[i] = six_bytes[i];
  }
  return Head_link_exchange_KX133(comm, port, kOpLong2, 2, 4, data, 6, nullptr);
}

// Types 0 and 2 give bit 0 and ignore flag_a. Type 1 gives bit 1 when flag_a is set, and 0
// otherwise.
uint8_t Head_cmd40_flags_KX133(int32_t type, int32_t flag_a) {
  uint8_t flags = 0;
  if (type == 0 || type == 2) flags |= 1;
  if (flag_a != 0 && type == 1) flags |= 2;
  return flags;
}

// With flag_b set, the flags go out twice, first with bit 2 added and then without it: type 0
// sends 5, then 1. If the first send fails, the second is skipped and 0 is returned.
int32_t Send_head_cmd40_KX133(Communication_object* comm, Physical_port* port, int32_t type, int32_t flag_a,
                              int32_t flag_b) {
  const uint8_t flags = Head_cmd40_flags_KX133(type, flag_a);
  if (flag_b != 0) {
    const int32_t first = Exchange(comm, port, kOpEeprom, 40, 1, {static_cast<uint8_t>(flags | 4)});
    if (first == 0) return 0;
  }
  return Exchange(comm, port, kOpEeprom, 40, 1, {flags});
}

// The value is cut to its low byte, so 300 is sent as 44.
int32_t Send_head_cmd88_KX133(Communication_object* comm, Physical_port* port, int32_t value) {
  return Exchange(comm, port, kOpEeprom, 88, 4, {0, static_cast<uint8_t>(value)});
}

int32_t Send_head_cmd42_KX133(Communication_object* comm, Physical_port* port, int32_t flag) {
  return Exchange(comm, port, kOpEeprom, 42, 1, {static_cast<uint8_t>(flag != 0 ? 2 : 0)});
}

namespace {

constexpr int32_t kHeadDataBlock = 2048;

// Built once from the caller's data and used by both passes of the download: the link transfer
// sends the bytes, the register pass needs just their count and the high-bit flag.
struct Block_summary {
  std::vector<uint8_t> bytes;  // the block's bytes that are not 0xFF, in order
  bool no_high_bit = true;     // none of them has bit 7 set
};

}  // namespace

// Packs the data into 16 or 32 blocks, sends them over the link, then runs a register pass over
// the same blocks. The result is that of the link part; the register pass runs even when the link
// failed.
int32_t Download_head_data_KX133(int32_t flag_32, int32_t flag_d, Communication_object* comm, const uint8_t* data,
                                 int32_t byte_count, Physical_port* port) {
  const int32_t blocks = flag_32 != 0 ? 32 : 16;
  // Null data or a negative count is treated as no data, which leaves each block empty. Data
  // beyond the last block is ignored.
  const int32_t available = data == nullptr || byte_count < 0 ? 0 : byte_count;
  std::vector<Block_summary> summary(static_cast<size_t>(blocks));
  for (int32_t i = 0; i < blocks; ++i) {
    const int32_t start = i * kHeadDataBlock;
    for (int32_t k = start; k < start + kHeadDataBlock && k < available; ++k) {
      // Dropping 0xFF closes the gaps: FF 12 FF 85 is kept as 12 85, and the 85 clears
      // no_high_bit.
      if (data[k] == 0xFF) continue;
      summary[static_cast<size_t>(i)].bytes.push_back(data[k]);
      if (data[k] & 0x80) summary[static_cast<size_t>(i)].no_high_bit = false;
    }
  }

  int32_t error = 0;
  // Each step runs only if the one before it succeeded. The first failure therefore ends the
  // sequence, and error still holds its code for the message below.
  int32_t ok = Exchange(comm, port, kOpShort2, 129, 4, {0, 1}, &error);
  if (ok) ok = Exchange(comm, port, kOpShort2, 3, 1, {0}, &error);
  if (ok) ok = Exchange(comm, port, kOpShort2, 128, 2, {0}, &error);
  if (ok) ok = Exchange(comm, port, kOpShort2, 128, 1, {0}, &error);
  if (ok) ok = Exchange(comm, port, kOpShort2, 128, 2, {0}, &error);
  for (int32_t i = 0; i < blocks && ok; ++i) {
    // The block is announced by twice its index (0, 2, 4 and so on) before its packed bytes
    // follow.
    ok = Exchange(comm, port, kOpShort2, 1, 1, {static_cast<uint8_t>(2 * i)}, &error);
    if (!ok) break;
    std::vector<uint8_t>& bytes = summary[static_cast<size_t>(i)].bytes;
    ok = Head_link_exchange_KX133(comm, port, kOpShort2, 2, 4, bytes.data(), static_cast<int32_t>(bytes.size()),
                                  &error);
  }
  if (ok) ok = Exchange(comm, port, kOpShort2, 128, 2, {0}, &error);
  if (!ok && Get_message_box_switch() != 0) {
    char text[64];
    std::snprintf(text, sizeof(text), "Head Communication Error: %i", static_cast<int>(error));
    os::message_box(text, "Serial Communication Failure", os::kMbOk);
  }

  for (int32_t i = 0; i < blocks; ++i) {
    Write_register_64_KX133(1, 1, 1, flag_d, 0, 1, 0, 0, 0, nullptr, port);
    Write_register_64_KX133(0, 1, 1, flag_d, 0, 1, 0, 0, 0, nullptr, port);
    // Register 78 gets the same doubled index that announced the block on the link.
    Write_register(port, 78, static_cast<uint32_t>(2 * i) & 0xFFu);
    const Block_summary& s = summary[static_cast<size_t>(i)];
    // An empty block also takes this branch, since the flag starts out true.
    if (s.no_high_bit) {
      Write_register(port, kRegScanBlock, 128);
    } else {
      // One write per pair of bytes, with 128 in the third from last: 20 bytes give ten writes,
      // and the one at k = 7 carries 128.
      const int32_t writes = static_cast<int32_t>(s.bytes.size()) / 2;
      for (int32_t k = 0; k < writes; ++k) Write_register(port, kRegScanBlock, k == writes - 3 ? 128u : 0u);
    }
  }
  return ok;
}
