#pragma once
// PtPublic: our stand-in for the support library of the GigE vendor's
// installer library: its text and result objects. Both count the objects
// alive, so that tests find any that a caller keeps.
#include <cstdint>
#include <string>

#include "platform/export.h"

class VX_API PtString {
 public:
  PtString();
  PtString(const char* text);  // NOLINT: texts convert, as the library's do
  PtString(const PtString& other);
  PtString& operator=(const PtString& other);
  ~PtString();

  bool operator==(const char* text) const;
  bool operator!=(const PtString& other) const;
  const char* GetAscii() const;

 private:
  std::string text_;
};

class VX_API PtResult {
 public:
  enum Code : uint32_t { OK = 0, INVALID_PARAMETER = 1, FAILED = 2 };
  explicit PtResult(Code code = OK);
  PtResult(const PtResult& other);
  PtResult& operator=(const PtResult& other);
  ~PtResult();

  bool IsOK() const;

 private:
  Code code_;
};

namespace ptpublic {
// The PtString and PtResult objects alive now.
VX_API long live_strings();
VX_API long live_results();
}  // namespace ptpublic
