// The installer's texts.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "gigeinstall/zygige.h"

namespace zygige {
namespace {

// The value of a Text enumerator is the index here, so the strings must keep the enum's order. The
// assertion below notices a missing or extra string, but not two that have changed places.
const char* const kTexts[] = {
    "Total Ethernet Cards Installed =%d\n",
    "Searching Pleora Library for HPD...\n",
    "Driver %d is %s\n",
    "High Peformance Driver Not Found!!!\n",
    "%s Has IPORT High Peformance Driver Support\n",
    "Supported NIC has MAC Address = %s\n",
    "High Performance Driver Already Installed.  Performing Upgrade If Available\n",
    "Installed Version = %s\n",
    "Available Version = %s\n",
    "%s Isn't Supported By The IPORT High Performance Driver\n",
    "Installing HPD ...\n",
    "Installation %s\n",
    "Successful",
    "Failed",
    "Updating Registry entry for MAC:%s\r\n",
    "HPD",
    "SYSTEM\\CurrentControlSet\\Services\\Pro1000\\Parameters\\%s",
    "DeviceSharing",
};
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(Text::kCount), "one text per entry");

}  // namespace

const char* text(Text t) {
  const auto i = static_cast<size_t>(t);
  return i < static_cast<size_t>(Text::kCount) ? kTexts[i] : "";
}

// Formats twice: the first vsnprintf only measures, the second prints into a buffer of exactly
// that length plus the terminator. The first pass uses up its va_list, hence the copy.
std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  // A negative count means a formatting error; it gives an empty string, as a zero length does.
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    vsnprintf(buf.data(), buf.size(), format, again);
    out.assign(buf.data(), static_cast<size_t>(n));
  }
  va_end(again);
  return out;
}

}  // namespace zygige
