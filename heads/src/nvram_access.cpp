// NVRAM access of a camera-head object over its port (see nvram_access.h).
#include "heads/nvram_access.h"

#include "core/controller_object.h"
#include "core/lifecycle.h"
#include "diag/diag_heads.h"
#include "diag/diag_nvram_log.h"
#include "heads/heads.h"

namespace {

int32_t bus_write(void* context, uint32_t reg, uint32_t value) {
  return Write_camera_register(reg, value, static_cast<Physical_port*>(context));
}
int32_t bus_read(void* context, uint32_t reg) {
  return Read_camera_register(reg, 0, static_cast<Physical_port*>(context));
}

void set_error(int32_t* cell, int32_t code) {
  if (cell) *cell = code;
}

bool demo(const Controller_object* o) { return o->interface_type == kInterfaceDemo; }

}  // namespace

Nvram_bus Head_nvram_bus(Controller_object* o) {
  Camera_private_block* p = o != nullptr && o->private_block != nullptr ? private_block(o) : nullptr;
  return Nvram_bus{o != nullptr ? Head_port(o) : nullptr, &bus_write, &bus_read, p ? p->load_stamps : nullptr};
}

int32_t Read_nvram_by_command(Controller_object* o, int32_t address, void* buffer, int32_t count, int32_t* error) {
  if (o == nullptr || Head_port(o) == nullptr) {
    set_error(error, kNvramErrNoPort);
    return 0;
  }
  return Nvram_command_read(Head_nvram_bus(o), static_cast<uint32_t>(address), static_cast<uint8_t*>(buffer), count,
                            error);
}

int32_t Read_nvram_address(Controller_object* o, int32_t address, void* buffer, int32_t count) {
  return Read_nvram_by_command(o, address, buffer, count, nullptr);
}

int32_t Write_nvram_by_command(Controller_object* o, int32_t address, const void* data, int32_t count,
                               int32_t* error) {
  if (o == nullptr || Head_port(o) == nullptr) {
    set_error(error, kNvramErrNoPort);
    return 0;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  Warn_dac_offsets_page_write(o, 0, static_cast<uint32_t>(address), bytes, count);
  return Nvram_command_write(Head_nvram_bus(o), static_cast<uint32_t>(address), bytes, count, error);
}

int32_t Write_nvram_address(Controller_object* o, int32_t address, const void* data, int32_t count) {
  return Write_nvram_by_command(o, address, data, count, nullptr);
}

void Erase_nvram_by_command(Controller_object* o, int32_t page) {
  if (o == nullptr || Head_port(o) == nullptr) return;
  Nvram_command_erase(Head_nvram_bus(o), page, nullptr);
}

int32_t Erase_nvram_page_new_method(Controller_object* o, int32_t page, int32_t flag, int32_t* error) {
  if (o == nullptr || Head_port(o) == nullptr || page < 0 || page >= 8) {
    set_error(error, kNvramErrPage);
    return 0;
  }
  set_error(error, 0);
  if (demo(o)) return 1;
  return Nvram_block_erase(Head_nvram_bus(o), page, flag, error);
}

int32_t Write_nvram_new_method(Controller_object* o, int32_t address, const void* data, int32_t count,
                               int32_t* error) {
  if (o == nullptr || Head_port(o) == nullptr) {
    set_error(error, kNvramErrNoPort);
    return 0;
  }
  set_error(error, 0);
  if (demo(o)) return 1;
  return Nvram_block_write(Head_nvram_bus(o), static_cast<uint32_t>(address), static_cast<const uint8_t*>(data),
                           count, error);
}

int32_t Read_nvram_new_method(Controller_object* o, int32_t address, void* buffer, int32_t count, int32_t* error) {
  if (o == nullptr || Head_port(o) == nullptr) {
    set_error(error, kNvramErrNoPort);
    return 0;
  }
  set_error(error, 0);
  if (demo(o)) return 1;
  int32_t cell185 = 0;
  Get_diag_arguments(o, 185, &cell185);
  return Nvram_block_read(Head_nvram_bus(o), static_cast<uint32_t>(address), static_cast<uint8_t*>(buffer), count,
                          (cell185 & 0x80) != 0, error);
}
