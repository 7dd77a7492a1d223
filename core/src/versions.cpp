// Version texts of the whole system by selector. Vantix32 answers its own two
// selectors from its version text and forwards the others to the library that
// owns them; a library or data file that is not available answers "N.A."
// and 0.
#include <cstdio>
#include <cstring>

#include "core/manager.h"
#include "core/registers.h"
#include "datacollect/kelda.h"
#include "intrapixel/brisk.h"
#include "port/dorvik.h"
#include "seriallink/murrel.h"
#include "texts/vantixtxt.h"

namespace {

// The library's own version text (selectors 1 and 2).
const char kOwnVersion[] = "2.6.24.0";

// Version texts are at most this many characters, terminator included.
constexpr size_t kVersionTextSize = 20;

const char kNotAvailable[] = "N.A.";

int32_t Not_available(char* buffer) {
  std::memcpy(buffer, kNotAvailable, sizeof kNotAvailable);
  return 0;
}

// Copies a version text as a string resource is loaded: at most
// kVersionTextSize characters with the terminator; returns the length copied.
int32_t Copy_version_text(const char* text, char* buffer) {
  size_t n = std::strlen(text);
  if (n > kVersionTextSize - 1) n = kVersionTextSize - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

// A library call of the form (selector, buffer) -> length, adapted to 32-bit
// signed results whatever integer types the library declares.
template <auto F>
int32_t Forward(int32_t selector, char* buffer) {
  return static_cast<int32_t>(F(selector, buffer));
}

// The version of an intrapixel data file, written "major.minor".
int32_t Data_file_version(const char* file, char* buffer) {
  int32_t major = 0, minor = 0;
  if (!Brisk_Get_DataFileVersion(file, &major, &minor) || (major == 0 && minor == 0))
    return Not_available(buffer);
  // The numbers come from the file: keep the text within the version size.
  int n = std::snprintf(buffer, kVersionTextSize, "%i.%i", major, minor);
  if (n < 0) return 0;
  return n < static_cast<int>(kVersionTextSize) ? n : static_cast<int>(kVersionTextSize) - 1;
}

int32_t Chip_database_version(int32_t selector, char* buffer) {
  const Chip_database* db = Get_chip_database();
  if (db == nullptr) return Not_available(buffer);
  return static_cast<int32_t>(db->get_dll_version_string(selector, buffer));
}

using Version_source = int32_t (*)(int32_t selector, char* buffer);

struct Version_row {
  int32_t selector;
  Version_source source;  // a library call; null: not available
  const char* data_file;  // an intrapixel data file whose version answers instead
};

int32_t Own_version(int32_t, char* buffer) { return Copy_version_text(kOwnVersion, buffer); }

const Version_row kVersionTable[] = {
    {1, Own_version, nullptr},
    {2, Own_version, nullptr},
    {3, Forward<VantixTXT_Get_DLLVersionString>, nullptr},
    {4, Forward<Brisk_Get_DLLVersionString>, nullptr},
    {5, nullptr, "BRISKB.DAT"},
    {6, Forward<Kelda_Get_DLLVersionString>, nullptr},
    {7, Forward<Kelda_Get_DLLVersionString>, nullptr},
    {10, Forward<Dorvik_Get_DLLVersionString>, nullptr},
    {11, Forward<Dorvik_Get_DLLVersionString>, nullptr},
    {14, Forward<Murrel_Get_DLLVersionString>, nullptr},
    {15, Forward<Murrel_Get_DLLVersionString>, nullptr},
    {16, nullptr, "BRISKB5.DAT"},
    {22, Nvram_version_text, nullptr},  // the outside nvram library, ordinal 22
    {25, Chip_database_version, nullptr},
    {26, Chip_database_version, nullptr},
    {29, nullptr, "BRISKB2.DAT"},
};

}  // namespace

int32_t Get_version_string(int32_t selector, char* buffer) {
  if (buffer == nullptr) return 0;
  for (const Version_row& row : kVersionTable) {
    if (row.selector != selector) continue;
    if (row.data_file != nullptr) return Data_file_version(row.data_file, buffer);
    if (row.source == nullptr) return Not_available(buffer);
    return row.source(selector, buffer);
  }
  return 0;
}

uint32_t Fold_version_text(const char* text) {
  // Each part between "." and "," adds two decimal digits: out * 100 + part.
  // The arithmetic wraps at 32 bits as the number does.
  uint32_t out = 0;
  const char* p = text;
  while (*p != '\0') {
    while (*p == '.' || *p == ',') ++p;
    if (*p == '\0') break;
    uint32_t part = 0;
    const char* q = p;
    while (*q >= '0' && *q <= '9') part = part * 10u + static_cast<uint32_t>(*q++ - '0');
    while (*q != '\0' && *q != '.' && *q != ',') ++q;
    out = out * 100u + part;
    p = q;
  }
  return out;
}

int32_t Get_version_number(int32_t selector, uint32_t* out) {
  if (out == nullptr) return 0;
  *out = 0;
  char text[64] = {};
  int32_t result = Get_version_string(selector, text);
  if (result == 0) return result;
  text[sizeof text - 1] = '\0';
  *out = Fold_version_text(text);
  return result;
}
