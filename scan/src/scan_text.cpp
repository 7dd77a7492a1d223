#include "scan_text.h"

#include <map>
#include <string>

#include "texts/vantixtxt.h"

const char* Scan_text(int32_t number) {
  // The texts never change while the library is loaded; keep one copy each.
  static std::map<int32_t, std::string> cache;
  auto it = cache.find(number);
  if (it == cache.end()) {
    char buffer[256];
    Vantix_LoadString(number, buffer, sizeof buffer);
    it = cache.emplace(number, buffer).first;
  }
  return it->second.c_str();
}
