#pragma once
// A camera head of a chosen type on the simulated head for the NVRAM tools:
// the head's serial flash takes time on the virtual clock for each program,
// read and erase command (both access methods), and can hand back corrupted
// read data; fixture table files from diag/tests/data are copied into the
// host folder; the family hooks that the table tool calls are recorded.
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diag/nvram_tools.h"
#include "head_diag_fixture.h"
#include "heads/nvram_access.h"
#include "heads/nvram_protocol.h"
#include "heads/nvram_store.h"

// Milliseconds the flash takes per command.
struct Flash_timing {
  uint32_t program = 1;     // a 256-byte program page (command method)
  uint32_t read = 1;        // each 256 bytes read (command method)
  uint32_t erase = 600;     // a 64 KB sector
  uint32_t bulk = 4321;     // the whole memory
  uint32_t block_write = 3;  // a block command of up to 128 words
  uint32_t block_read = 2;
  uint32_t block_erase = 250;
};

class NvramToolsTest : public DiagHeadTest {
 protected:
  // Opens a head of the type with the chip; the flash of a head opened before is gone.
  Controller_object* Open_head(int32_t type, uint16_t chip) {
    if (o != nullptr) call_slot<int32_t>(o, kDestroy);
    o = nullptr;
    {
      head.reset();
      sim::GigeHead::unplug_all();
      gige::HeadIdentity id;
      id.mac_address = "[00-50-C2-00-00-27]";
      id.ip_address = "[192.0.2.27]";
      id.adapter_id = "{adapter-1}";
      id.access_mode = 3;
      head = sim::CameraHead::plug(Profile_with(static_cast<uint16_t>(Head_family(type)->head_code), chip), id);
      sim::Publish_gige_head(id);
    }
    Install_flash_clock();
    Open(type);
    EXPECT_EQ(o->sensor_type, chip);
    return o;
  }

  sim::NvramFlash& flash() { return head->flash(); }
  std::vector<uint8_t> Nvram(uint32_t address, uint32_t n) { return flash().bytes(address, n); }
  void Load_nvram(uint32_t address, const std::vector<uint16_t>& words) {
    std::vector<uint8_t> b;
    for (uint16_t w : words) {
      b.push_back(static_cast<uint8_t>(w));
      b.push_back(static_cast<uint8_t>(w >> 8));
    }
    flash().load(address, b);
  }
  std::vector<uint16_t> Nvram_words(uint32_t address, uint32_t n) {
    const auto b = Nvram(address, 2 * n);
    std::vector<uint16_t> w(n);
    for (uint32_t i = 0; i < n; ++i) w[i] = static_cast<uint16_t>(b[2 * i] | b[2 * i + 1] << 8);
    return w;
  }

  // The fixture file of diag/tests/data, under its own name or another.
  static std::string Fixture(const std::string& name) {
    std::ifstream f(std::string(VX_DIAG_TEST_DATA) + "/" + name);
    EXPECT_TRUE(f.good()) << name;
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void Copy_fixture(const std::string& name, const std::string& as = "") {
    Write_host_file(as.empty() ? name : as, Fixture(name));
  }
  bool Host_file_exists(const std::string& name) { return std::ifstream(folder_ + "/" + name).good(); }
  std::vector<uint8_t> Host_bytes(const std::string& name) {
    std::ifstream f(folder_ + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  void Write_host_bytes(const std::string& name, const std::vector<uint8_t>& b) {
    std::ofstream(folder_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                                 static_cast<std::streamsize>(b.size()));
  }
  // Selects a code and writes the parameters in order.
  void Run(int32_t code, std::initializer_list<std::pair<int32_t, int32_t>> parameters) {
    EXPECT_EQ(Set(180, code), 1);
    for (const auto& [parameter, value] : parameters) EXPECT_EQ(Set(parameter, value), 1) << parameter;
  }

  Flash_timing timing;
  bool corrupt_reads = false;  // read data comes back with bit 0 flipped

 private:
  // Registers 110 and 2064..2070 go to the flash as before, and the clock
  // moves by the command's time when the command ends.
  void Install_flash_clock() {
    sim::RegisterFile& r = head->registers();
    r.on_write(sim::NvramFlash::kCommandRegister, [this](uint32_t a, uint32_t v) {
      if ((v & 0x8000) != 0) {
        if (shifts_++ == 0) command_ = v & 0xFF;
        flash().write_register(a, v);
        return;
      }
      flash().write_register(a, v);
      const uint32_t data = shifts_ > 4 ? shifts_ - 4 : 0;
      shifts_ = 0;
      switch (command_) {
        case 0x02:
          os::advance_clock(timing.program);
          break;
        case 0x03:
          os::advance_clock(timing.read * ((data + 255) / 256));
          break;
        case 0xD8:
          os::advance_clock(timing.erase);
          break;
        case 0xC7:
          os::advance_clock(timing.bulk);
          break;
        default:
          break;
      }
      command_ = 0;
    });
    r.on_read(sim::NvramFlash::kCommandRegister, [this](uint32_t a, uint32_t) {
      uint32_t v = static_cast<uint32_t>(flash().read_register(a)) & 0xFFFFu;
      if (corrupt_reads && command_ == 0x03 && shifts_ > 4) v ^= 1;
      return v;
    });
    r.on_write(sim::NvramFlash::kBlockStatus, [this](uint32_t a, uint32_t v) {
      flash().write_register(a, v);
      if (v == 0x4000 || v == 0x6000) os::advance_clock(timing.block_erase);
      else if ((v & 0x8000) != 0) os::advance_clock(timing.block_write);
      else if (v != 0) os::advance_clock(timing.block_read);
    });
    r.on_read(sim::NvramFlash::kBlockData, [this](uint32_t a, uint32_t) {
      uint32_t v = static_cast<uint32_t>(flash().read_register(a)) & 0xFFFFu;
      return corrupt_reads ? v ^ 1 : v;
    });
  }

  uint32_t shifts_ = 0;
  uint32_t command_ = 0;
};

// A rule of n characters.
inline std::string Rule(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// "HH:MM:SS" of a virtual-clock tick count.
inline std::string Clock_text(uint32_t ms) {
  const uint32_t s = ms / 1000;
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", s / 3600 % 24, s / 60 % 60, s % 60);
  return text;
}
