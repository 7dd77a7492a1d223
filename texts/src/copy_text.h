#pragma once
// Bounded copy of a text into a caller's buffer.
#include <cstdint>
#include <cstring>

namespace vxtxt {

// Copies at most size - 1 characters of text (and never more than `limit`
// characters of it) into buffer and terminates it. Returns the number of
// characters copied; 0 and nothing written for a null buffer or size < 1.
inline int32_t copy_text(char* buffer, int32_t size, const char* text, size_t limit = SIZE_MAX) {
  if (buffer == nullptr || size <= 0) return 0;
  size_t n = text != nullptr ? strnlen(text, limit) : 0;
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  if (n > 0) std::memmove(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

}  // namespace vxtxt
