// Error reporting: the host's three callbacks, the fallback message boxes
// behind the message-box switch, and the fatal path. Texts come from
// VantixTXT32 by number and are always loaded into bounded buffers.
#include "core/errors.h"

#include <cstdio>
#include <cstring>

#include "core/controller_object.h"
#include "platform/os.h"
#include "texts/vantixtxt.h"

namespace {

// Delivers error numbers and texts to the host through three callbacks held in process-wide state
// that starts out null. When the callback for a route is null, a number or text goes to a warning
// box if the switch is 1 and is dropped otherwise, while a fatal text goes to os::fatal_app_exit.
// Set_controller_error records the error in the object first and then takes the number route.
struct Error_callbacks {
  Vantix_MessageIdCallback message_by_number;
  Vantix_MessageTextCallback message_text;
  Vantix_FatalCallback fatal;
};

Error_callbacks g_callbacks = {nullptr, nullptr, nullptr};
int32_t g_message_box_switch = 0;

void Warning_box(const char* text) {
  os::message_box(text != nullptr ? text : "", kErrorBoxTitle, os::kMbOk | os::kMbIconWarning);
}

}  // namespace

VX_EXPORT void Vantix_Initialize_Error_CallBacks(Vantix_MessageIdCallback message_by_number,
                                                 Vantix_MessageTextCallback message_text,
                                                 Vantix_FatalCallback fatal) {
  g_callbacks.message_by_number = message_by_number;
  g_callbacks.message_text = message_text;
  g_callbacks.fatal = fatal;
}

int32_t Get_message_box_switch() { return g_message_box_switch; }
// One switch serves the whole process. Install_methods_Generic sets it to 0 for each new
// controller, so a host that wants the boxes has to set 1 again after creating one.
void Set_message_box_switch(int32_t value) { g_message_box_switch = value; }

char* Load_message_text(int32_t number, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return buffer;
  // The text library takes a signed 32-bit size, so a larger size_t is capped here; a plain cast
  // could turn it negative.
  const int32_t limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
  if (Vantix_LoadString(number, buffer, limit) <= 0) buffer[0] = '\0';
  // Whatever the text library did, the text ends inside the buffer.
  buffer[size - 1] = '\0';
  return buffer;
}

int32_t Report_message_id(int32_t severity, int32_t number) {
  if (g_callbacks.message_by_number != nullptr) return g_callbacks.message_by_number(severity, number);
  if (g_message_box_switch == 1) {
    char text[kMessageTextBytes];
    Warning_box(Load_message_text(number, text, sizeof text));
  }
  return 0;
}

int32_t Show_message_text(int32_t severity, const char* text) {
  if (g_callbacks.message_text != nullptr) return g_callbacks.message_text(severity, text != nullptr ? text : "");
  if (g_message_box_switch == 1) Warning_box(text);
  return 0;
}

// With a callback installed this returns to its caller once the callback does, so code after a
// fatal call can still run.
int32_t Fatal_message_text(const char* text) {
  const char* t = text != nullptr ? text : "";
  if (g_callbacks.fatal != nullptr) {
    g_callbacks.fatal(t);
    return 0;
  }
  os::fatal_app_exit(t);
  return 0;
}

int32_t Fatal_message_id(int32_t number) {
  char text[kMessageTextBytes];
  Fatal_message_text(Load_message_text(number, text, sizeof text));
  return 1;
}

int32_t Set_controller_error(Controller_object* object, int32_t number) {
  if (object == nullptr) return 1;
  // Recorded before the host hears of it, so the callback sees the new number.
  object->error_severity = kErrorSeverity;
  object->error_message = number;
  Report_message_id(kErrorSeverity, number);
  return 1;
}

// The category is neither stored nor passed on; only the number reaches the object and the host.
int32_t Report_routine_error(Controller_object* object, int32_t category, int32_t number) {
  return Set_controller_error(object, number);
}

int32_t Show_error_text(const char* text) {
  Show_message_text(kErrorSeverity, text);
  return 1;
}

int32_t Show_error_text2(const char* first, const char* second) {
  char joined[kJoinedTextLimit + 1];
  // A pair that is too long is cut at kJoinedTextLimit characters, and snprintf still terminates
  // it.
  std::snprintf(joined, sizeof joined, "%s%s", first != nullptr ? first : "", second != nullptr ? second : "");
  Show_message_text(kErrorSeverity, joined);
  return 1;
}

int32_t Show_error_report(const char* text) {
  if (g_message_box_switch == 1) os::message_box("Error_report", text != nullptr ? text : "", os::kMbOk);
  return 0;
}

int32_t Show_internal_error() { return Show_error_text("Vantix DLL INTERNAL ERROR: "); }
