// The text description of an intrapixel data file, as the project's
// generator reads it: parse, then write the file image. A description is
// either turned into a file or refused with a line-numbered reason.
#include <cstdint>
#include <string>
#include <vector>

#include "briskgen/briskgen.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> image;
  std::string error;
  if (briskgen::generate(text, image, error)) {
    FUZZ_CHECK(!image.empty());
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
