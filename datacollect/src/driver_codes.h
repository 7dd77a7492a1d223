#pragma once
// Control codes of the interface cards' drivers that the data paths send.
// "Vxd" codes go to the Windows 9x virtual drivers, "Kd" codes to the
// kernel driver of Windows NT 4 and later.
#include <cstdint>

namespace kelda {

// Virtual drivers (os_kind 1).
constexpr uint32_t kVxdEnable = 0x8001;          // 8-byte block, word 1 the board
constexpr uint32_t kVxdDisable = 0x8002;         // same block
constexpr uint32_t kVxdBufferQuery = 0x9005;     // 316-byte blocks, board in the last word
constexpr uint32_t kVxdHostBufferQuery = 0x9007; // 12 bytes in, count + 1024 pairs out
constexpr uint32_t kVxdWriteRegister = 0x9008;   // 32-byte blocks
constexpr uint32_t kVxdReadRegister = 0x9009;    // 32-byte blocks, answer word 2
constexpr uint32_t kVxdFrameReport = 0xB000;     // 44-byte blocks
constexpr uint32_t kVxdUnlockFrame = 0xB006;
constexpr uint32_t kVxdSetEvent = 0xB007;        // 8-byte block: handle, code
constexpr uint32_t kVxdDriverVersion = 0xB008;   // 4 bytes in, 4 out

// Kernel driver (os_kind 3 and 4).
constexpr uint32_t kKdBufferQuery = 0xC350644C;    // answer: physical, process, -, pages
constexpr uint32_t kKdDriverVersion = 0xC3506544;  // 4-byte answer
constexpr uint32_t kKdEnable = 0xC3506548;         // no data
constexpr uint32_t kKdFrameReport = 0xC350A504;    // 32-byte answer
constexpr uint32_t kKdSetEvent = 0xC350A508;       // 12-byte block: code, name, event
constexpr uint32_t kKdUnlockFrame = 0xC350A50C;    // no data
constexpr uint32_t kKdForward32 = 0xC350A5C8;      // 12-byte blocks
constexpr uint32_t kKdForward33 = 0xC350A5CC;      // 12-byte blocks
constexpr uint32_t kKdForward34 = 0xC350A5D0;      // 4 bytes in
constexpr uint32_t kKdMapBuffer = 0x80002000;      // 24 bytes in, process address out
constexpr uint32_t kKdUnmapBuffer = 0x80002004;    // process address in
constexpr uint32_t kKdLockHostBuffer = 0x80002009; // size in, the host buffer as output
constexpr uint32_t kKdHostBufferPieces = 0x8000200C;  // 8192-byte pairs in and out

// The TAXI ISA and ECP drivers' frame ring; each takes the board index (4 bytes).
constexpr uint32_t kVxdRingInfo = 0x900A, kKdRingInfo = 0xC3506558;          // 20-byte answer: ring_info
constexpr uint32_t kVxdFramesWritten = 0x900B, kKdFramesWritten = 0xC350655C;  // 4-byte answer
constexpr uint32_t kVxdRingEnable = 0x900C, kKdRingEnable = 0xC350A570;      // starts at slot 0, count 0
constexpr uint32_t kVxdRingDisable = 0x900D, kKdRingDisable = 0xC350A574;
constexpr uint32_t kVxdFrameBack = 0x900E, kKdFrameBack = 0xC350A578;        // the oldest locked slot

constexpr uint32_t kBufferQueryWords = 316 / 4;

}  // namespace kelda
