// Prime numbers and pipelining: the sieve, the decomposition and its two
// text forms, and the reports "@@Prime Numbers.txt", "@@Prime Decomp.txt",
// "@@Prime Decomp for Pipelining.txt" and "@@Prime Decomp List.txt". All
// numbers are 16-bit signed.
#include <algorithm>
#include <cstring>

#include "chipdb/wendel.h"
#include "core/manager.h"
#include "core/memory.h"
#include "core/sensor.h"
#include "diag/diag_errors.h"
#include "diag/diag_heads.h"
#include "diag/diag_reports.h"

namespace {

// The sieve and the factor code are int16_t at their interfaces, while loops and products use
// int32_t so that they do not wrap near 32767.
constexpr int32_t kPipelineWidth = 80;
constexpr int32_t kProductColumn = 26;
constexpr int32_t kResultWritten = 0, kResultNoEmPort = 9, kResultNoFile = 21;

// The primes below a limit in a buffer of the memory manager (none when the
// limit gives none or memory is short).
struct Prime_list {
  int16_t* primes = nullptr;
  int16_t count = 0;
  // Sieves twice, first without a list to learn the size, then into the buffer. If the allocation
  // fails, count stays 0, so users need to test count alone.
  explicit Prime_list(int16_t limit) {
    const int16_t n = Sieve_primes(nullptr, limit);
    if (n <= 0) return;
    primes = static_cast<int16_t*>(Alloc_memory(static_cast<size_t>(n) * sizeof(int16_t)));
    if (primes != nullptr) count = Sieve_primes(primes, limit);
  }
  ~Prime_list() {
    if (primes != nullptr) Free_memory(primes);
  }
  // The destructor frees the buffer, so a copy would free it a second time.
  Prime_list(const Prime_list&) = delete;
  Prime_list& operator=(const Prime_list&) = delete;
};

// A decomposition with the room every report keeps.
struct Factors {
  int16_t values[kPrimeFactorRoom] = {};
  int16_t count = 0;
  // Decompose_primes returns early for small n without touching count, and otherwise appends at
  // count, so the zero set above is needed in both cases.
  explicit Factors(int16_t n) { Decompose_primes(n, values, &count); }
};

// Adds one formatted number at length and returns the new length. snprintf reports the length it
// would have liked, so the result is held to size - 1, and a full buffer is left as it is.
int32_t Append(char* text, int32_t size, int32_t length, const char* format, int32_t value) {
  if (length >= size - 1) return length;
  const int n = std::snprintf(text + length, static_cast<size_t>(size - length), format, value);
  return n > 0 ? std::min(size - 1, length + n) : length;
}

}  // namespace

// Returns how many primes lie strictly below limit and, when list is not null, stores them in
// ascending order. A limit of 10 gives 2, 3, 5, 7 and returns 4. The list must have room for that
// count, which a call with a null list supplies. A failed allocation also returns 0.
int16_t Sieve_primes(int16_t* list, int16_t limit) {
  if (limit <= 2) return 0;
  auto* candidate = static_cast<uint8_t*>(Alloc_memory(static_cast<size_t>(limit)));
  if (candidate == nullptr) return 0;
  // Entries 0 and 1 stay unset; the loops below start at 2 and do not read them.
  std::memset(candidate + 2, 1, static_cast<size_t>(limit - 2));
  for (int32_t i = 2; i <= limit / 2; ++i) {
    if (candidate[i] == 0) continue;
    // limit / i can reach limit itself, as with 2 x 5 for a limit of 10. The test before the store
    // keeps that product from writing one byte past the buffer.
    for (int32_t j = 2; j <= limit / i; ++j)
      if (i * j < limit) candidate[i * j] = 0;
  }
  int16_t n = 0;
  for (int32_t i = 2; i < limit; ++i)
    if (candidate[i] != 0) {
      if (list != nullptr) list[n] = static_cast<int16_t>(i);
      ++n;
    }
  Free_memory(candidate);
  return n;
}

// Trial division that appends to factors at *count. The primes must be in ascending order, since
// the loop ends once the rest is smaller than the next prime. With 12 and the primes 2, 3, 5 the
// rest goes 12, 6, 3, 1 and the factors are 2, 2, 3.
void Divide_out_primes(int16_t n, int16_t* factors, int16_t* count, const int16_t* primes, int16_t prime_count,
                       int16_t position) {
  int32_t rest = n;
  int32_t at = position;
  while (at < prime_count && rest >= primes[at] && *count < kPrimeFactorRoom) {
    if (rest % primes[at] != 0) {
      ++at;
      continue;
    }
    // The position does not move after a hit, so a repeated factor is found again on the next
    // pass. The loop condition has already checked the room for this store.
    factors[(*count)++] = primes[at];
    rest /= primes[at];
    if (rest == 1) return;
  }
}

void Decompose_primes(int16_t n, int16_t* factors, int16_t* count) {
  if (factors == nullptr || count == nullptr) return;
  // The limit n / 2 + 1 takes in the primes up to n / 2, enough for a composite n but excluding n
  // itself when it is prime. 13 is tried against 2, 3 and 5, leaves no factor, and so keeps a
  // count of 0, which the reports take as the sign of a prime.
  const Prime_list primes(static_cast<int16_t>(n / 2 + 1));
  if (primes.count == 0) return;
  Divide_out_primes(n, factors, count, primes.primes, primes.count, 0);
}

// Writes 12 as " 2 x 2 x 3", with a leading blank, and returns the length, here 10. A text too
// long for the buffer is cut but stays terminated.
int32_t Format_prime_product(const int16_t* factors, int16_t count, char* text, int32_t size) {
  if (text == nullptr || size <= 0) return 0;
  text[0] = '\0';
  int32_t length = 0;
  for (int16_t i = 0; i < count; ++i) length = Append(text, size, length, i == 0 ? " %d" : " x %d", factors[i]);
  return length;
}

// The shorter form with powers: 12 becomes " 2^2 x 3". Equal factors must stand next to each
// other, as Divide_out_primes leaves them.
int32_t Format_prime_powers(const int16_t* factors, int16_t count, char* text, int32_t size) {
  if (text == nullptr || size <= 0) return 0;
  text[0] = '\0';
  int32_t length = 0;
  for (int16_t i = 0; i < count;) {
    int16_t run = 1;
    while (i + run < count && factors[i + run] == factors[i]) ++run;
    length = Append(text, size, length, i == 0 ? " %d" : " x %d", factors[i]);
    if (run > 1) length = Append(text, size, length, "^%d", run);
    // Steps over the whole run, so each distinct prime is printed once.
    i = static_cast<int16_t>(i + run);
  }
  return length;
}

// The return value is the number of primes whether or not the file could be opened.
int16_t Write_prime_numbers_report(int16_t limit) {
  const Prime_list primes(limit);
  if (primes.count == 0) return 0;
  if (FILE* f = Open_app_file("@@Prime Numbers.txt", "w")) {
    for (int16_t i = 0; i < primes.count; ++i) {
      std::fprintf(f, " %5d,", primes.primes[i]);
      // Ten numbers to a line, and a blank line after every fifth line.
      if ((i + 1) % 10 == 0) std::fputs("\n", f);
      if ((i + 1) % 50 == 0) std::fputs("\n", f);
    }
    std::fclose(f);
  }
  return primes.count;
}

int16_t Write_prime_decomposition_report(int16_t n) {
  const Factors d(n);
  if (FILE* f = Open_app_file("@@Prime Decomp.txt", "w")) {
    // The colon here and the "= " before the first factor join up: 12 prints as ":= 2 x 2 x 3".
    std::fprintf(f, "Prime Decomposition of %d :", n);
    if (d.count == 0) std::fputs(" is a prime number", f);
    for (int16_t i = 0; i < d.count; ++i) std::fprintf(f, i == 0 ? "= %d" : " x %d", d.values[i]);
    std::fclose(f);
  }
  return d.count;
}

// The bounds may come in either order. The return value is the factor count of the largest size
// alone, since each pass overwrites it.
int16_t Write_pipeline_decomposition_report(int16_t first, int16_t last, int16_t border) {
  const int16_t low = std::min(first, last), high = std::max(first, last);
  FILE* f = Open_app_file("@@Prime Decomp for Pipelining.txt", "w");
  if (f != nullptr) {
    Write_report_header(f, "@@Prime Decomp for Pipelining.txt", kPipelineWidth, 0);
    std::fputs("  Mask :                           Gap to\n", f);
    std::fputs("  size := Prime Decomposition      Border\n", f);
    Write_rule_line_only(f, '-', kPipelineWidth, 0, 1);
  }
  int16_t factors = 0;
  // The counter is 32 bits wide, so a high bound of 32767 still ends the loop. The loop also runs
  // without a file, because the return value comes from it.
  for (int32_t s = low; s <= high; ++s) {
    const Factors d(static_cast<int16_t>(s));
    factors = d.count;
    if (f == nullptr) continue;
    // The product form is kept up to 26 characters. 128 has seven factors and just fits with 2 + 6
    // x 4 = 26; 256 would need 30 and is rewritten as " 2^8".
    char text[kPrimeTextBytes];
    if (d.count == 0) std::snprintf(text, sizeof text, " %d [Prime Number]", s);
    else if (Format_prime_product(d.values, d.count, text, sizeof text) > kProductColumn)
      Format_prime_powers(d.values, d.count, text, sizeof text);
    Pad_with_blanks(text, kProductColumn, sizeof text);
    std::fprintf(f, "%s", s == border ? "**" : "  ");
    std::fprintf(f, "%4d :=", s);
    std::fprintf(f, "%s| %3d |\n", text, s - border);
  }
  if (f != nullptr) {
    Write_rule_line_only(f, '=', kPipelineWidth, 0, 1);
    std::fclose(f);
  }
  return factors;
}

// Returns 21 without a file, 9 for a chip without an EM port and 0 otherwise. In the case of 9 the
// file is still written, with a message in place of the table.
int32_t Write_pipeline_list_report(int16_t chip, int16_t largest_predummy) {
  FILE* f = Open_app_file("@@Prime Decomp List.txt", "w");
  if (f == nullptr) return kResultNoFile;
  uint16_t em_length = 0, hw_predummy = 0;
  const int32_t result = Get_chip_readout_length(chip, &em_length, &hw_predummy) ? kResultWritten : kResultNoEmPort;
  // Starts at zero and is copied over only when the chip is found, so the pixel numbers below read
  // as 0 for a chip without a record.
  Chip_info_record geometry{};
  const Chip_database* db = Get_chip_database();
  const Chip_info_record* found = nullptr;
  if (db != nullptr && db->get_cur_chip_info != nullptr && db->get_cur_chip_info(chip, &found) != 0 &&
      found != nullptr)
    geometry = *found;

  Write_report_header(f, "@@Prime Decomp List.txt", kPipelineWidth, 0);
  std::fputs("\n", f);
  Write_sensor_line(f, chip);
  std::fputs("\n", f);
  if (result == kResultNoEmPort) {
    std::fputs("     ***** CCD does not have the EM port \n", f);
  } else {
    const int32_t E = em_length, H = hw_predummy;
    const int32_t P = geometry.pre_pixels + geometry.active_pixels + geometry.post_pixels;
    std::fputs("               |HW PreD|<--- EMSReg (inc Corner & Output regs) -->|\n", f);
    std::fprintf(f, "               | = %2d  |     = %-4d                               |\n", H, E);
    std::fputs("    -----//----+-------+=========+===============//===============+--> ADC\n", f);
    std::fputs("      Active ->|<--- Pre Dmy --->|<------- Pipeline size -------->|\n", f);
    std::fprintf(f, "      = %-4d   |     = %2d        |         = %-4d                 |\n", geometry.active_pixels,
                 geometry.pre_pixels, P);
    Write_rule_line(f, '=', kPipelineWidth, 0, 1, 2);
    Write_rule_line_only(f, '-', kPipelineWidth, 0, 1);
    std::fputs("UDPreD  EMSerRg:         Prime Decomposition of EMSReg\n", f);
    Write_rule_line_only(f, '-', kPipelineWidth, 0, 1);
    // The register and the hardware pre-dummies are shared out anew in each row: k elements are
    // decomposed and T - k are left as pre-dummies. With E = 536 and H = 8, T is 544, and the row
    // for k = 536 shows 8.
    const int32_t T = E + H;
    // The request counts only when it exceeds the hardware pre-dummies; otherwise the table
    // reaches back as far as the chip's own pre_pixels.
    const int32_t M = largest_predummy > H ? largest_predummy : geometry.pre_pixels;
    for (int32_t k = T - M; k <= T; ++k) {
      const Factors d(static_cast<int16_t>(k));
      // The star is tested first, so a row that meets both conditions shows only the star.
      std::fputs(k == P ? "  *" : T - k == H ? "  #" : "   ", f);
      std::fprintf(f, "%2d", T - k);
      if (d.count == 0) {
        std::fprintf(f, "  PN-%4d := %d", k, k);
      } else {
        std::fprintf(f, "     %4d := %d", k, d.values[0]);
        for (int16_t i = 1; i < d.count; ++i) std::fprintf(f, " x %d", d.values[i]);
      }
      std::fputs("\n", f);
    }
    Write_rule_line_only(f, '-', kPipelineWidth, 0, 1);
    std::fputs("    * = Original PreDummies\n    # = HW PreDummies\n   PN = Prime Number\n", f);
    Write_rule_line_only(f, '-', kPipelineWidth, 0, 2);
    std::fprintf(f, "  [User Defined PreD] > [HWPreD (=%d)]:\n", H);
    std::fputs("     Use a part of EMSerial elements as the PreDummy pixels\n\n", f);
    std::fprintf(f, "  [User Defined PreD] < [HWPreD (=%d)]:\n", H);
    std::fputs("     Use a part of HW PreDummies as the EMSerial elements\n", f);
    std::fprintf(f, "     Post Dummies must be >= [HWPreD (=%d)] to avoid contamination\n", H);
  }
  Write_rule_line(f, '=', kPipelineWidth, 0, 1, 0);
  std::fclose(f);
  return result;
}
