// The two driver families behind the card ports.
#include "driver.h"

#include <cstring>

namespace dorvik {

const char* const kPciDeviceNames[8] = {"\\\\.\\zypci0", "\\\\.\\zypci1", "\\\\.\\zypci2", "\\\\.\\zypci3",
                                        "\\\\.\\zypci4", "\\\\.\\zypci5", "\\\\.\\zypci6", "\\\\.\\zypci7"};
const char* const kPciSingleDevice = "\\\\.\\zypcidev";
const char* const kPciVxd = "\\\\.\\ZYVXDPCI.VXD";
const char* const kIsaDevice = "\\\\.\\zyisadev";
const char* const kIsaVxd = "\\\\.\\zyvxdisa";
const char* const kEcpVxd = "\\\\.\\ZYVXDECP.VXD";

namespace {

uint32_t g_kernel_handle = os::kInvalidDeviceHandle;
uint32_t g_virtual_handle = os::kInvalidDeviceHandle;

bool request(uint32_t handle, uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
             uint32_t* returned) {
  if (handle == os::kInvalidDeviceHandle || handle == 0) {
    if (returned) *returned = 0;
    return false;
  }
  return os::device_io_control(handle, code, in, in_size, out, out_size, returned);
}

// ---- Kernel-driver family --------------------------------------------------
struct Kernel_register_code {
  uint32_t write, read;
  uint32_t bytes;
};
constexpr Kernel_register_code kKernelRegisterCodes[6] = {
    {0xC350A480, 0xC3506440, 1}, {0xC350A484, 0xC3506444, 2}, {0xC350A488, 0xC3506448, 4},
    {0xC3508158, 0xC350654C, 1}, {0xC350A55C, 0xC3506550, 2}, {0xC350A560, 0xC3506554, 4},
};

uint32_t g_answer_cell = 0;  // receives the kernel driver's register reads

u32 kd_write(P p, u32 reg, u32 value, int16_t width) {
  if (width < 0 || width > 5) return 0;  // no such code
  const Kernel_register_code& c = kKernelRegisterCodes[width];
  uint8_t block[8] = {};
  memcpy(block, &reg, 4);
  memcpy(block + 4, &value, c.bytes);
  return request(p->device_handle, c.write, block, 4 + c.bytes, nullptr, 0, nullptr) ? 1 : 0;
}

u32 kd_read(P p, u32 reg, u32* out, int16_t width) {
  if (width < 0 || width > 5) return 0;
  const Kernel_register_code& c = kKernelRegisterCodes[width];
  uint32_t returned = 0;
  g_answer_cell = 0;
  if (!request(p->device_handle, c.read, &reg, 4, &g_answer_cell, c.bytes, &returned) || returned != c.bytes)
    return 0;
  uint32_t value = 0;
  memcpy(&value, &g_answer_cell, c.bytes);
  if (out) *out = value;
  return 1;
}

u32 kd_open(P, const char* name) {
  os::DeviceOpen how{os::kGenericRead | os::kGenericWrite, os::kShareRead | os::kShareWrite, os::kOpenExisting, 0};
  g_kernel_handle = os::open_device(name, how);
  return g_kernel_handle;
}

u32 kd_item(P p, u32 code, int word, u32* out) {
  uint32_t answer[8] = {};
  bool ok = request(p->device_handle, code, nullptr, 0, answer, sizeof answer, nullptr);
  if (out) *out = answer[word];
  return ok ? 1 : 0;
}
u32 kd_report_code(P p) { return card(p)->os_kind == kOsNt4 ? kKdReport : kKdReportExtended; }
u32 kd_info1(P p, u32* out) { return kd_item(p, kKdReport, 2, out); }
u32 kd_info2(P p, u32* out) { return kd_item(p, kKdReport, 1, out); }
u32 kd_info3(P p, u32* out) { return kd_item(p, kKdReport, 3, out); }
u32 kd_info4(P p, u32* out) { return kd_item(p, kKdReport, 5, out); }
u32 kd_info5(P p, u32* out) { return kd_item(p, kd_report_code(p), 6, out); }
u32 kd_info6(P p, u32* out) { return kd_item(p, kd_report_code(p), 7, out); }
u32 kd_command(P p, u32 code) { return request(p->device_handle, code, nullptr, 0, nullptr, 0, nullptr) ? 1 : 0; }
u32 kd_command1(P p) { return kd_command(p, kKdCommand1); }
u32 kd_command2(P p) { return kd_command(p, kKdCommand2); }
u32 kd_command3(P p) { return kd_command(p, kKdCommand3); }
u32 kd_command4(P p) { return kd_command(p, kKdCommand4); }
u32 op3(P, u32, u32, u32) { return 0; }
u32 kd_version(P p, u32* out) {
  uint32_t version = 0;
  bool ok = request(p->device_handle, kKdVersion, nullptr, 0, &version, 4, nullptr);
  if (out) *out = version;
  return ok ? 1 : 0;
}

// ---- Virtual-driver family -------------------------------------------------
u32 vxd_write(P p, u32 reg, u32 value, int16_t width) {
  uint32_t block[3] = {reg, value, static_cast<uint32_t>(static_cast<int32_t>(width))};
  uint32_t answer[3] = {};
  request(p->device_handle, kVxdWrite, block, sizeof block, answer, sizeof answer, nullptr);
  return 1;
}

u32 vxd_read(P p, u32 reg, u32* out, int16_t width) {
  uint32_t block[3] = {reg, 0, static_cast<uint32_t>(static_cast<int32_t>(width))};
  uint32_t answer[3] = {};
  if (!request(p->device_handle, kVxdRead, block, sizeof block, answer, sizeof answer, nullptr)) return 0;
  if (out) *out = answer[1];
  return 1;
}

u32 vxd_open(P, const char* name) {
  os::DeviceOpen how{0, 0, os::kCreateNew, os::kFlagDeleteOnClose};
  g_virtual_handle = os::open_device(name, how);
  return g_virtual_handle;
}

u32 vxd_item(P p, int word, u32* out) {
  uint32_t block[11] = {};
  block[10] = p->device_number - 1;
  block[6] = 0;
  uint32_t answer[11] = {};
  bool ok = request(p->device_handle, kVxdReport, block, sizeof block, answer, sizeof answer, nullptr);
  if (out) *out = answer[word];
  return ok ? 1 : 0;
}
u32 vxd_info1(P p, u32* out) { return vxd_item(p, 0, out); }
u32 vxd_info2(P p, u32* out) { return vxd_item(p, 4, out); }
u32 vxd_info3(P p, u32* out) { return vxd_item(p, 5, out); }
u32 vxd_info4(P p, u32* out) { return vxd_item(p, 1, out); }
u32 vxd_info5(P p, u32* out) { return vxd_item(p, 2, out); }
u32 vxd_info6(P p, u32* out) { return vxd_item(p, 3, out); }
u32 vxd_command1(P p) { return kd_command(p, kVxdCommand1); }
u32 vxd_command2(P p) { return kd_command(p, kVxdCommand2); }
u32 vxd_command3(P p) { return kd_command(p, kVxdCommand3); }
u32 vxd_command4(P p) { return kd_command(p, kVxdCommand4); }
u32 vxd_version(P p, u32* out) {
  uint32_t in = 0, version = 0;
  bool ok = request(p->device_handle, kVxdVersion, &in, 4, &version, 4, nullptr);
  if (out) *out = version;
  return ok ? 1 : 0;
}

}  // namespace

uint32_t kernel_driver_handle() { return g_kernel_handle; }
uint32_t virtual_driver_handle() { return g_virtual_handle; }

void install_driver_family(P p) {
  if (card(p)->os_kind == kOsWin9x) {
    install<kDriverWrite>(p, vxd_write);
    install<kDriverRead>(p, vxd_read);
    install<kOpenDevice>(p, vxd_open);
    install<kDriverInfo1>(p, vxd_info1);
    install<kDriverInfo2>(p, vxd_info2);
    install<kDriverInfo3>(p, vxd_info3);
    install<kDriverInfo4>(p, vxd_info4);
    install<kDriverInfo5>(p, vxd_info5);
    install<kDriverInfo6>(p, vxd_info6);
    install<kDriverCommand1>(p, vxd_command1);
    install<kDriverCommand2>(p, vxd_command2);
    install<kDriverCommand3>(p, vxd_command3);
    install<kDriverCommand4>(p, vxd_command4);
    install<kDriverVersion>(p, vxd_version);
  } else {
    install<kDriverWrite>(p, kd_write);
    install<kDriverRead>(p, kd_read);
    install<kOpenDevice>(p, kd_open);
    install<kDriverInfo1>(p, kd_info1);
    install<kDriverInfo2>(p, kd_info2);
    install<kDriverInfo3>(p, kd_info3);
    install<kDriverInfo4>(p, kd_info4);
    install<kDriverInfo5>(p, kd_info5);
    install<kDriverInfo6>(p, kd_info6);
    install<kDriverCommand1>(p, kd_command1);
    install<kDriverCommand2>(p, kd_command2);
    install<kDriverCommand3>(p, kd_command3);
    install<kDriverCommand4>(p, kd_command4);
    install<kDriverVersion>(p, kd_version);
  }
  install<kDriverOp3>(p, op3);
}

bool open_card_device(P p, const char* name) {
  uint32_t handle = call<kOpenDevice>(p, name);
  if (handle == 0 || handle == os::kInvalidDeviceHandle) return false;
  p->device_handle = handle;
  return true;
}

Physical_port* create_card_port(uint32_t bytes, Sig<kGetClassname>::type classname) {
  Physical_port* p = create_port_record(bytes, classname, destroy_card_port);
  if (!p) return nullptr;
  p->device_handle = os::kInvalidDeviceHandle;
  card(p)->os_kind = current_os_kind();
  install_driver_family(p);
  return p;
}

u32 destroy_card_port(P p) {
  close_card_device(p);
  return destroy_record(p);
}

void close_card_device(P p) {
  uint32_t h = p->device_handle;
  if (h == 0 || h == os::kInvalidDeviceHandle) return;
  os::close_device(h);
  if (g_kernel_handle == h) g_kernel_handle = os::kInvalidDeviceHandle;
  if (g_virtual_handle == h) g_virtual_handle = os::kInvalidDeviceHandle;
  p->device_handle = os::kInvalidDeviceHandle;
  card(p)->selected_board = 0;
}

uint16_t driver_write_register(P p, uint32_t reg, uint32_t value, int16_t width_code) {
  call<kDriverWrite>(p, reg, value, width_code);
  return 1;
}

uint32_t driver_read_register(P p, uint32_t reg, int16_t width_code) {
  uint32_t value = 0;
  if (!call<kDriverRead>(p, reg, &value, width_code)) return 0;
  switch (width_code % 3) {
    case 0: return value & 0xFFu;
    case 1: return value & 0xFFFFu;
    default: return value;
  }
}

uint32_t driver_buffer_physical_address(P p) {
  uint32_t block[79] = {};
  uint32_t answer[79] = {};
  static_assert(sizeof block == 316, "316-byte blocks");
  if (card(p)->os_kind == kOsWin9x) {
    block[78] = 0;
    if (!request(p->device_handle, kVxdBuffer, block, sizeof block, answer, sizeof answer, nullptr)) return 0;
    if (answer[4] != 0 && answer[5] != 0 && answer[5] != 0xFFFFFFFFu) return answer[1] << 12;
    return 0;
  }
  if (!request(p->device_handle, kKdBuffer, block, sizeof block, answer, sizeof answer, nullptr)) return 0;
  if (answer[1] != 0 && answer[0] != 0 && answer[0] != 0xFFFFFFFFu) return answer[3] << 12;
  return 0;
}

bool driver_request(P p, uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                    uint32_t* returned) {
  return request(p->device_handle, code, in, in_size, out, out_size, returned);
}

}  // namespace dorvik
