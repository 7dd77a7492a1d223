#pragma once
// Message texts of the scan listings, loaded from the message-text library.
#include <cstdint>

// The text of message number (empty when unknown); valid until the next call
// with the same slot (each number has its own cached copy).
const char* Scan_text(int32_t number);
