// The head mailbox on registers 224 (data) and 226 (command and status):
// the head sets bit 7 of register 226 while it takes a command and answers
// a command with 128 plus its number in the low byte.
#include <cstdint>

#include "core/registers.h"

// Exchanges commands with the head by polling the two registers a limited number of times.
// Send_mailbox hands over a command and Read_mailbox_reply fetches its answer; probing, switching
// and reading items are built on these two. The data word is written before the command, so it is
// in place when the command arrives. A Head_mailbox_record carries the state from call to call,
// and Mailbox_available probes only while probed is 0. Running out of reads never blocks a caller:
// the exchange simply goes on.
int32_t Send_mailbox(uint32_t data, uint32_t command, Physical_port* port) {
  bool ready = false;
  for (int i = 0; i < kMailboxWaitReads && !ready; ++i)
    ready = (Read_register(port, kRegMailboxCommand) & 0x80u) != 0;
  // A head that never gets ready is sent the command all the same.
  Write_register(port, kRegMailboxData, data);
  Write_register(port, kRegMailboxCommand, command);
  return ready ? 1 : 0;
}

uint32_t Read_mailbox_reply(Physical_port* port, uint32_t command) {
  // Command 9 is answered with 137. The mask keeps the sum within the low byte that is compared.
  const uint32_t expected = (128u + command) & 0xFFu;
  for (int i = 0; i < kMailboxWaitReads; ++i)
    if ((Read_register(port, kRegMailboxCommand) & 0xFFu) == expected) break;
  // Also reached when the expected answer never came; the caller then gets whatever the data
  // register holds.
  return Read_register(port, kRegMailboxData);
}

int32_t Probe_head_mailbox(Head_mailbox_record* record, Physical_port* port) {
  Send_mailbox(kMbxProbe, kMbxProbe, port);
  const uint32_t reply = Read_mailbox_reply(port, kMbxProbe);
  // A head with a mailbox echoes the probe value in the low byte of its data; any other value
  // counts as no mailbox.
  const int32_t available = (reply & 0xFFu) == static_cast<uint32_t>(kMbxProbe) ? 1 : 0;
  if (record != nullptr) {
    record->probed = 1;
    record->available = available;
  }
  return available;
}

namespace {
// Probes the mailbox on first use; true when the head has one.
bool Mailbox_available(Head_mailbox_record* record, Physical_port* port) {
  if (record->probed == 0) Probe_head_mailbox(record, port);
  return record->available != 0;
}
}  // namespace

int32_t Head_mailbox_on(Head_mailbox_record* record, Physical_port* port) {
  // Does nothing more when the mailbox is already on. A null record or a head without a mailbox
  // still leads to a result of 1.
  if (record != nullptr && record->on == 0 && Mailbox_available(record, port)) {
    Send_mailbox(kMbxOn, kMbxOn, port);
    record->on = 1;
    // The saved control words are put back after the head has been sent the on command.
    Restore_head_control_words(port, static_cast<uint32_t>(record->saved_word80),
                               static_cast<uint32_t>(record->saved_word64));
  }
  // Read on every path, even with a null record; the value is dropped.
  Read_register(port, kRegExposureMantissa);
  return 1;
}

int32_t Head_mailbox_off(Head_mailbox_record* record, Physical_port* port) {
  // Relies on the stored probe result and does not probe by itself.
  if (record != nullptr && record->available != 0 && record->on != 0) {
    record->on = 0;
    Send_mailbox(kMbxOff, kMbxOff, port);
  }
  Read_register(port, kRegSerialLines);
  return 1;
}

int32_t Resume_head_mailbox(Head_mailbox_record* record, Physical_port* port) {
  if (record != nullptr && record->on == 0 && Mailbox_available(record, port)) {
    Send_mailbox(kMbxOn, kMbxOn, port);
    Restore_head_control_words(port, static_cast<uint32_t>(record->saved_word80),
                               static_cast<uint32_t>(record->saved_word64));
    Read_head_mailbox_items(record, port);
  }
  return 1;
}

int32_t Suspend_head_mailbox(Head_mailbox_record* record, Physical_port* port) {
  if (record != nullptr && record->available != 0) Send_mailbox(kMbxOff, kMbxOff, port);
  return 1;
}

int32_t Read_head_mailbox_items(Head_mailbox_record* record, Physical_port* port) {
  if (record == nullptr) return 0;
  static const int32_t kOrder[] = {9, 10, 2, 1, 3, 5, 8, 7, 6};
  for (int32_t item : kOrder) {
    Send_mailbox(static_cast<uint32_t>(item), kMbxReadItem, port);
    // The answer is matched against the item number, not against kMbxReadItem.
    const uint32_t reply = Read_mailbox_reply(port, static_cast<uint32_t>(item));
    const int32_t v = static_cast<int32_t>(reply);
    switch (item) {
      case 9: record->item9 = v; break;
      case 10: record->item10 = v; break;
      case 2: record->item2 = v; break;
      // A reply of 2 is stored as 4. A reply of 8 wraps in unsigned arithmetic and becomes -2
      // after the cast.
      case 1: record->item1 = static_cast<int32_t>(6u - reply); break;
      // A reply of 20 is stored as 110.
      case 3: record->item3 = static_cast<int32_t>(150u - 2u * reply); break;
      case 5: record->item5 = v; break;
      case 8: record->item8 = v; break;
      case 7: record->item7 = v; break;
      case 6: record->item6 = v; break;
      default: break;
    }
  }
  // The shift comes from the head: only shifts within the word are made.
  const bool in_word = record->item10 >= 0 && record->item10 < 32;
  // Computed after the loop because it needs both items: 3 shifted by 4 gives 48, while a shift of
  // 32 gives 0.
  record->item9_shifted =
      in_word ? static_cast<int32_t>(static_cast<uint32_t>(record->item9) << record->item10) : 0;
  return 1;
}
