// Message boxes, the fatal application exit and debugger output, routed to a
// sink that tests replace.
#include <cstdlib>
#include <mutex>

#include "platform/os.h"

namespace os {
namespace {

std::mutex g_lock;
UiSink g_sink;

int default_sink(UiEvent event, const std::string& text, const std::string& caption, unsigned flags) {
  switch (event) {
    case UiEvent::MessageBox:
      fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
      return (flags & 0xF) == kMbYesNo ? kIdYes : kIdOk;
    case UiEvent::FatalExit:
      fprintf(stderr, "fatal: %s\n", text.c_str());
      fflush(stderr);
      _Exit(3);
    case UiEvent::DebugOutput:
      fprintf(stderr, "%s", text.c_str());
      return 0;
  }
  return 0;
}

int dispatch(UiEvent event, const char* text, const char* caption, unsigned flags) {
  UiSink sink;
  {
    std::lock_guard<std::mutex> g(g_lock);
    sink = g_sink;
  }
  std::string t = text ? text : "";
  std::string c = caption ? caption : "";
  return sink ? sink(event, t, c, flags) : default_sink(event, t, c, flags);
}

}  // namespace

void set_ui_sink(UiSink sink) {
  std::lock_guard<std::mutex> g(g_lock);
  g_sink = std::move(sink);
}

int message_box(const char* text, const char* caption, unsigned flags) {
  return dispatch(UiEvent::MessageBox, text, caption, flags);
}

void fatal_app_exit(const char* text) { dispatch(UiEvent::FatalExit, text, "", 0); }

void debug_output(const char* text) { dispatch(UiEvent::DebugOutput, text, "", 0); }

}  // namespace os
