#pragma once
// The small layer that stands in for the operating-system calls the system
// makes: clock, files beside the host program, ini files, message boxes and the
// fatal exit, debugger output, loading sibling libraries and the moveable heap.
// Everything here is process-wide; tests replace the clock and the sinks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/export.h"

namespace os {

// ---- Clock -----------------------------------------------------------------
// The tick count in milliseconds and sleep. Real by default; a test switches to
// the virtual clock, on which sleep advances the time at once (and runs the
// sleep observers, through which simulated devices make progress).
VX_API uint32_t tick_count();
VX_API void sleep_ms(uint32_t ms);
VX_API void use_virtual_clock(bool on, uint32_t start_ms = 0);
VX_API bool virtual_clock();
VX_API void advance_clock(uint32_t ms);
// Called with the new tick count whenever virtual time moves; returns an id.
VX_API int add_clock_observer(std::function<void(uint32_t)> fn);
VX_API void remove_clock_observer(int id);

// Local time broken down, as a listing's time stamp needs it.
struct LocalTime {
  int year, month, day, hour, minute, second, millisecond, weekday;
};
VX_API LocalTime local_time();
// "%.19s.%03hu": the ctime-style date and time, a dot and the milliseconds,
// e.g. "Thu Dec 31 09:44:16.123". Writes at most size bytes, always terminated.
VX_API void time_stamp(char* buf, size_t size);

// ---- Files beside the host program -----------------------------------------
// The host program's folder: by default the folder of the running executable;
// a test points it at a temporary folder.
VX_API std::string host_folder();
VX_API void set_host_folder(const std::string& folder);
// Full path of a file beside the host program. An existing file is matched
// without regard to case, as on the original platform; a new file keeps the
// name as given.
VX_API std::string host_path(const std::string& name);
VX_API FILE* open_host_file(const std::string& name, const char* mode);
VX_API bool host_file_exists(const std::string& name);
// Path of name within folder, matched without regard to case when it exists.
VX_API std::string path_in_folder(const std::string& folder, const std::string& name);

// ---- Ini files --------------------------------------------------------------
// The Windows folder, where the diagnostics options file "quelldiag.ini" is
// looked up under its bare name: $WINDIR when set, else "/etc"; a test
// points it at a temporary folder.
VX_API std::string windows_folder();
VX_API void set_windows_folder(const std::string& folder);
// With the original's rules: "quelldiag.ini" lies in the Windows folder (a
// copy beside the host program is not read); any other file name without a
// folder lies beside the host program; sections and keys match without regard to case; a missing file,
// section or key gives the default. ini_get_int reads a leading decimal number
// (0 when the text does not start with one).
VX_API uint32_t ini_get_int(const char* section, const char* key, int32_t def, const char* file);
// Copies the value (or the default) into buf, cut to size-1 characters and
// terminated; returns the number of characters copied.
VX_API size_t ini_get_string(const char* section, const char* key, const char* def, char* buf,
                             size_t size, const char* file);
VX_API bool ini_write_string(const char* section, const char* key, const char* value, const char* file);

// ---- Message boxes, fatal exit, debugger output ----------------------------
enum MessageBoxResult { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7 };
enum MessageBoxFlags : unsigned { kMbOk = 0, kMbOkCancel = 1, kMbYesNo = 4, kMbIconError = 0x10, kMbIconWarning = 0x30, kMbIconInfo = 0x40 };

enum class UiEvent { MessageBox, FatalExit, DebugOutput };
// A sink sees every message box, fatal exit and debugger output. For a message
// box its result is the button pressed. The default sink writes to standard
// error, answers OK, and ends the process on a fatal exit.
using UiSink = std::function<int(UiEvent, const std::string& text, const std::string& caption, unsigned flags)>;
VX_API void set_ui_sink(UiSink sink);  // an empty sink restores the default
VX_API int message_box(const char* text, const char* caption, unsigned flags);
// Ends the process with the text, unless a test's sink takes it; then returns.
VX_API void fatal_app_exit(const char* text);
VX_API void debug_output(const char* text);

// ---- Libraries --------------------------------------------------------------
// Opens lib<name>.so in the folder of the module that holds `anchor` (an
// address inside the calling library), never through a search path.
VX_API void* load_library_beside(const void* anchor, const char* name);
VX_API void* find_symbol(void* library, const char* name);
VX_API void free_library(void* library);
// Folder of the module that holds `anchor`.
VX_API std::string module_folder(const void* anchor);

// ---- Moveable global heap ---------------------------------------------------
enum HeapFlags : unsigned { kGmemFixed = 0, kGmemMoveable = 2, kGmemZeroInit = 0x40 };
using Handle = void*;
// A block's size as the heap reports it: the requested size rounded up to 8.
VX_API Handle global_alloc(unsigned flags, size_t size);
VX_API void* global_lock(Handle h);
VX_API bool global_unlock(Handle h);
VX_API Handle global_free(Handle h);  // null on success, the handle on failure
VX_API size_t global_size(Handle h);  // 0 for a handle that is no block
VX_API Handle global_handle(const void* address);  // null when no block starts there
VX_API uint64_t total_physical_memory();
// Test hooks: the next `count` allocations after `skip` more fail; the physical
// memory that total_physical_memory reports (0 restores the real value).
VX_API void heap_fail(int skip, int count);
VX_API void set_total_physical_memory(uint64_t bytes);
VX_API long heap_live_blocks();

}  // namespace os
