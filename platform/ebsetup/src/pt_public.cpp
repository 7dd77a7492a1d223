// Text and result objects, counted while alive.
#include <atomic>

#include "ebsetup/PtPublic.h"

namespace {
std::atomic<long> g_strings{0}, g_results{0};
}

PtString::PtString() { ++g_strings; }
PtString::PtString(const char* text) : text_(text ? text : "") { ++g_strings; }
PtString::PtString(const PtString& other) : text_(other.text_) { ++g_strings; }
PtString& PtString::operator=(const PtString& other) = default;
PtString::~PtString() { --g_strings; }

bool PtString::operator==(const char* text) const { return text != nullptr && text_ == text; }
bool PtString::operator!=(const PtString& other) const { return text_ != other.text_; }
const char* PtString::GetAscii() const { return text_.c_str(); }

PtResult::PtResult(Code code) : code_(code) { ++g_results; }
PtResult::PtResult(const PtResult& other) : code_(other.code_) { ++g_results; }
PtResult& PtResult::operator=(const PtResult& other) = default;
PtResult::~PtResult() { --g_results; }

bool PtResult::IsOK() const { return code_ == OK; }

namespace ptpublic {
long live_strings() { return g_strings.load(); }
long live_results() { return g_results.load(); }
}  // namespace ptpublic
