#pragma once
// The device I/O control codes of the IEEE 1394 camera driver: the 1394 port
// sends them through device I/O control, the driver answers them.
#include <cstdint>

namespace os::ieee1394 {

enum Driver_code : uint32_t {
  kSetEvents = 0x8000201C,
  kQuadletRead = 0x80006002,
  kQuadletWrite = 0x8000A005,
  kBlockRead = 0x80006032,
  kBlockWrite = 0x8000A029,
  kRecordWrite = 0x8000A025,
  kQueryResources = 0x80002048,
  kQueryRequests = 0x80002014,
  kAllocate = 0x80002041,
  kQueryFrames = 0x80002038,
  kAnnounceFrames = 0x8000203C,
  kFrameRequest = 0x8000200D,
  kBusParameters = 0x80002018,
  kVersion = 0x80006020,
};

}  // namespace os::ieee1394
