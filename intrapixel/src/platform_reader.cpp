// Reader of the platform layouts (types 11 to 18): the files of the newer
// camera heads, with code in 16-bit words.
#include <cstring>

#include "code_section.h"
#include "data_file.h"
#include "group_search.h"
#include "heap_buffer.h"
#include "intrapixel/brisk.h"
#include "intrapixel/brisk_layout.h"
#include "readers.h"
#include "run_length.h"

namespace brisk {

namespace {

Brisk_platform_layout layout_of(int type, int version, int16_t s) {
  Brisk_platform_layout l{};
  Brisk_get_platform_layout(type, version, s, &l);
  return l;
}

// Takes the caller's summary pointer, which may be null; put then does nothing, so the code that
// fills or fails needs no test of its own.
class Summary {
 public:
  explicit Summary(void* words) : words_(static_cast<int16_t*>(words)) {}
  void put(int index, int32_t value) {
    if (words_ != nullptr && index >= 0 && index < BRISK_SUMMARY_WORDS) words_[index] = static_cast<int16_t>(value);
  }

 private:
  int16_t* words_;
};

// Each put advances i, so a word's place depends on all the puts before it in its case; adding or
// dropping one shifts the rest. The order differs by type: 18 puts s before the rate, and 17
// leaves s out.
void fill_summary(Summary& out, int type, int version, int minor, const int16_t* row, const int16_t* grp,
                  int16_t rate, int16_t s) {
  int i = 0;
  auto put = [&](int32_t v) { out.put(i++, v); };
  auto rows = [&](int from, int to) {
    for (int k = from; k <= to; ++k) put(row[k]);
  };
  auto grps = [&](int from, int to) {
    for (int k = from; k <= to; ++k) put(grp[k]);
  };
  switch (type) {
    case 11:
      // Both branches write five words, so the group words start at index 5 for either version.
      if (version >= 2) {
        rows(7, 10);
        put(row[12]);
      } else {
        rows(6, 10);
      }
      grps(5, 8);
      if (version > 1 || minor > 7) {
        put(version);
        put(minor);
      } else {
        // Stepping over indexes 9 and 10 keeps the next three values at 11, 12 and 13.
        i += 2;  // the caller's words stay as they were
      }
      put(version >= 2 ? row[11] : 0);
      put(rate);
      put(s);
      break;
    case 12:
      rows(6, 10);
      put(version);
      put(minor);
      put(rate);
      put(s);
      break;
    case 13:
    case 15:
      rows(7, 12);
      grps(5, 8);
      put(version);
      put(minor);
      put(rate);
      put(s);
      break;
    case 14:
      put(version);
      put(minor);
      put(rate);
      put(s);
      grps(2, 4);
      break;
    case 16:
      put(version);
      put(minor);
      put(rate);
      put(s);
      break;
    case 17:
      put(version);
      put(minor);
      grps(3, 4);
      put(rate);
      break;
    default:  // 18
      rows(7, 12);
      put(s);
      put(rate);
      grps(6, 9);
      put(version);
      put(minor);
      break;
  }
}

}  // namespace

int read_platform_file(const std::string& path, int type, const PatternRequest& rq) {
  Summary summary(rq.summary);
  int version = 0;
  int minor = 0;
  // The file's version is not known yet, so the place of the version words is looked up with
  // version 1; fail needs it from the first read on.
  int fail_major = layout_of(type, 1, rq.port).fail_major;
  // Captures version and minor by reference, so it reports what has been read so far and 0 for the
  // rest.
  auto fail = [&](int error) {
    summary.put(fail_major, version);
    summary.put(fail_major + 1, minor);
    summary.put(BRISK_ERROR_WORD, error);
    return 0;
  };

  DataFile file;
  if (!file.open(path)) {
    summary.put(0, BRISK_ERR_NO_FILE);
    return 0;
  }
  // Header: minus the major version, the minor version, the type, the offset.
  int16_t w;
  if (!file.word(w)) return fail(BRISK_ERR_VERSION_READ);
  // The header holds the major version negated: a word of -3 means version 3.
  version = -w;
  if (version > layout_of(type, 1, rq.port).newest_version) return fail(BRISK_ERR_NEWER_FILE);
  if (!file.word(w)) return fail(BRISK_ERR_VERSION_READ);
  minor = w;
  if (!file.word(w)) return fail(BRISK_ERR_TYPE_READ);
  if (w != type) return fail(BRISK_ERR_WRONG_TYPE);
  int16_t offset;
  if (!file.word(offset)) return fail(BRISK_ERR_OFFSET_READ);
  // Offsets count from the end of the 8-byte header, and the sum is cut to an even byte: 100 and
  // 101 both give 108.
  int64_t code_start = 2 * ((int64_t{offset} + 8) / 2);

  Brisk_platform_layout lay = layout_of(type, version, rq.port);
  HeapBuffer<int16_t> row(lay.row_words);
  HeapBuffer<int16_t> grp(lay.data_words);
  if (!row.ok() || !grp.ok()) return fail(BRISK_ERR_MEMORY);
  // With take_last_scheme false, a rate the group lacks ends in BRISK_ERR_NO_SENSOR instead of
  // falling back to another row.
  GroupLayout groups{lay.row_words, lay.data_words, lay.port_column, lay.wanted_port, false};
  int found = find_scheme(file, rq.sensor, rq.rate, groups, row.data(), grp.data());
  if (found != BRISK_OK) return fail(found);

  // Expand the R routines of the row, each as a count word and its words.
  HeapBuffer<int16_t> scratch(rq.code == nullptr ? BRISK_PLATFORM_CODE_WORDS : 0);
  int16_t* out = rq.code != nullptr ? static_cast<int16_t*>(rq.code) : scratch.data();
  if (out == nullptr) return fail(BRISK_ERR_MEMORY);
  // Counts are kept here until every routine has expanded, so a failure leaves state_counts
  // untouched, though code may already hold earlier routines.
  int32_t counts[8] = {};
  int64_t used = 0;
  CodeSection section(file, code_start, read_platform_head, version, 2);
  // The first words of the row are the routine ids, and their order sets the order of the output.
  for (int32_t r = 0; r < lay.routines; ++r) {
    RecordHead head;
    int status = section.find(row[r], head);
    if (status != BRISK_OK) return fail(status);
    HeapBuffer<int16_t> code(head.code_count);
    HeapBuffer<int16_t> runs(head.run_count);
    if (!code.ok() || !runs.ok()) return fail(BRISK_ERR_MEMORY);
    // The run table directly follows the code words, so the two reads cannot change places.
    if (!file.words(code.data(), head.code_count) || !file.words(runs.data(), head.run_count))
      return fail(BRISK_ERR_MALFORMED);
    // Makes sure the count word has room before the space after it is offered to expand_runs.
    if (used + 1 > BRISK_PLATFORM_CODE_WORDS) return fail(BRISK_ERR_MALFORMED);
    int64_t n = expand_runs(code.data(), head.code_count, runs.data(), head.run_count, out + used + 1,
                            BRISK_PLATFORM_CODE_WORDS - used - 1);
    if (n < 0) return fail(BRISK_ERR_MALFORMED);
    // The count is known only after expansion, so its word is left free and filled now. A first
    // routine of 5 words sets out[0] to 5, fills out[1] to out[5] and puts the next count at
    // out[6].
    out[used] = static_cast<int16_t>(n);
    used += 1 + n;
    counts[r] = static_cast<int32_t>(n);
  }

  if (rq.state_counts != nullptr) {
    auto* sc = static_cast<uint16_t*>(rq.state_counts);
    for (int32_t r = 0; r < lay.routines; ++r) sc[r] = static_cast<uint16_t>(counts[r]);
    // The extra counts come from the start of the group data and follow the routine counts: with 3
    // routines, grp[0] goes to sc[3].
    for (int32_t k = 0; k < lay.extra_counts; ++k) sc[lay.routines + k] = static_cast<uint16_t>(grp[k]);
  }
  fill_summary(summary, type, version, minor, row.data(), grp.data(), rq.rate, rq.port);
  return 1;
}

}  // namespace brisk
