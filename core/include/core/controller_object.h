#pragma once
// The controller object: one 30000-byte record per controller or camera head,
// seen as 7500 32-bit words. Words 0 to 414 are the method table, word 415
// the family's private block, and the words after it the state that the
// generic base and every family share. Word numbers are a fixed interface
// between the host, the generic base and the families: the kW* constants
// below name them, and the record's named fields sit exactly on them
// (checked at compile time). Fields not named are spare or belong to single
// families, which reach them by word number through object_words().
#include <cstddef>
#include <cstdint>
#include <cstring>

struct Controller_object;

// A method slot holds a function reference of the slot's own shape; the
// table stores them as one pointer type and call_slot casts back.
using Controller_method = void (*)();

// ---- Record size and the method table ---------------------------------------
constexpr int kObjectBytes = 30000;
constexpr int kObjectWords = kObjectBytes / 4;  // 7500
constexpr int kMethodSlots = 415;               // slots 0 .. 414

// ---- Absolute word numbers ----------------------------------------------------
// Header words.
constexpr int kWPrivateBlock = 415;
constexpr int kWSpare416 = 416;          // spare, 0
constexpr int kWReservedFn0 = 417;       // three reserved function words 417..419
constexpr int kWAuxHook = 419;           // the last reserved word: the older families' hook
constexpr int kWExposureSetting = 420;   // double, words 420-421
constexpr int kWPatternMap1 = 424;       // 3072 signed entries
constexpr int kWPatternMap2 = 424 + 3072;  // 3496, 3072 signed entries
constexpr int kPatternMapEntries = 3072;

// Acquisition block.
constexpr int kWCleanscans = 6568;       // parameter 97
constexpr int kWExpoTUnit = 6571;
constexpr int kWDataModeFlag = 6572;     // parameter 163, slots 47/48
constexpr int kWParam126 = 6573;         // a head's parameter 126 word
constexpr int kWImageHeight2 = 6576;     // second image-height copy (slot 278)
constexpr int kWImageWidth2 = 6577;      // second image-width copy (slot 279)
constexpr int kWImageHeight = 6578;      // slot 278
constexpr int kWImageWidth = 6579;       // slot 279; 6578 x 6579 = pixel count
constexpr int kWBytesPerPixel = 6580;
constexpr int kWSensorRows = 6581;       // parameter 57 (slots 324/323)
constexpr int kWSensorColumns = 6582;    // parameter 58 (slots 326/325)
constexpr int kWCustomGeometry = 6583;   // parameter 87
constexpr int kWParam88 = 6584;
constexpr int kWSensorMode = 6585;       // parameter 85/196
constexpr int kWAcqmode = 6586;
constexpr int kWAcqmodeNext = 6587;      // default 1; a head's trigger mode (parameter 122)
constexpr int kWTriggerSwitch1 = 6588;   // heads: parameters 121/540
constexpr int kWTriggerSwitch2 = 6589;   // heads: parameter 119
constexpr int kWParam125 = 6592;
constexpr int kWExposureMs = 6633;       // whole milliseconds
constexpr int kWOptionBits = 6634;       // slot 113
constexpr int kWParam262 = 6635;         // default 4
constexpr int kWParam18 = 6636;
constexpr int kWParam19 = 6637;
constexpr int kWParam24 = 6638;          // parameters 24..30 in 6638..6644
constexpr int kWParam34 = 6645;
constexpr int kWFrameCount166 = 6646;    // heads: frame count (parameters 41/166)
constexpr int kWParam39 = 6647;
constexpr int kWParam187 = 6648;         // 187..189 in 6648..6650
constexpr int kWParam205 = 6651;         // 205..211 in 6651..6657
constexpr int kWParam259 = 6658;
constexpr int kWParam307 = 6659;
constexpr int kWParam308 = 6660;
constexpr int kWAcqMinusOne = 6661;      // the acquisition-block word whose default is -1
constexpr int kWAcqByteFlag = 6662;      // byte flag (low byte) cleared by the install routine
constexpr int kWFileNames = 6694;        // nine 100-byte texts, 6694..6918
constexpr int kFileNameCount = 9;
constexpr int kFileNameBytes = 100;
constexpr int kWOrientation = 6919;
constexpr int kWReadoutUpdateMask = 6920;
constexpr int kWHwUpdateMask = 6921;
constexpr int kWGroupsizeY = 6922;
constexpr int kWGroupsizeX = 6923;
constexpr int kWUseAccesspatternX = 6924;
constexpr int kWUseAccesspatternY = 6925;
constexpr int kWRegionsByY = 6926;
constexpr int kWRegionsByX = 6927;
constexpr int kWFirstRegion = 6928;
constexpr int kWLastRegion = 6929;
constexpr int kWCurrentRegion = 6930;

// Identity block.
constexpr int kWName = 6931;             // 100-byte text, 6931..6955
constexpr int kNameBytes = 100;
constexpr int kWParam274 = 6956;
constexpr int kWReadoutScheme = 6976;    // slots 276/277, parameter 258
constexpr int kWScanKindWord = 6985;     // byte 3 holds the scan kind
constexpr int kWReadoutTime = 6998;      // double 6998-6999 (parameter 179)
constexpr int kWSensorType = 7008;       // chip number (slots 131/132)
constexpr int kWColPreDummy = 7009;      // parameter 53
constexpr int kWColPostDummy = 7010;     // parameter 54
constexpr int kWHDivisor = 7011;         // 16-bit horizontal divisor
constexpr int kWRowPreDummy = 7012;      // parameter 55
constexpr int kWRowPostDummy = 7013;     // parameter 56
constexpr int kBVDivisor = 28056;        // byte of the 16-bit vertical divisor (word 7014)
constexpr int kWShutterType = 7015;      // slots 152/153
constexpr int kWShutterComp = 7016;      // double 7016-7017 (slots 154/155)
constexpr int kWParam61 = 7018;
constexpr int kWParam60 = 7019;
constexpr int kWParam98 = 7021;          // slots 35/36
constexpr int kWSerialLength = 7022;     // parameters 58 + 53 + 54
constexpr int kWParam59 = 7023;
constexpr int kWChipTimes = 7024;        // four doubles 7024..7031 (parameters 62..65)
constexpr int kBParam547Default = 28164; // byte of word 7041
constexpr int kWAdcResolution = 7042;    // slots 147/148, parameter 93
constexpr int kWAdConverter = 7043;      // slots 145/146
constexpr int kWSpeedWordA = 7044;
constexpr int kWSpeedWordB = 7045;
constexpr int kWControllerNumber = 7046; // slots 137/138
constexpr int kWAfterControllerNumber = 7047;  // default 1
constexpr int kWControllerSpeed = 7048;  // slots 141/142; a head's ADC rate code
constexpr int kWControllerType = 7049;   // parameters 128, 350
constexpr int kWParam89 = 7050;
constexpr int kWSpeedMask = 7051;        // slot 143; a head's supported-rate mask
constexpr int kWStatus = 7053;
constexpr int kWInterfaceType = 7056;    // default 15
constexpr int kWBusType = 7057;
constexpr int kWDeviceAddress = 7058;    // default 2304
constexpr int kWTtlOutput = 7059;
constexpr int kWPort = 7062;             // Physical_port (parameter 203)
constexpr int kBVClockDefault = 28256;   // bytes 28256/28257: vertical clock index
constexpr int kBVClockCurrent = 28257;
constexpr int kBSlot57Byte = 28280;      // byte of slot 57 (word 7070)
constexpr int kBSlot59Byte = 28320;      // byte of slot 59 (word 7080)
constexpr int kWParam13 = 7112;          // slots 266/267
constexpr int kWParam14 = 7113;          // slots 268/269
constexpr int kWParam16 = 7114;
constexpr int kWParam15 = 7115;

// List and counter block.
constexpr int kWNext = 7122;
constexpr int kWSlot115 = 7123;          // default 1
constexpr int kWAccumuls = 7124;         // default 1
constexpr int kWAsyncSequentials = 7125;
constexpr int kWCaccumuls = 7126;
constexpr int kWCcleanscans = 7127;
constexpr int kWCsequentials = 7128;
constexpr int kWCskips = 7129;
constexpr int kWErrorSeverity = 7130;
constexpr int kWErrorMessage = 7131;
constexpr int kWSequentials = 7132;      // frames
constexpr int kWTimingMode = 7133;
constexpr int kWSkips = 7134;
constexpr int kWNoControllerStart = 7135;  // slots 314/315
constexpr int kWParam23 = 7136;
constexpr int kWDatacollectValid = 7137;
constexpr int kWParam71 = 7138;          // default 2
constexpr int kWParam72 = 7139;          // default 1
constexpr int kWParam173 = 7140;
constexpr int kWParam164 = 7141;         // default -1
constexpr int kWAfterParam164 = 7142;    // default -1
constexpr int kWParam174 = 7143;
constexpr int kWDiagCells = 7148;        // parameters 181..185 in 7148..7152
constexpr int kDiagCellCount = 5;
constexpr int kWParam204 = 7153;         // frames handed to the data collection; default 1

// Run block.
constexpr int kWRunWordA = 7154;         // default 1
constexpr int kWRunWordB = 7155;         // default 6
constexpr int kWRunText = 7156;          // 100-byte text "EXP", 7156..7180
constexpr int kWRunWordC = 7181;         // default 1
constexpr int kWFrameMarked = 7187;
constexpr int kWPatternResult1 = 7188;   // slot 254
constexpr int kWPatternResult2 = 7189;   // slot 255
constexpr int kWParam201 = 7190;
constexpr int kWRunFloatA = 7191;        // float 50.0
constexpr int kWRunFloatB = 7192;        // float 0.25
constexpr int kWParam221 = 7193;
constexpr int kBSerialNumberText = 28788;  // 25 bytes, words 7197..
constexpr int kBHeadIdText = 28813;        // 25 bytes
constexpr int kIdentityTextBytes = 25;
constexpr int kWHeadWord7424 = 7424;
// Words of the generic one-value accessor slots.
constexpr int kWFlagBits = 7210;
constexpr int kWKineticsWindowSize = 7211;
constexpr int kWTimingCountB = 7212;
constexpr int kWTimingCountD = 7213;
constexpr int kWTimingDoubles = 7220;    // four doubles
constexpr int kWTimingCountE = 7228;
constexpr int kWTimingCountF = 7229;
constexpr int kWTimingWordE = 7230;
constexpr int kWTimingWordF = 7231;
constexpr int kWDoubledY = 7234;
constexpr int kWControllerVersion = 7236;
constexpr int kWGainOption = 7237;
constexpr int kWGainSelection = 7238;
constexpr int kWRunCode = 7246;
constexpr int kWDatacollectMode = 7262;
constexpr int kWReadoutPreset = 7263;

// DMA and data block.
constexpr int kWUnlockArgument = 7470;
constexpr int kWDmaChannel1 = 7471;
constexpr int kWDmaChannel2 = 7472;
constexpr int kWPortParam80 = 7473;      // slot 121
constexpr int kWSlot124 = 7474;
constexpr int kWDatacollect = 7475;      // Datacollect_object

// Words and bytes that the camera heads use beyond the generic fields (their
// defaults and meaning belong to the head families).
constexpr int kBScanKind = 27943;        // byte 3 of word 6985: the scan kind
constexpr int kWHead6977 = 6977;         // 6977..6979
constexpr int kWHead6987 = 6987;
constexpr int kWHead6988 = 6988;
constexpr int kWHead6993 = 6993;         // default 756
constexpr int kWHead6994 = 6994;         // default 486
constexpr int kWHead7000 = 7000;         // 7000..7001 (cleared with the readout-time double)
constexpr int kWHeadDouble7004 = 7004;   // double 7004-7005
constexpr int kBHead28024 = 28024;       // byte of word 7006
constexpr int kWHead7020 = 7020;
constexpr int kWHead7052 = 7052;
constexpr int kWHead7055 = 7055;
constexpr int kWHead7063 = 7063;
constexpr int kWHeadDouble7066 = 7066;   // doubles 7066 and 7068
constexpr int kWHeadDouble7068 = 7068;
constexpr int kBHead28296 = 28296;       // bytes 28296/28297
constexpr int kBHead28297 = 28297;
constexpr int kWHeadDouble7076 = 7076;   // doubles 7076 and 7078
constexpr int kWHeadDouble7078 = 7078;
constexpr int kWHead7089 = 7089;
constexpr int kWHead7109 = 7109;
constexpr int kBSerialNumberEnd = 28808; // the serial text's terminator at most here

// ---- Status word bits ---------------------------------------------------------
constexpr uint32_t kObjStatusRunning = 0x1;
constexpr uint32_t kObjStatusNewFrame = 0x10;
constexpr uint32_t kObjStatusFrame40 = 0x40;
constexpr uint32_t kObjStatusPortReinit = 0x100;
constexpr uint32_t kObjStatusProgrammed = 0x2000;
constexpr uint32_t kObjStatusRunClearBits = 0xFAC;
constexpr int32_t kObjStatusInvalidValue = 8;  // a rejected argument
constexpr int32_t kObjStatusFailure = 32;      // a failed operation

// Default interface type and device address of a fresh object.
constexpr int32_t kDemoInterfaceType = 15;
constexpr int32_t kDefaultDeviceAddress = 2304;  // 0x900

#define VX_W_PAD(a, b) int32_t spare_##a##_##b[(b) - (a) + 1]

// ---- The record ------------------------------------------------------------------
struct Controller_object {
  Controller_method slot[kMethodSlots];    // 0..414
  void* private_block;                     // 415
  int32_t spare_416;                       // 416
  Controller_method reserved_fn[3];        // 417..419 (419: the older families' hook)
  double exposuretime_setting;             // 420-421
  VX_W_PAD(422, 423);
  int32_t pattern_map1[kPatternMapEntries];  // 424..3495
  int32_t pattern_map2[kPatternMapEntries];  // 3496..6567
  int32_t cleanscans;                      // 6568
  VX_W_PAD(6569, 6570);
  int32_t expoTUnit;                       // 6571
  int32_t data_mode_flag;                  // 6572
  int32_t param126;                        // 6573
  VX_W_PAD(6574, 6575);
  int32_t image_height2;                   // 6576
  int32_t image_width2;                    // 6577
  int32_t image_height;                    // 6578
  int32_t image_width;                     // 6579
  int32_t bytes_per_pixel;                 // 6580
  int32_t sensor_rows;                     // 6581
  int32_t sensor_columns;                  // 6582
  int32_t custom_geometry;                 // 6583
  int32_t param88;                         // 6584
  int32_t sensorMode;                      // 6585
  int32_t acqmode;                         // 6586
  int32_t acqmode_next;                    // 6587
  VX_W_PAD(6588, 6632);
  int32_t exposure_ms;                     // 6633
  int32_t option_bits;                     // 6634
  int32_t param262;                        // 6635
  int32_t param18;                         // 6636
  int32_t param19;                         // 6637
  int32_t param24_30[7];                   // 6638..6644
  int32_t param34;                         // 6645
  int32_t frame_count166;                  // 6646
  int32_t param39;                         // 6647
  int32_t param187_189[3];                 // 6648..6650
  int32_t param205_211[7];                 // 6651..6657
  int32_t param259;                        // 6658
  int32_t param307;                        // 6659
  int32_t param308;                        // 6660
  int32_t acq_minus_one;                   // 6661
  int32_t acq_byte_flag;                   // 6662 (low byte used)
  VX_W_PAD(6663, 6693);
  char file_names[kFileNameCount][kFileNameBytes];  // 6694..6918
  int32_t orientation;                     // 6919
  uint32_t Readout_update_mask;            // 6920
  uint32_t Hw_update_mask;                 // 6921
  int32_t groupsize_y;                     // 6922
  int32_t groupsize_x;                     // 6923
  int32_t use_accesspattern_x;             // 6924
  int32_t use_accesspattern_y;             // 6925
  void* regions_by_y;                      // 6926 (Access_rect_node)
  void* regions_by_x;                      // 6927
  void* first_region;                      // 6928
  void* last_region;                       // 6929
  void* current_region;                    // 6930
  char name[kNameBytes];                   // 6931..6955
  int32_t param274;                        // 6956
  VX_W_PAD(6957, 6975);
  int32_t readout_scheme;                  // 6976
  VX_W_PAD(6977, 6997);
  double readout_time;                     // 6998-6999
  VX_W_PAD(7000, 7007);
  int32_t sensor_type;                     // 7008
  int32_t col_predummy;                    // 7009
  int32_t col_postdummy;                   // 7010
  int32_t h_divisor;                       // 7011 (16-bit value)
  int32_t row_predummy;                    // 7012
  int32_t row_postdummy;                   // 7013
  int32_t v_divisor;                       // 7014 (16-bit value)
  int32_t shutter_type;                    // 7015
  double shutter_compensation;             // 7016-7017
  int32_t param61;                         // 7018
  int32_t param60;                         // 7019
  int32_t spare_7020;                      // 7020
  int32_t param98;                         // 7021
  int32_t serial_length;                   // 7022
  int32_t param59;                         // 7023
  double chip_times[4];                    // 7024..7031
  VX_W_PAD(7032, 7041);
  int32_t adc_resolution;                  // 7042
  int32_t ad_converter;                    // 7043
  int32_t speed_word_a;                    // 7044
  int32_t speed_word_b;                    // 7045
  int32_t controller_number;               // 7046
  int32_t after_controller_number;         // 7047
  int32_t controller_speed;                // 7048
  int32_t controller_type;                 // 7049
  int32_t param89;                         // 7050
  int32_t speed_mask;                      // 7051
  int32_t spare_7052;                      // 7052
  int32_t status;                          // 7053
  VX_W_PAD(7054, 7055);
  int32_t interface_type;                  // 7056
  int32_t bus_type;                        // 7057
  int32_t device_address;                  // 7058
  VX_W_PAD(7059, 7061);
  void* port;                              // 7062 (Physical_port)
  VX_W_PAD(7063, 7111);
  int32_t param13;                         // 7112
  int32_t param14;                         // 7113
  int32_t param16;                         // 7114
  int32_t param15;                         // 7115
  VX_W_PAD(7116, 7121);
  Controller_object* next;                 // 7122
  int32_t slot115_word;                    // 7123
  int32_t accumuls;                        // 7124
  int32_t async_sequentials;               // 7125
  int32_t caccumuls;                       // 7126
  int32_t ccleanscans;                     // 7127
  int32_t csequentials;                    // 7128
  int32_t cskips;                          // 7129
  int32_t error_severity;                  // 7130
  int32_t error_message;                   // 7131
  int32_t sequentials;                     // 7132
  int32_t timing_mode;                     // 7133
  int32_t skips;                           // 7134
  int32_t no_controller_start;             // 7135
  int32_t param23;                         // 7136
  int32_t datacollect_valid;               // 7137
  int32_t param71;                         // 7138
  int32_t param72;                         // 7139
  int32_t param173;                        // 7140
  int32_t param164;                        // 7141
  int32_t after_param164;                  // 7142
  int32_t param174;                        // 7143
  VX_W_PAD(7144, 7147);
  int32_t Diag_argument_cells[kDiagCellCount];  // 7148..7152
  int32_t param204;                        // 7153
  int32_t run_word_a;                      // 7154
  int32_t run_word_b;                      // 7155
  char run_text[100];                      // 7156..7180
  int32_t run_word_c;                      // 7181
  VX_W_PAD(7182, 7186);
  int32_t frame_marked;                    // 7187
  int32_t pattern_result1;                 // 7188
  int32_t pattern_result2;                 // 7189
  int32_t param201;                        // 7190
  float run_float_a;                       // 7191
  float run_float_b;                       // 7192
  int32_t param221;                        // 7193
  VX_W_PAD(7194, 7196);
  char serial_number_text[kIdentityTextBytes];  // bytes 28788..28812
  char head_id_text[kIdentityTextBytes];        // bytes 28813..28837
  char spare_text_pad[2];                        // bytes 28838..28839
  // Words of the generic one-value accessor slots.
  int32_t flag_bits;                       // 7210 (slots 51/52, bit 0)
  int32_t kinetics_window_size;            // 7211 (slots 55/56)
  int32_t timing_count_b;                  // 7212 (slots 66/65)
  int32_t timing_count_d;                  // 7213 (slots 68/67)
  double slot71_value;                     // 7214-7215 (slots 71/70)
  double slot73_value;                     // 7216-7217 (slots 73/72)
  int32_t slot74_word;                     // 7218 (slots 74/75)
  int32_t spare_7219;                      // 7219
  double timing_doubles[4];                // 7220..7227 (slots 78, 79, 82, 83)
  int32_t timing_count_e;                  // 7228 (slots 84/85)
  int32_t timing_count_f;                  // 7229 (slots 86/87)
  int32_t timing_word_e;                   // 7230 (slots 88/89)
  int32_t timing_word_f;                   // 7231 (slots 90/91)
  double slot93_value;                     // 7232-7233 (slots 93/92)
  int32_t doubled_y;                       // 7234 (slots 94/95)
  int32_t slot150_word;                    // 7235 (slots 150/151)
  int32_t controller_version;              // 7236 (slots 193/192)
  int32_t gain_option;                     // 7237 (slots 198/199)
  int32_t gain_selection;                  // 7238 (slots 200/201)
  int32_t kept_status;                     // 7239 (slots 204/205)
  int32_t slot206_word;                    // 7240 (slots 206/207)
  int32_t slot216_word;                    // 7241 (slots 216/215)
  int32_t slot234_word;                    // 7242 (slots 234/235)
  int32_t slot248_word;                    // 7243 (slots 248/249)
  int32_t slot272_word;                    // 7244 (slots 272/273)
  int32_t slot306_word;                    // 7245 (slots 306/307)
  int32_t run_code;                        // 7246 (slots 322/321)
  VX_W_PAD(7247, 7251);
  int32_t slot352_word;                    // 7252 (slots 352/351)
  int32_t slot369_flag;                    // 7253 (slots 369/370)
  VX_W_PAD(7254, 7261);
  int32_t datacollect_mode;                // 7262 (slot 383)
  int32_t readout_preset;                  // 7263 (slots 384/385)
  int32_t slot386_word;                    // 7264 (slots 386/387)
  int32_t spare_7265;                      // 7265
  double slot388_value;                    // 7266-7267 (slots 388/389)
  int32_t slot391_word;                    // 7268 (slots 391/392)
  // Spare words taken by other parts of the library by number: 7300 the scan
  // readout block, 7400..7406 the readout-region state, 7424 a head word.
  VX_W_PAD(7269, 7469);
  int32_t unlock_argument;                 // 7470
  int32_t dma_channel1;                    // 7471
  int32_t dma_channel2;                    // 7472
  int32_t port_param80;                    // 7473
  int32_t slot124_word;                    // 7474
  void* datacollect;                       // 7475 (Datacollect_object)
  VX_W_PAD(7476, 7499);
};
#undef VX_W_PAD

// ---- Compile-time checks of the layout -------------------------------------------
static_assert(sizeof(void*) == 4, "the record keeps 32-bit references");
static_assert(sizeof(Controller_object) == kObjectBytes, "the controller object is 30000 bytes");
#define VX_AT(field, word) static_assert(offsetof(Controller_object, field) == (word) * 4, #field)
VX_AT(private_block, kWPrivateBlock);
VX_AT(reserved_fn[2], kWAuxHook);
VX_AT(exposuretime_setting, kWExposureSetting);
VX_AT(pattern_map1, kWPatternMap1);
VX_AT(pattern_map2, kWPatternMap2);
VX_AT(cleanscans, kWCleanscans);
VX_AT(expoTUnit, kWExpoTUnit);
VX_AT(data_mode_flag, kWDataModeFlag);
VX_AT(image_height2, kWImageHeight2);
VX_AT(image_width, kWImageWidth);
VX_AT(bytes_per_pixel, kWBytesPerPixel);
VX_AT(sensor_rows, kWSensorRows);
VX_AT(sensor_columns, kWSensorColumns);
VX_AT(custom_geometry, kWCustomGeometry);
VX_AT(sensorMode, kWSensorMode);
VX_AT(acqmode, kWAcqmode);
VX_AT(acqmode_next, kWAcqmodeNext);
VX_AT(exposure_ms, kWExposureMs);
VX_AT(option_bits, kWOptionBits);
VX_AT(param262, kWParam262);
VX_AT(param24_30, kWParam24);
VX_AT(frame_count166, kWFrameCount166);
VX_AT(param187_189, kWParam187);
VX_AT(param205_211, kWParam205);
VX_AT(param308, kWParam308);
VX_AT(acq_byte_flag, kWAcqByteFlag);
VX_AT(file_names, kWFileNames);
VX_AT(orientation, kWOrientation);
VX_AT(Readout_update_mask, kWReadoutUpdateMask);
VX_AT(Hw_update_mask, kWHwUpdateMask);
VX_AT(groupsize_y, kWGroupsizeY);
VX_AT(current_region, kWCurrentRegion);
VX_AT(name, kWName);
VX_AT(param274, kWParam274);
VX_AT(readout_scheme, kWReadoutScheme);
VX_AT(readout_time, kWReadoutTime);
VX_AT(sensor_type, kWSensorType);
VX_AT(v_divisor, kBVDivisor / 4);
VX_AT(shutter_type, kWShutterType);
VX_AT(shutter_compensation, kWShutterComp);
VX_AT(param98, kWParam98);
VX_AT(param59, kWParam59);
VX_AT(chip_times, kWChipTimes);
VX_AT(adc_resolution, kWAdcResolution);
VX_AT(controller_number, kWControllerNumber);
VX_AT(controller_speed, kWControllerSpeed);
VX_AT(controller_type, kWControllerType);
VX_AT(speed_mask, kWSpeedMask);
VX_AT(status, kWStatus);
VX_AT(interface_type, kWInterfaceType);
VX_AT(device_address, kWDeviceAddress);
VX_AT(port, kWPort);
VX_AT(param13, kWParam13);
VX_AT(param15, kWParam15);
VX_AT(next, kWNext);
VX_AT(accumuls, kWAccumuls);
VX_AT(error_severity, kWErrorSeverity);
VX_AT(error_message, kWErrorMessage);
VX_AT(sequentials, kWSequentials);
VX_AT(timing_mode, kWTimingMode);
VX_AT(no_controller_start, kWNoControllerStart);
VX_AT(param164, kWParam164);
VX_AT(Diag_argument_cells, kWDiagCells);
VX_AT(param204, kWParam204);
VX_AT(run_text, kWRunText);
VX_AT(frame_marked, kWFrameMarked);
VX_AT(param201, kWParam201);
VX_AT(param221, kWParam221);
VX_AT(flag_bits, kWFlagBits);
VX_AT(timing_count_d, kWTimingCountD);
VX_AT(timing_doubles, kWTimingDoubles);
VX_AT(timing_word_f, kWTimingWordF);
VX_AT(doubled_y, kWDoubledY);
VX_AT(controller_version, kWControllerVersion);
VX_AT(gain_selection, kWGainSelection);
VX_AT(run_code, kWRunCode);
VX_AT(datacollect_mode, kWDatacollectMode);
VX_AT(readout_preset, kWReadoutPreset);
VX_AT(slot388_value, 7266);
VX_AT(slot391_word, 7268);
VX_AT(unlock_argument, kWUnlockArgument);
VX_AT(dma_channel1, kWDmaChannel1);
VX_AT(datacollect, kWDatacollect);
#undef VX_AT
static_assert(offsetof(Controller_object, serial_number_text) == kBSerialNumberText, "serial text");
static_assert(offsetof(Controller_object, head_id_text) == kBHeadIdText, "head id text");
static_assert(kWExposureSetting % 2 == 0 && kWReadoutTime % 2 == 0 && kWShutterComp % 2 == 0 &&
                  kWChipTimes % 2 == 0,
              "doubles sit on 8-byte boundaries");

// ---- Word access by number ---------------------------------------------------------
// Families address their own words by number. Every access goes through a
// copy, so any word may be read as 32-bit, byte, 16-bit or double.
inline unsigned char* object_bytes(Controller_object* o) { return reinterpret_cast<unsigned char*>(o); }
inline const unsigned char* object_bytes(const Controller_object* o) {
  return reinterpret_cast<const unsigned char*>(o);
}
inline int32_t get_word(const Controller_object* o, int word) {
  int32_t v;
  std::memcpy(&v, object_bytes(o) + word * 4, 4);
  return v;
}
inline void set_word(Controller_object* o, int word, int32_t v) { std::memcpy(object_bytes(o) + word * 4, &v, 4); }
inline double get_double_word(const Controller_object* o, int word) {
  double v;
  std::memcpy(&v, object_bytes(o) + word * 4, 8);
  return v;
}
inline void set_double_word(Controller_object* o, int word, double v) {
  std::memcpy(object_bytes(o) + word * 4, &v, 8);
}
inline uint8_t get_byte(const Controller_object* o, int byte) { return object_bytes(o)[byte]; }
inline void set_byte(Controller_object* o, int byte, uint8_t v) { object_bytes(o)[byte] = v; }
inline int16_t get_half(const Controller_object* o, int byte) {
  int16_t v;
  std::memcpy(&v, object_bytes(o) + byte, 2);
  return v;
}
inline void set_half(Controller_object* o, int byte, int16_t v) { std::memcpy(object_bytes(o) + byte, &v, 2); }

// ---- Method slots -----------------------------------------------------------------
// Slots with a role name carry it; the others are named by number.
enum Controller_method_slot : int {
  kGet_controller_name = 0,
  kInitialize = 1,
  kStart_acquisition = 2,
  kStop_acquisition = 3,
  kRead_frame = 4,
  kDestroy = 5,
  kSet_double_parameter = 6,
  kSet_long_parameter = 7,
  kSetDoubleParam = 8,
  kSetLongParam = 9,
  kGet_double_parameter = 10,
  kGet_long_parameter = 11,
  kGetDoubleParam = 12,
  kGetLongParam = 13,
  kGet_string_param = 16,
  kSet_param_by_info = 18,
  kGet_param_info_field = 19,
  kGet_parameter_info = 20,
  kIsAvail = 21,
  kGet_enum_item = 22,
  kGetEnumParam = 23,
  kClear_frame_status = 24,
  kSet_async_sequentials = 25,
  kGet_async_sequentials = 26,
  kSet_sequentials = 27,
  kGet_sequentials = 28,
  kSet_csequentials = 29,
  kGet_csequentials = 30,
  kSet_accumuls = 31,
  kGet_accumuls = 32,
  kSet_caccumuls = 33,
  kGet_caccumuls = 34,
  kSet_parameter_98 = 35,
  kGet_parameter_98 = 36,
  kSet_cleanscans = 37,
  kGet_cleanscans = 38,
  kSet_ccleanscans = 40,
  kGet_ccleanscans = 41,
  kSet_skips = 42,
  kGet_skips = 43,
  kSet_cskips = 44,
  kGet_cskips = 45,
  kSet_data_mode_flag = 47,
  kGet_data_mode_flag = 48,
  kSet_timing_mode = 49,
  kGet_timing_mode = 50,
  kSet_ContSetup_sensorMode = 53,
  kGet_ContSetup_sensorMode = 54,
  kSet_kinetics_window_size = 55,
  kGet_kinetics_window_size = 56,
  kSet_exposuretime = 100,
  kGet_exposuretime_setting = 101,
  kGet_exposuretime = 102,
  kSet_Exposure_Online = 104,
  kGet_exposure_step = 105,
  kSet_expoTUnit = 106,
  kGet_expoTUnit = 107,
  kSet_acqmode = 111,
  kGet_acqmode = 112,
  kTest_option_bit = 113,
  kSet_dma_channel1 = 117,
  kGet_dma_channel1 = 118,
  kSet_dma_channel2 = 119,
  kGet_dma_channel2 = 120,
  kAttach_port = 125,
  kCheck_controller = 127,
  kSet_device_name = 128,
  kGet_device_name = 129,
  kSet_sensor_type = 131,
  kGet_sensor_type = 132,
  kGet_image_size_y = 135,
  kGet_image_size_x = 136,
  kSet_controller_number = 137,
  kGet_controller_number = 138,
  kGet_controller_type = 139,
  kSet_controller_speed = 141,
  kGet_controller_speed = 142,
  kGet_controller_speeds = 143,
  kGet_controller_status = 144,
  kSet_controller_ad_converter = 145,
  kGet_controller_ad_converter = 146,
  kSet_controller_adc_resolution = 147,
  kGet_controller_adc_resolution = 148,
  kSet_shutter_type = 152,
  kGet_shutter_type = 153,
  kSet_groupsize_y = 156,
  kGet_groupsize_y = 157,
  kSet_groupsize_x = 158,
  kGet_groupsize_x = 159,
  kSet_image_access_rect = 163,
  kGet_sideeffice_rect = 164,
  kPrepare_frame = 165,
  kClear_access_pattern = 171,
  kSet_use_accesspattern_x = 172,
  kGet_use_accesspattern_x = 173,
  kSet_use_accesspattern_y = 174,
  kGet_use_accesspattern_y = 175,
  kUndo_last_accregion = 176,
  kGet_controller_version = 192,
  kSet_controller_version = 193,
  kReset_controller = 194,
  kSet_interface_type = 196,
  kGet_interface_type = 197,
  kWrite_aux_port = 202,
  kRead_aux_port = 203,
  kSet_timing_mode_online = 208,
  kCheck_data = 209,
  kClear_status_bits = 210,
  kSet_lut_high = 221,
  kGet_lut_high = 222,
  kSet_lut_low = 223,
  kGet_lut_low = 224,
  kSet_lut_end = 225,
  kGet_lut_end = 226,
  kSet_lut_start = 227,
  kGet_lut_start = 228,
  kSet_scaling_type = 232,
  kGet_scaling_type = 233,
  kSet_lut_page = 242,
  kGet_lut_page = 243,
  kLoad_lut = 244,
  kSet_frame_count = 248,
  kCheck_adc_installed = 256,
  kSet_parameter_13 = 266,
  kSet_parameter_14 = 268,
  kSet_readout_scheme = 276,
  kGet_readout_scheme = 277,
  kSet_image_height = 278,
  kSet_image_width = 279,
  kStart_controller = 310,
  kStop_controller = 311,
  kStart_run = 312,
  kStop_run = 313,
  kSet_no_controller_start = 314,
  kGet_no_controller_start = 315,
  kWrite_port_register = 316,
  kRead_port_register = 317,
  kDownload_scan_program = 319,
  kGet_sensor_rows = 323,
  kSet_sensor_rows = 324,
  kGet_sensor_columns = 325,
  kSet_sensor_columns = 326,
  kEnable_data_path = 337,
  kDisable_data_path = 338,
  kGet_temperature_setpoint = 339,
  kSet_temperature = 340,
  kRead_temperature = 341,
  kGet_head_register_82_code = 344,
  kSet_head_register_82_code = 345,
  kResume_head_mailbox = 346,
  kSuspend_head_mailbox = 347,
  kGet_temperature_locked = 348,
  kSet_datacollect_mode = 383,
  kSet_readout_preset = 384,
  kGet_readout_preset = 385,
  kProgram_controller = 390,
  kLock_frame_data = 393,
  kUnlock_frame_data = 394,
  kRead_nvram_info = 395,
  kWrite_nvram = 397,
  kRead_nvram = 398,
  kGet_chip_geometry = 399,
  kGet_chip_timing = 400,
  kSet_user_event = 401,
  kWrite_port_byte = 405,
  kRead_port_byte = 406,
  kDiagnose_interface = 411,
  kUpload_physical_address = 412,
  kReinitialize_interface = 413,
};

// The slots that stay null on the generic base.
constexpr int kGenericNullSlots[] = {46,  63,  64,  114, 130, 185, 186, 188, 189,
                                     190, 191, 229, 230, 231, 318, 320, 409, 410};

// Calls slot n of an object with the slot's own shape, e.g.
//   call_slot<int>(obj, kSetLongParam, code, value).
// A null slot is a programming fault of the family; callers that may meet
// one check slot_installed first.
inline bool slot_installed(const Controller_object* o, int n) { return o->slot[n] != nullptr; }
template <typename R, typename... Args>
inline R call_slot(Controller_object* o, int n, Args... args) {
  using Fn = R (*)(Controller_object*, Args...);
  return reinterpret_cast<Fn>(o->slot[n])(o, args...);
}
// Stores a routine of any shape in slot n.
template <typename Fn>
inline void set_slot(Controller_object* o, int n, Fn* fn) {
  o->slot[n] = reinterpret_cast<Controller_method>(fn);
}
