/*
 * Walks a data file's code section to the record of a wanted routine and parses that record's
 * header. CodeSection::find reads each record id and lets the header reader it was given take the
 * counts, which leaves the file at the start of the code. The caller must then read exactly the
 * code and the run counts, because the next search may go on from that position.
 */
#include "code_section.h"

#include "intrapixel/brisk.h"

namespace brisk {

bool read_platform_head(DataFile& file, int version, RecordHead& head) {
  head = RecordHead{};
  int16_t count;
  if (!file.word(count)) return false;
  if (count < 0) {
    // Minus the number of extra words, the extra words, then the real count.
    if (!file.skip_words(-int32_t{count}) || !file.word(count) || count < 0) return false;
  }
  int16_t runs;
  if (!file.word(runs) || runs < 0) return false;
  head.code_count = count;
  head.run_count = runs;
  return true;
}

bool read_bytecode_head(DataFile& file, int version, RecordHead& head) {
  head = RecordHead{};
  if (version == 0) {
    int16_t pair[2];
    if (!file.words(pair, 2)) return false;
    head.has_time = true;
    // A negative numerator announces the idle routine's pair; the routine's
    // own numerator is its magnitude.
    head.time_num = pair[0] < 0 ? -int32_t{pair[0]} : pair[0];
    head.time_div = pair[1];
    if (pair[0] < 0) {
      int16_t idle[2];
      if (!file.words(idle, 2)) return false;
      head.has_idle = true;
      head.idle_num = idle[0];
      head.idle_div = idle[1];
    }
  }
  int16_t counts[2];
  if (!file.words(counts, 2)) return false;
  // A negative first count is a time numerator: -30, 4, 100, 12 means time 30/4, then 100 code
  // bytes and 12 run counts.
  if (version >= 2 && counts[0] < 0) {
    head.has_time = true;
    head.time_num = -int32_t{counts[0]};
    head.time_div = counts[1];
    if (!file.words(counts, 2)) return false;
  }
  if (counts[0] < 0 || counts[1] < 0) return false;
  head.code_count = counts[0];
  head.run_count = counts[1];
  return true;
}

int CodeSection::find(int16_t id, RecordHead& head) {
  // A higher id than the last continues forward, which relies on records stored in ascending
  // order; an equal or lower one rereads from the section's start.
  if (!started_ || id <= previous_) {
    int16_t count;
    if (!file_.seek(start_) || !file_.word(count) || count < 0) return BRISK_ERR_MALFORMED;
    remaining_ = count;
    started_ = true;
  }
  previous_ = id;
  while (remaining_ > 0) {
    --remaining_;
    int16_t record_id;
    if (!file_.word(record_id) || !reader_(file_, version_, head)) return BRISK_ERR_MALFORMED;
    // With one-byte code, 100 elements and 12 run counts make 124 bytes. The check comes before
    // the match, so a returned record lies wholly inside the file.
    int64_t body = int64_t{head.code_count} * element_bytes_ + 2 * int64_t{head.run_count};
    if (body > file_.size() - file_.position()) return BRISK_ERR_MALFORMED;
    if (record_id == id) return BRISK_OK;
    if (!file_.skip(body)) return BRISK_ERR_MALFORMED;
  }
  return BRISK_ERR_NO_ROUTINE;
}

}  // namespace brisk
