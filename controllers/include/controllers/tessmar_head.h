#pragma once
// What the Tessmar controller and its camera head agree on beyond the
// register map: the NVRAM windows and the commit handshake's fixed words.
// Constants only, so that the simulated head reads the same values.
#include <cstdint>

namespace tessmar_head {

// NVRAM page 11: 2048 bytes at one window, handshake behind it.
constexpr uint32_t kPage11 = 11;
constexpr uint32_t kPage11Window = 0x90010000u;
constexpr int32_t kPage11Bytes = 2048;
constexpr uint32_t kPage11Handshake = 0x90010800u;
// NVRAM page 102: bytes 0..47 at the first window, 48..107 at the second.
constexpr uint32_t kPage102 = 102;
constexpr uint32_t kPage102WindowA = 0x90000004u;
constexpr int32_t kPage102BytesA = 48;
constexpr uint32_t kPage102WindowB = 0x90000044u;
constexpr int32_t kPage102BytesB = 60;
constexpr int32_t kPage102Bytes = kPage102BytesA + kPage102BytesB;
constexpr uint32_t kPage102Handshake = 0x90000000u;

// The commit handshake: the host writes 0, then the two commit words, each
// answered on the handshake register (low 16 bits) by the acknowledgement
// (0xFFFF after the last word) or by the retry value, which sends the host
// back to the first word.
constexpr uint16_t kCommitStart = 0x0000;
constexpr uint16_t kCommitWord1 = 0xA55A;
constexpr uint16_t kCommitWord2 = 0x5AA5;
constexpr uint16_t kCommitAck = 0x0001;
constexpr uint16_t kCommitDone = 0xFFFF;
constexpr uint16_t kCommitRetry = 0xEEEE;

// Head status bits of register 2040.
constexpr uint32_t kStatusProbe = 0x80;
constexpr uint32_t kStatusLocked = 0x100;
constexpr uint32_t kStatusError = 0x400;
constexpr uint32_t kStatusTakenOver = 0x2000;

// Scan memory: 8192 bytes at register 0x10000 (block writes carry it
// unswapped); the clean program sits at 7680.
constexpr uint32_t kScanMemory = 0x10000u;
constexpr uint32_t kScanMemoryBytes = 8192;
constexpr uint32_t kCleanProgramAddress = 7680;

}  // namespace tessmar_head
