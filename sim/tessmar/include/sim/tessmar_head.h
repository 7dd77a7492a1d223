#pragma once
// The simulated Tessmar four-port camera head behind the simulated 1394
// camera's address space. Registers by number (quadlet addresses):
//   0       control: bit 1 run, bit 7 status request (0x82 answers the probe)
//   136     start address of the readout program in scan memory
//   192     program control: bits 0-1 going to 0 take the program at 136
//           over; the head status gets 0x2000 after the set hand-over delay
//   1016    command word; 2040 head status (any write clears it; 0x7F8 is
//           also the port's frame acknowledge): 0x80 after command 128 with
//           register 0 = 0x82, 0x100 while locked (temperature), 0x2000
//           after a hand-over, 0x400 after one with an injected error
//   280     write: set point in tenths; read: the head temperature in tenths
//   1044    readout ports: 1 four mirrored quarters, 0 one port (0x90000028)
//   1216, 1224 stream stop and start (the port's 0x4C0 and 0x4C8): the start
//           runs the readout program and makes the frame
//   1240    readout time of the taken-over program (ms)
//   0x10000 scan memory, 8192 bytes, quadlets high byte first
//   page 11 and page 102 NVRAM windows, quadlets low byte first (the port
//           swaps block data outside the scan memory), with their commit
//           handshakes; page-102 bytes 36..39 are the port configuration
//           register 0x90000028 (1 to 4)
//   other registers keep what they are written.
//
// Port p of the four reads its part of the sensor from its own corner:
// port 1 rows and columns as they are, port 2 rows mirrored, port 3
// columns mirrored, port 4 both. A frame is in sensor orientation; pixel
// value pixel_value(row, column, port) of the group's last sensor row and
// column as the port shifted them.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/base.h"
#include "sim/ieee1394_camera.h"

namespace sim {

class TessmarHead : public Ieee1394Head {
 public:
  // The sensor the head carries (rows, columns) and its divisors.
  TessmarHead(uint32_t rows, uint32_t columns, uint32_t x_divisor = 2, uint32_t y_divisor = 2);

  static uint16_t pixel_value(uint32_t row, uint32_t column, uint32_t port) {
    return static_cast<uint16_t>(((port - 1) << 14) | ((row & 0x7F) << 7) | (column & 0x7F));
  }
  // The sensor position of a port's program coordinate (1-based).
  uint32_t sensor_row(uint32_t port, uint32_t r) const { return port == 2 || port == 4 ? rows_ - r + 1 : r; }
  uint32_t sensor_column(uint32_t port, uint32_t c) const { return port == 3 || port == 4 ? columns_ - c + 1 : c; }

  // Page 11 as the head comes: a "ZZ" page with the head option, the mode
  // select of parameter 220, the temperature limits and the default set point.
  static constexpr uint16_t kDefaultPageStamp = 0x0011;
  static constexpr int32_t kDefaultHeadOption = 3, kDefaultModeSelect = 1;
  static constexpr int32_t kDefaultUpperLimit = 30, kDefaultLowerLimit = -70;
  static constexpr double kDefaultSetPoint = -45.0;
  static std::vector<uint8_t> Default_page11();

  // ---- Fixture settings ----------------------------------------------------------------
  static constexpr uint32_t kNever = 0xFFFFFFFFu;
  // Virtual ms from the hand-over to the 0x2000 bit (kNever: never).
  void set_handover_delay(uint32_t ms) { handover_delay_ = ms; }
  void inject_error(bool on) { inject_error_ = on; }
  void set_locked(bool on) { locked_ = on; }
  void set_temperature_tenths(int16_t tenths) { temperature_ = tenths; }
  void set_port_configuration(uint32_t d);
  uint32_t port_configuration() const;
  // The commit handshake: the retry value for the next n commits' last
  // word, or no answer at all.
  void commit_retries(int n) { retries_left_ = n; }
  void commit_silent(bool on) { commit_silent_ = on; }
  // Register writes that fail, by address.
  FaultPlan& faults() { return faults_; }

  // ---- What the head holds -------------------------------------------------------------
  std::vector<uint8_t>& nvram_page(uint32_t page);  // 11 or 102
  uint32_t commits(uint32_t page) const { return page == 11 ? commits11_ : commits102_; }
  const std::vector<uint8_t>& scan_memory() const { return scan_; }
  uint32_t reg(uint32_t address) const { return regs_.peek(address); }
  int16_t set_point_tenths() const { return set_point_; }
  uint32_t handovers() const { return handovers_; }
  uint32_t program_address() const { return taken_address_; }
  bool four_port() const { return regs_.peek(1044) == 1; }
  // The last frame made at a start, and why none was made.
  const std::vector<uint16_t>& last_frame() const { return frame_; }
  uint32_t frame_rows() const { return frame_rows_; }
  uint32_t frame_columns() const { return frame_columns_; }
  const std::string& error() const { return error_; }
  uint32_t readout_ms() const { return readout_ms_; }

  // ---- Ieee1394Head -----------------------------------------------------------------------
  bool write_quadlet(uint32_t address, uint32_t value) override;
  bool read_quadlet(uint32_t address, uint32_t* value) override;
  bool frame(std::vector<uint16_t>* pixels) override;

  // Runs the program taken over, as the head's ports read it: the frame in
  // sensor orientation and its size; false (error() tells why) when the
  // program does not run.
  bool make_frame();

 private:
  uint32_t status_now();
  void take_over();
  void handshake(uint32_t page, uint32_t value);
  bool nvram_byte(uint32_t address, uint32_t page_of, std::vector<uint8_t>** page, uint32_t* offset);

  uint32_t rows_, columns_, x_divisor_, y_divisor_;
  RegisterFile regs_;
  FaultPlan faults_;
  std::vector<uint8_t> scan_;
  std::vector<uint8_t> page11_, page102_;
  uint32_t status_ = 0;
  bool locked_ = false;
  int16_t temperature_ = 0, set_point_ = 0;
  uint32_t handover_delay_ = 0;
  bool inject_error_ = false;
  bool handover_pending_ = false;
  uint32_t handover_at_ = 0;
  uint32_t handovers_ = 0;
  uint32_t taken_address_ = 0;
  int retries_left_ = 0;
  bool commit_silent_ = false;
  uint32_t handshake11_ = 0, handshake102_ = 0;
  uint32_t commits11_ = 0, commits102_ = 0;
  std::vector<uint16_t> frame_;
  uint32_t frame_rows_ = 0, frame_columns_ = 0;
  bool frame_ready_ = false;
  std::string error_;
  uint32_t readout_ms_ = 0;
};

}  // namespace sim
