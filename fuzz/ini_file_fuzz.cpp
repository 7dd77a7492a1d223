// An ini file beside the host program, as the system reads it: the camera
// entries of "lorq.ini" that the controller discovery walks, and the plain
// key reads every ini file gets (the log switches of "Scrivel.ini" among
// them), into buffers of exactly the size given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/discovery.h"
#include "fuzz_check.h"
#include "fuzz_files.h"
#include "platform/os.h"

namespace {

// The host folder is the process's scratch folder.
void Use_scratch_host_folder() {
  static const bool set = [] {
    os::set_host_folder(Fuzz_scratch_folder());
    return true;
  }();
  (void)set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Use_scratch_host_folder();
  Fuzz_write_file(os::host_path("lorq.ini"), data, size);

  // One entry per input, into an id buffer of one of three sizes; both are
  // taken from the input's length so that its bytes stay the file's.
  constexpr int32_t kIdSizes[] = {32, 1, 8};
  const auto index = static_cast<int32_t>(1 + size % 3);
  const int32_t id_size = kIdSizes[(size / 3) % 3];
  int32_t ordinal = -1, second = -1;
  std::vector<char> id(static_cast<size_t>(id_size), 'x');
  const int32_t type = Read_camera_ini_entry(index, &ordinal, &second, id.data(), id_size);
  FUZZ_CHECK(std::memchr(id.data(), '\0', id.size()) != nullptr);
  FUZZ_CHECK(type == 0 || type == 11 || type == 15 || (type >= 20 && type <= 24));

  for (size_t buffer_size : {size_t{1}, size_t{5}, size_t{64}}) {
    std::vector<char> value(buffer_size, 'x');
    const size_t n = os::ini_get_string("CAMERA_1", "name", "default", value.data(), value.size(), "lorq.ini");
    FUZZ_CHECK(n < buffer_size && value[n] == '\0');
  }
  (void)os::ini_get_int("Log", "Condition1", 7, "lorq.ini");
  (void)os::ini_get_int("CAMERA_2", "Type", -1, "lorq.ini");
  return 0;
}
