#pragma once
// Error reporting of Vantix32: reports by message number to the host's
// callbacks, the fallback message boxes behind the library-wide message-box
// switch (parameter 240), and the fatal path.
#include <cstddef>
#include <cstdint>

#include "platform/export.h"

struct Controller_object;

// The host's three callbacks: a message by number (severity, number), a
// message text (severity, text) and a fatal error (text).
using Vantix_MessageIdCallback = int32_t (*)(int32_t severity, int32_t number);
using Vantix_MessageTextCallback = int32_t (*)(int32_t severity, const char* text);
using Vantix_FatalCallback = int32_t (*)(const char* text);

// Stores the three references as given; null restores the fallback of that one.
// Exported by this file (errors.cpp).
VX_EXPORT void Vantix_Initialize_Error_CallBacks(Vantix_MessageIdCallback message_by_number,
                                                 Vantix_MessageTextCallback message_text,
                                                 Vantix_FatalCallback fatal);

// Kind of error a routine reports with its own routine-name number (70..139).
enum Error_category : int32_t {
  kCategoryGenericCalled = 176,   // "CM: Generic routine should not have been called: "
  kCategoryNotImplemented = 177,  // "CM: The routine is not implemented: "
  kCategoryNoMemory = 178,        // "CM: No more free memory available: "
  kCategoryOutOfRange = 179,      // "CM: Parameter out of range: "
  kCategoryIllegalSpec = 180,     // an illegal parameter given (its text is in VantixTXT32)
  kCategoryIllegalFileName = 181, // "CM: Illegal file name: "
  kCategoryNoPattern = 182,       // "CM: No image pattern specified: "
};

constexpr int32_t kErrorSeverity = 3;
constexpr size_t kMessageTextBytes = 100;   // texts shown in boxes
constexpr size_t kJoinedTextLimit = 199;    // Show_error_text2: characters in all
constexpr const char* kErrorBoxTitle = "Vantix DLL";
constexpr int32_t kMsgWrongMemPointer = 159;   // "Xfree:WRONG MEM POINTER"
constexpr int32_t kMsgCannotEvaluateMemory = 160;

// The message-box switch: fallback boxes appear only while it equals 1.
int32_t Get_message_box_switch();
void Set_message_box_switch(int32_t value);

// The text of message `number` into buffer (at most size-1 characters, always
// terminated; empty when there is no such text). Returns buffer.
char* Load_message_text(int32_t number, char* buffer, size_t size);
// Message-by-number callback, else a warning box while the switch is 1.
int32_t Report_message_id(int32_t severity, int32_t number);
// Message-text callback, else a warning box while the switch is 1.
int32_t Show_message_text(int32_t severity, const char* text);
// Fatal callback, else the process ends with the text. 0 when the callback returns.
int32_t Fatal_message_text(const char* text);
// Loads the message and hands it to Fatal_message_text; 1.
int32_t Fatal_message_id(int32_t number);
// Records severity 3 and the number in the object (when not null) and reports it; 1.
int32_t Set_controller_error(Controller_object* object, int32_t number);
// As Set_controller_error; the category only documents the kind of error.
int32_t Report_routine_error(Controller_object* object, int32_t category, int32_t number);
// Show_message_text(3, text); 1.
int32_t Show_error_text(const char* text);
// Joins the two texts (at most 199 characters) and shows them with severity 3; 1.
int32_t Show_error_text2(const char* first, const char* second);
// The memory manager's box: while the switch is 1, text "Error_report" titled
// with the given text; 0.
int32_t Show_error_report(const char* text);
// "Vantix DLL INTERNAL ERROR: " shown as Show_error_text does; 1.
int32_t Show_internal_error();
