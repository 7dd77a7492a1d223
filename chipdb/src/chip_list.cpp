// The cleaned-up chip list "ccdlistWS.db": the chips that a chosen set of
// newer cameras supports, as a C source text sorted by chip number.
#include <cstdarg>
#include <string>

#include "chip_tables.h"

namespace wendel {

namespace {

// Tessmar (0x00040000) and Nelto (0x00080000) lie inside this set, so with the legacy option their
// chips carry the legacy name besides their own.
constexpr uint32_t kLegacySet = 0x000E100F;  // types 2, 3, 5, 10, 15 to 18, 24, 25, 26
// Tessmar is not in this range, so mask 0 leaves out chips whose only newer bit is Tessmar; mask
// bit 0x200 still selects them.
constexpr uint32_t kAllFamilies = 0x0FF80000;  // Nelto to Dasku-HS

// Chip number and display name are written even with options 0; the bits add to that. kOptLegacy
// lets mask bit 0x400 take effect and turns on the legacy name, its definition line and its count.
enum Option : uint32_t {
  kOptEnumString = 0x01,
  kOptGeometry = 0x02,
  kOptSupport = 0x04,
  kOptReadout = 0x08,
  kOptStatistics = 0x10,
  kOptStructure = 0x20,
  kOptCameraBits = 0x40,
  kOptLegacy = 0x80,
};

// Support names in the order of the support text; the legacy name stands for
// any bit of the legacy set.
struct SupportName {
  const char* name;
  uint32_t bits;
};
constexpr SupportName kSupportNames[] = {
    {"SpGulta", kGulta},  {"SpSKVLN", kOskavelLN}, {"SpZOR_V", kZorV},   {"SpZOR1D", kKarvokIR},
    {"SpYRVN3", kYarvane}, {"SpNELTO", kNelto},    {"SpDasku", kDasku},  {"SpDskHS", kDaskuHS},
    {"SpTSSMR", kTessmar}, {"SpGv10P", kKarvok},   {"SpLegcy", kLegacySet},
};
// Must stay the position of SpLegcy in kSupportNames: the chip loop skips this entry without the
// legacy option, and the statistics read its counter by this index.
constexpr size_t kLegacyIndex = 10;

// Order of the statistics lines, as indexes into kSupportNames.
struct StatLine {
  const char* format;
  size_t index;
};
// The indexes also address the counters, so reordering kSupportNames means renumbering them here.
// The legacy line is absent because it depends on an option too; write_chip_list prints it after
// these.
constexpr StatLine kStatLines[] = {
    {"    SpGulta: %3d\n", 0}, {"    SpSKVLN: %3d\n", 1}, {"    SpZOR_V: %3d\n", 2},
    {"    SpZOR1D: %3d\n", 3}, {"    SpYRVN3: %3d\n", 4}, {"    SpDasku: %3d\n", 6},
    {"    SpDskHS: %3d\n", 7}, {"    SpGv10P: %3d\n", 9}, {"    SpNELTO: %3d\n", 5},
    {"    SpTssmr: %3d\n", 8},
};

// Remembers whether any write failed, so that a short file is not reported
// as written.
class Writer {
 public:
  explicit Writer(FILE* file) : file_(file) {}
  // The format attribute counts the implicit this as argument 1, hence 2 and 3. A failure sticks
  // once seen, so callers can keep writing and ask failed() at the end.
  void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    if (std::vfprintf(file_, format, args) < 0) failed_ = true;
    va_end(args);
  }
  // Covers only what stdio has noticed so far. Buffered text can still fail when fclose flushes
  // it, so the result of the close has to be checked as well.
  bool failed() const { return failed_ || std::ferror(file_) != 0; }

 private:
  FILE* file_;
  bool failed_ = false;
};

// The first match wins: a chip with both 0x01 and 0x02 is shown as full frame. A chip with only
// 0x80 comes out as HRM_UNKNOWN.
const char* readout_name(uint8_t readout) {
  if (readout & kFullFrame) return "HRM_FULL_FRAME";
  if (readout & kFrameTransfer) return "HRM_FRAME_TRANSFER";
  if (readout & kInterline) return "HRM_INTERLINE";
  return "HRM_UNKNOWN";
}

// These values belong to the generated text alone and are neither the table's support bits nor the
// mask bits: Tessmar is 0x2 here, 0x00040000 in the table and 0x200 in the mask.
void write_camera_bits(Writer& w, bool legacy) {
  w.put("//=====================================================\n");
  w.put("//  Definition of Supported Cameras\n");
  w.put("//-----------------------------------------------------\n");
  w.put("#define SpNELTO  0x00000001L // NELTO   (LEGACY)\n");
  w.put("#define SpTSSMR  0x00000002L // Tessmar\n");
  w.put("#define SpGulta  0x00000004L // Kupfel cam (WQ08)\n");
  w.put("#define SpSKVLN  0x00000008L // OSKAVEL-LN\n");
  w.put("#define SpZOR_V  0x00000010L // ZOR-V\n");
  w.put("#define SpZOR1D  0x00000020L // ZOR 1D\n");
  w.put("#define SpYRVN3  0x00000040L // Yarvane3\n");
  w.put("#define SpDasku  0x00000080L // Dasku\n");
  w.put("#define SpDskHS  0x00000100L // Dasku-HS\n");
  w.put("#define SpGv10P  0x00000200L // Gavrin10Plus\n");
  if (legacy) w.put("#define SpLegcy  0x00000400L // Legacy cameras\n");
  w.put("\n\n");
}

// The generated initialisers are positional, so these members must keep the order, and depend on
// the same options, as the values in write_chip_list.
void write_structure(Writer& w, uint32_t options) {
  w.put("//=====================================================\n");
  w.put("//  CCD Database Structure\n");
  w.put("//-----------------------------------------------------\n");
  w.put("typedef struct LSDDB\n");
  w.put("{\n");
  w.put("  zy16s EnumVal;      /* Sensor (enum)   */\n");
  if (options & kOptEnumString) w.put("  zy8s  EnumStr[48];  /* Enum String     */\n");
  w.put("  zy8s  CCDName[48];  /* Sensor Name     */\n");
  if (options & kOptSupport) w.put("  zy32u ContSup;      /* Cont Support    */\n");
  if (options & kOptReadout) w.put("  zy8u ReadModeSup;   /* Readout Support */\n");
  if (options & kOptGeometry) {
    w.put("  zy16s Ser;          /* Active Pixels   */\n");
    w.put("  zy16s preSer;       /* PrePixel Dummy  */\n");
    w.put("  zy16s pstSer;       /* PostPixel Dummy */\n");
    w.put("  zy16s TapSer;       /* Tap Size        */\n");
    w.put("  zy16s Par;          /* Active Lines    */\n");
    w.put("  zy16s prePar;       /* PreLine Dummy   */\n");
    w.put("  zy16s pstPar;       /* PostLine Dummy  */\n");
    w.put("  zy16s FtD;          /* FrameXfer Dummy */\n");
    w.put("  zy16s TapPar;       /* Tap Size        */\n");
  }
  w.put("} LDB, *LDBPtr, **LDBHndl;\n\n\n");
}

}  // namespace

// Translates mask bits into table support bits. Mask 0 means the default families, while a
// non-zero mask with no usable bit, such as 0x800, gives 0 and so an empty list.
uint32_t chip_list_selection(uint32_t camera_mask, uint32_t options) {
  if (camera_mask == 0) return kAllFamilies;
  // The position in this array is the mask bit: bit 0 picks Gulta, bit 9 Tessmar. Reordering it
  // would change what the callers' masks mean.
  static constexpr uint32_t kMaskBits[] = {kGulta,   kOskavelLN, kZorV,  kKarvokIR, kYarvane,
                                           kDasku,   kDaskuHS,   kKarvok, kNelto,   kTessmar};
  uint32_t selection = 0;
  for (size_t i = 0; i < sizeof kMaskBits / sizeof kMaskBits[0]; ++i)
    if (camera_mask & (1u << i)) selection |= kMaskBits[i];
  // Bit 0x400 needs the legacy option as well; mask 0x400 alone selects nothing.
  if ((camera_mask & 0x400) && (options & kOptLegacy)) selection |= kLegacySet;
  return selection;
}

// Writes the optional definitions, the array and the optional statistics in one pass. The file
// stays open for the caller to close, and write errors are only evaluated at the end.
int write_chip_list(FILE* file, uint32_t camera_mask, uint32_t options) {
  Writer w(file);
  const bool legacy = (options & kOptLegacy) != 0;
  const uint32_t selection = chip_list_selection(camera_mask, options);

  if (options & kOptCameraBits) write_camera_bits(w, legacy);
  if (options & kOptStructure) write_structure(w, options);

  w.put("//=====================================================\n");
  w.put("//  CCD Database\n");
  w.put("//-----------------------------------------------------\n");
  w.put("LDB CCDListWS[] =\n{\n");

  // The selected chips in table order, then sorted by chip number.
  int16_t chips[kChipInfoRows];
  // A table row adds at most one entry, so the array of kChipInfoRows cannot overflow.
  size_t count = 0;
  for (const Chip_info_record& row : kChipInfo)
    if (row.support & selection) chips[count++] = row.chip;
  // Written as i + 1 < count because count is unsigned: count - 1 would wrap to a huge value for
  // an empty selection.
  for (size_t i = 0; i + 1 < count; ++i)
    for (size_t j = i + 1; j < count; ++j)
      if (chips[j] < chips[i]) {
        int16_t t = chips[i];
        chips[i] = chips[j];
        chips[j] = t;
      }

  // Runs parallel to kSupportNames, one counter per name.
  int counters[sizeof kSupportNames / sizeof kSupportNames[0]] = {};
  int full_frame = 0, frame_transfer = 0, interline = 0, multiple = 0;
  for (size_t p = 0; p < count; ++p) {
    // Not null, since the number was taken from this same table.
    const Chip_info_record* info = find_info(chips[p]);
    const Chip_name_record* name = find_name(chips[p]);
    // Every selected chip has support bits and so a name row; a chip
    // without one would be shown with empty texts rather than skipped.
    const char* enum_string = name != nullptr ? name->enum_string : "";
    const char* display_name = name != nullptr ? name->display_name : "";

    std::string support;
    int names = 0;
    // Tests the chip's whole support word, not just the selection, so a chip chosen through Dasku
    // also shows its other families and raises their counters.
    for (size_t k = 0; k < sizeof kSupportNames / sizeof kSupportNames[0]; ++k) {
      if (k == kLegacyIndex && !legacy) continue;
      if ((info->support & kSupportNames[k].bits) == 0) continue;
      if (names > 0) support += " |";
      support += " ";
      support += kSupportNames[k].name;
      ++names;
      ++counters[k];
    }
    if (names == 0) {
      char text[32];
      std::snprintf(text, sizeof text, "Unknown (0x%08X)", unsigned(info->support));
      support = text;
    }
    // The legacy name counts as a name here: a Tessmar chip becomes a multiple one as soon as the
    // legacy option is on.
    if (names > 1) ++multiple;

    const char* readout = readout_name(info->readout);
    // Same precedence as readout_name, so totals and shown names agree. A chip with none of the
    // three bits enters no total.
    if (info->readout & kFullFrame) ++full_frame;
    else if (info->readout & kFrameTransfer) ++frame_transfer;
    else if (info->readout & kInterline) ++interline;

    // The comma goes before each entry but the first, which leaves none after the last.
    if (p > 0) w.put(",\n\n\n");
    w.put("  {  /*-- %3d ----------*/\n", int(p + 1));
    // The cast to uint16_t keeps the hexadecimal form at four digits; a negative number would
    // otherwise be sign-extended to eight.
    w.put("     /* Enum Value      */ %4d /* 0x%04X */,\n", int(info->chip), unsigned(uint16_t(info->chip)));
    if (options & kOptEnumString) w.put("     /* Enum String     */\t\"%s\",\n", enum_string);
    // No comma yet: each optional part below starts with its own, so any mix of options gives a
    // well-formed initialiser.
    w.put("     /* Sensor Name     */\t\"%s\"", display_name);
    if (options & kOptSupport) w.put(",\n     /* Cont Support    */ %s", support.c_str());
    if (options & kOptReadout) w.put(",\n     /* HW Readout Mode */  %s", readout);
    if (options & kOptGeometry) {
      w.put(",\n\n");
      w.put("     /* Ser: Active     */ %6d,\n", int(info->active_pixels));
      w.put("     /*      Pre-Dummy  */ %6d,\n", int(info->pre_pixels));
      w.put("     /*      Post-Dummy */ %6d,\n", int(info->post_pixels));
      w.put("     /*      Tap Size   */ %6d,\n", int(info->serial_taps));
      w.put("     /* Par: Active     */ %6d,\n", int(info->active_lines));
      w.put("     /*      Pre-Dummy  */ %6d,\n", int(info->pre_lines));
      w.put("     /*      Post-Dummy */ %6d,\n", int(info->post_lines));
      w.put("     /*      Xfer Dummy */ %6d,\n", int(info->ft_dummies));
      w.put("     /*      Tap Size   */ %6d", int(info->parallel_taps));
    }
    w.put("\n  }");
  }
  w.put("\n\n};\n\n");

  // The statistics sit inside a C comment, so the generated text remains C source.
  if (options & kOptStatistics) {
    w.put("/*=====================================================\n\n");
    w.put("  Total Number of CCDs: %d\n\n", int(count));
    w.put("  Number of CCDs Supported by Cameras\n");
    for (const StatLine& line : kStatLines)
      if (selection & kSupportNames[line.index].bits) w.put(line.format, counters[line.index]);
    // Appears even without mask bit 0x400 when Tessmar or Nelto is selected, as both bits are in
    // the legacy set.
    if (legacy && (selection & kLegacySet)) w.put("    SpLegcy: %3d\n", counters[kLegacyIndex]);
    w.put("\n  HW Readout Mode\n");
    w.put("    FULL_FRAME    : %3d\n", full_frame);
    w.put("    FRAME_TRANSFER: %3d\n", frame_transfer);
    w.put("    INTERLINE     : %3d\n\n", interline);
    w.put("  Number of CCDs Supported by multiple cameras = %d\n\n", multiple);
    w.put("=====================================================*/\n");
  }
  return w.failed() ? -1 : 0;
}

}  // namespace wendel
