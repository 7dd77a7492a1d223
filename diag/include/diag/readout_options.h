#pragma once
// Diagnostic codes 2 to 8 of the newer camera heads: settings that steer how
// the scan programs are built, changed at run time. Code 2 the pixel bias
// clamp (PBC), code 3 the scan-generation items (one table: item, setting,
// types, set rule), code 4 the clean and early lines and the _DG shift,
// code 5 the scan paging and the frame-transfer pipeline pairs, code 6 the
// special readout of the EMCCD sensors, code 7 the manual scan programs,
// code 8 the pipeline readout row configurator ("@@Pipeline Readout.txt").
// Values outside a setting's rule are ignored silently; the changes take
// effect at the next Program_controller through the pending-update bits.
#include <cstdint>

struct Controller_object;

constexpr int32_t kDiagReadoutFirst = 2;
constexpr int32_t kDiagReadoutLast = 8;
constexpr const char* kPipelineReadoutFile = "@@Pipeline Readout.txt";

// Where the settings lie that the scan builders do not keep in their own
// words (private block bytes and words; scan/scan_page.h holds the rest).
constexpr int kPByteExtraVerticalWord = 288;
constexpr int kPByteSensorOption1 = 289;
constexpr int kPByteSensorOption2 = 290;
constexpr int kPByteNoPlhCompanion = 301;
constexpr int kPByteSpecialReadout = 320;
constexpr int kPByteScanLoopsOff = 352;
constexpr int kPWordBandModeEnable = 82;  // the family value that enables the looped-band modes
constexpr int kPWordSpecialReadoutMode = 83;
// The settings of the family extension record that code 3 keeps (bytes of
// the record): the EMCCD family's (types 28 and 35, the Dasku record's
// fields; the type-35 switch and value in its spare byte and word), the
// intensified family's line-start switch (type 29, a spare byte of the
// Yarvane record).
constexpr int kExtByteEmccdSwitch1 = 44;
constexpr int kExtByteEmccdSwitch2 = 45;
constexpr int kExtByteType35Switch = 47;
constexpr int kExtWordEmccdValue1 = 64;
constexpr int kExtWordType35Value = 68;
constexpr int kExtByteLineStart = 41;

// The early-line length restored by a negative value.
constexpr int32_t kDefaultEarlyLines = 190;
// The option that item 99 needs.
constexpr int32_t kOptionLoopedBand = 9;

// Codes 2 to 8; nothing without a diagnostic block. 1.
int32_t Set_diag_readout_options(Controller_object* o, int32_t parameter, int32_t value);
int32_t Get_diag_readout_options(Controller_object* o, int32_t parameter, int32_t* value);

// "@@Pipeline Readout.txt" by cells 181 to 185: 0, or 21 when the file
// cannot be created.
int32_t Write_pipeline_readout_list(Controller_object* o);
