// Loading the DAC offsets table into a camera-head object (see dac_table.h).
#include <cstdio>
#include <cstring>

#include "core/controller_object.h"
#include "core/memory.h"
#include "diag/diag_heads.h"
#include "diag/diag_nvram.h"
#include "diag/diag_nvram_log.h"
#include "heads/dac_table.h"
#include "heads/heads.h"
#include "heads/nvram_protocol.h"
#include "heads/nvram_store.h"
#include "heads/nvram_text.h"

namespace {

// Fetches the DAC offsets as one block of words, from the binary cache, the head's NVRAM or a
// source file, and splits it into up to five groups held by the private block. Load_dac_table
// tries the three in that order and stops at the first success. Whatever the source, the words
// pass through Parse_dac_table, which checks them and copies the groups, so each loader frees its
// own buffer afterwards. The block starts with four words, the first two being the version, then
// an entry count and an entry size for each group, then the data of the groups in order.
constexpr const char* kDacTableName = "CCM_DAC_OFFSETS";
constexpr int32_t kDacMessageType = 3;

void stamp(Controller_object* o, int which) { Nvram_stamp(private_block(o)->load_stamps, which); }

// The second stamp is taken whether or not the parse succeeded, so the pair always encloses one
// complete attempt.
int32_t parse_stamped(Controller_object* o, const uint16_t* words, int32_t word_count) {
  stamp(o, 0);
  const int32_t ok = Parse_dac_table(o, words, word_count);
  stamp(o, 1);
  return ok;
}

void log_load(Controller_object* o, const char* access_source, const char* source, int32_t bytes) {
  Log_dac_table_access_time(o, access_source, bytes);
  Log_nvram_load_time(o, kDacTableName, source, bytes);
}

// LinkError and NoTable are kept apart because Load_dac_table lets the source file overwrite NVRAM
// only after NoTable. That outcome also covers a failed allocation and a table the parser refused.
enum class Nvram_outcome { Loaded, LinkError, NoTable };

Nvram_outcome load_from_nvram(Controller_object* o) {
  const int32_t type = o->controller_type;
  const int32_t header_bytes = 2 * Get_dac_header_words(type);
  // 14 words are the four lead words plus a count and size for each of five groups. A type with a
  // longer header would overrun this array.
  uint16_t header[14] = {};
  if (!Read_nvram_Common(o, kNvramTableDacOffsets, 0, header, header_bytes)) return Nvram_outcome::LinkError;
  int32_t size = 0;
  if (!Get_dac_table_size(type, header, &size)) return Nvram_outcome::NoTable;
  // The size is in bytes, hence the division by 2 where the parser wants words.
  auto* words = static_cast<uint16_t*>(Alloc_memory(static_cast<size_t>(size)));
  if (words == nullptr) return Nvram_outcome::NoTable;
  Nvram_outcome outcome = Nvram_outcome::NoTable;
  // Reads from offset 0 again, header included, because the parser expects the whole block in one
  // piece.
  if (!Read_nvram_Common(o, kNvramTableDacOffsets, 0, words, size)) {
    outcome = Nvram_outcome::LinkError;
  } else if (parse_stamped(o, words, size / 2)) {
    outcome = Nvram_outcome::Loaded;
    log_load(o, "NVRAM", "NVRAM", size);
    // Reached only after a successful parse, so a refused table does not get into the cache.
    if (private_block(o)->cache_nvram != 0) Write_nvram_cache(o, kNvramTableDacOffsets, words, size);
  }
  Free_memory(words);
  return outcome;
}

}  // namespace

int32_t Is_dac_table_version_supported(Controller_object* o) {
  const Camera_private_block* p = private_block(o);
  return Is_dac_table_version_supported(o->controller_type, o->sensor_type, p->dac_table_version[0],
                                        p->dac_table_version[1]);
}

int32_t Parse_dac_table(Controller_object* o, const uint16_t* words, int32_t word_count) {
  Camera_private_block* p = private_block(o);
  const int32_t groups = Get_dac_group_count(o->controller_type);
  int32_t reason = kDacHeaderBadWords;
  // The length is checked before any header word is read. If this test fails, the header check is
  // skipped and reason keeps its initial kDacHeaderBadWords.
  const bool header_in = words != nullptr && word_count >= 4 + 2 * groups;
  if (!header_in || !Check_dac_table_header(words, groups, &reason)) {
    Show_diag_message(o, kDacMessageType, Dac_header_message(reason));
    return 0;
  }
  int32_t needed = 4 + 2 * groups;
  // Adds count times size for each group: two groups of 3 x 2 and 1 x 4 words need 4 + 4 + 6 + 4 =
  // 18 words.
  for (int32_t g = 0; g < groups; ++g) needed += words[4 + 2 * g] * words[5 + 2 * g];
  // The groups must lie inside the words given.
  if (needed > word_count) {
    Show_diag_message(o, kDacMessageType, Dac_header_message(kDacHeaderTooLarge));
    return 0;
  }
  // Stored before the version check because that check takes the version from the private block
  // and not from the words.
  p->dac_table_version[0] = words[0];
  p->dac_table_version[1] = words[1];
  if (!Is_dac_table_version_supported(o)) {
    char text[80];
    std::snprintf(text, sizeof text, "DAC_TABLE_LOAD_FAILED: Unsupported Version (%d.%02d)", words[0], words[1]);
    Show_diag_message(o, kDacMessageType, text);
    return 0;
  }
  // The new groups are gathered here first, so a failed allocation halfway frees only these and
  // leaves the object's present groups in place.
  void* fresh[5] = {};
  const uint16_t* data = words + 4 + 2 * groups;
  for (int32_t g = 0; g < groups; ++g) {
    const auto n = static_cast<uint16_t>(words[4 + 2 * g] * words[5 + 2 * g]);
    fresh[g] = Alloc_memory(2u * n);
    if (fresh[g] == nullptr) {
      for (void* f : fresh)
        if (f != nullptr) Free_memory(f);
      char text[64];
      std::snprintf(text, sizeof text, "DAC_TABLE_LOAD_FAILED: Mem Alloc for Grp%dArr", g + 1);
      Show_diag_message(o, kDacMessageType, text);
      return 0;
    }
    std::memcpy(fresh[g], data, 2u * n);
    // Groups lie back to back, so the next one starts where this one ends.
    data += n;
  }
  // Runs over all five slots and not just the groups of this type: with three groups, slots 3 and
  // 4 end up null with count and size 0. The old arrays are freed only now, when nothing can fail
  // any more.
  for (int32_t g = 0; g < 5; ++g) {
    if (p->dac_groups[g] != nullptr) Free_memory(p->dac_groups[g]);
    p->dac_groups[g] = fresh[g];
    p->dac_entry_counts[g] = g < groups ? words[4 + 2 * g] : 0;
    p->dac_entry_sizes[g] = g < groups ? words[5 + 2 * g] : 0;
  }
  return 1;
}

int32_t Load_dac_table_from_cache(Controller_object* o) {
  int32_t size = 0;
  if (!Read_nvram_cache_header(o, kNvramTableDacOffsets, &size) || size <= 0) return 0;
  auto* words = static_cast<uint16_t*>(Alloc_memory(static_cast<size_t>(size)));
  if (words == nullptr) return 0;
  int32_t ok = Read_nvram_cache(o, kNvramTableDacOffsets, words, size);
  // Cached words get the same checks as those from NVRAM; a refused table returns 0, and the
  // caller goes on to the head.
  if (ok) ok = parse_stamped(o, words, size / 2);
  Free_memory(words);
  if (ok) log_load(o, "Binary Data File", "Bin File", size);
  return ok;
}

int32_t Load_dac_table_from_nvram(Controller_object* o) { return load_from_nvram(o) == Nvram_outcome::Loaded; }

// Reads the file twice: with a null buffer to learn the count in words, then into a buffer of that
// size. A type without a source file returns 0 at once.
int32_t Load_dac_table_from_source(Controller_object* o, bool write_to_nvram) {
  const int32_t type = o->controller_type;
  const char* file = Dac_table_source_file(type);
  if (file == nullptr) return 0;
  int32_t count = 0;
  int32_t r = Read_godac_table(type, o->sensor_type, file, nullptr, &count);
  if (Map_table_error_code(r, nullptr) != 0 || count <= 0) return 0;
  auto* words = static_cast<uint16_t*>(Alloc_memory(static_cast<size_t>(count) * 2));
  if (words == nullptr) return 0;
  int32_t result = 0;
  r = Read_godac_table(type, o->sensor_type, file, words, &count);
  if (r == kTableOk && parse_stamped(o, words, count)) {
    if (!write_to_nvram) {
      result = 1;
    } else {
      // From here the return value is that of the NVRAM write. The log and the cache follow only
      // if it succeeds, and without write_to_nvram neither is touched.
      result = Write_nvram_Common(o, kNvramTableDacOffsets, 0, words, count * 2);
      if (result) {
        log_load(o, file, "Src File", count * 2);
        if (private_block(o)->cache_nvram != 0) Write_nvram_cache(o, kNvramTableDacOffsets, words, count * 2);
      }
    }
  }
  Free_memory(words);
  return result;
}

int32_t Load_dac_table(Controller_object* o) {
  if (o == nullptr || o->private_block == nullptr) return 0;
  // A cache that is missing or refused is no error: loading goes on with NVRAM, which writes the
  // cache anew when it succeeds.
  if (private_block(o)->cache_nvram != 0 && Load_dac_table_from_cache(o)) return 1;
  const Nvram_outcome outcome = load_from_nvram(o);
  if (outcome == Nvram_outcome::Loaded) return 1;
  const Diag_block* d = Get_diag_block(o);
  // The source file is used only if the diagnostic block asks for it; without that block the load
  // ends here with 0.
  if (d == nullptr || d->load_from_src_file == 0) return 0;
  // A header that could not be read at all says nothing about the table in
  // NVRAM: the source file serves this open but does not overwrite it.
  return Load_dac_table_from_source(o, outcome != Nvram_outcome::LinkError);
}
