#pragma once
// The camera head's scan sequencer: runs the vertical program of a scan page
// word by word (JMP_MARK runs once, the body through JMP_EXEC runs count
// times in all, the count word is no instruction), each H_EN running the
// next horizontal line program (inside a vertical loop the same ones on
// every pass), EOL ending a line and EOF the frame.
//
// Sensor model: image rows (and storage rows in frame transfer) over a serial
// register. What each selector does comes from selector tables. A conversion
// is (row shifts since frame start mod 256) << 8 | (pixel shifts since line
// start mod 256); the conversions of the lines make the frame (a frame-end
// selector closes one frame and starts the next pass). Every executed
// word adds its time from a slot table: the larger of its flag part's and
// its selector's time; a loop end costs its first, intermediate or last
// pass's time (0x0400, 0x0401, 0x0402).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// Return: image rows moved back (Kupfel accumulations), nothing reaches the
// serial register.
// EndFrame: the lines so far are one frame; the next pass starts a new one
// (its rows counted from 0 again).
enum class VerticalAction { Dummy, ShiftImage, ShiftStorage, ShiftBoth, Setup, Return, EndFrame };
// Bias: a pixel converted for the head's own bias correction (PBC); it
// shifts the register and takes its time but does not reach the frame.
// Info: the next word of the frame information (the custom counters) goes
// into the line; Pad: a padding pixel of 0 (neither shifts the register).
enum class HorizontalAction { Dummy, Skip, Convert, Accumulate, GroupSkip, Bias, Info, Pad };

struct ScanTables {
  std::map<uint16_t, VerticalAction> vertical;
  std::map<uint16_t, HorizontalAction> horizontal;
  bool frame_transfer = false;  // image shifts go into the storage area
  // Lines of the output register's pipeline (the EM register): a line
  // program's conversions carry the row that was in the register that many
  // line programs earlier (0 before the first).
  uint32_t line_lag = 0;
  // Pixels one conversion delivers (a sensor read in units of several
  // pixels): the conversion at pixel shift p gives the pixels (p - 1) x w + 1
  // to p x w of its line, each row << 8 | (pixel mod 256).
  uint32_t convert_width = 1;
  // The words Info pixels send, in turn (CameraHead fills them from its
  // custom counters at each run).
  std::vector<uint16_t> info_words;
  // Pixels clocked by one horizontal word (the head's pixel prebinning): a
  // converting word gives that many conversions.
  uint32_t pixels_per_word = 1;
  // A sensor read row by row without vertical shifts: each H_EN moves the
  // next row into the output (counted as a row shift).
  bool row_per_line = false;
  // Two outputs, one at each end of the serial register: every conversion
  // also comes through the right output, from the mirror position of the
  // register (2 T + 1 - p for the pixel shift p of a line that shifted T
  // pixels). A line is sent as the left output's conversions followed by
  // the right output's in column order (the reverse of its reading order),
  // so a mirror-symmetric pair of half lines makes the whole line.
  bool two_halves = false;
  // Low bits of the row count a conversion carries (8: rows mod 256), and
  // the flag the conversions of every second pass carry (0: none).
  uint32_t row_bits = 8;
  uint16_t pass_flag = 0;
  // Time of a word part (horizontal flag, value: a selector or a flag part).
  std::map<std::pair<bool, uint16_t>, double> times;
  // Keep, for each conversion, the sensor cells it summed (ScanRun::sources).
  bool track_sources = false;
};

// The pixels one conversion summed, in shifts counted from 1 since its line
// began: those shifted into the output well since it was last emptied (a
// conversion, a skip, a skipped group or a bias pixel empties it;
// accumulating pixels do not). Frame information and padding words have
// pixel_last 0.
struct PixelSource {
  uint32_t pixel_first, pixel_last;
};
// The generic selectors: vertical 0 dummy, 1 image, 2 storage, 3 both, 4
// set-up, 5 return shift, 17/18/19 the _DG shifts of image, storage and
// both, 20 the closing _DG step; horizontal 0 and 24 dummies, 1 skip, 2 and
// 5 convert, 3 and 4 accumulate, 17 and 25 skipped groups, and the PBC
// pixels 6, 7, 19, 20, 21, 23 as bias pixels (not in the frame).
ScanTables Generic_scan_tables();

struct ScanRun {
  bool ok = false;
  std::string error;                          // why no frame
  std::vector<std::vector<uint16_t>> lines;   // converted lines (lines without conversions left out)
  // With ScanTables::track_sources: one entry per word of `lines`, the H_EN
  // (counted from 0) that ran each line, and the rows shifted into the
  // serial register by each H_EN (a line program reads the rows shifted
  // since the one before), so that a model can place a line's rows behind
  // a pipeline of its own.
  std::vector<std::vector<PixelSource>> sources;
  std::vector<uint32_t> line_h_en;
  std::vector<uint32_t> h_en_rows;
  double time_us = 0;
  uint32_t row_shifts = 0;                    // rows shifted into the serial register
  uint32_t image_shifts = 0;                  // image rows moved (into storage or the register)
  uint32_t pixel_shifts = 0;
  uint32_t h_en_count = 0;
  uint32_t return_shifts = 0;                 // image rows moved back
  uint32_t bias_pixels = 0;                   // PBC pixels converted for the head
  // The first line of each frame in `lines` (a frame-end selector closes a
  // frame; frames without lines are left out). Empty when no line was made.
  std::vector<size_t> frame_starts;
  // The pixels of each frame, its lines one after the other.
  std::vector<std::vector<uint16_t>> frames() const;
  // The frame as width x height when every line has the same length.
  bool rectangular(uint32_t* width, uint32_t* height) const;
};

ScanRun Run_scan_page(const ScanTables& tables, const std::vector<uint16_t>& vertical,
                      const std::vector<uint16_t>& horizontal);

}  // namespace sim
