#pragma once
// The KX133 head information: identity, options and factory defaults read
// from the head's "ZZ" NVRAM pages (slot 395), the head revision, the
// acquisition mode and its readout code (slot 111), the head-alive test, the
// intrapixel pattern request and the small slots that live beside them.
#include <cstdint>

#include "kx133/kx133.h"

// ---- Head information (slot 395) -------------------------------------------------------------
// 1 when page 1 was read, else 0 (the error cell gets the page reader's code).
int32_t Read_nvram_info_KX133(Controller_object* o, int32_t* error);
// The worker; also run by the variants' slot 395 and the parameter hook.
int32_t Read_head_nvram_info_KX133(Controller_object* o, int32_t* out_a, int32_t* out_option_bits,
                                   int32_t* out_sensor_id, int32_t* out_layout_kind, int32_t* out_timing_option,
                                   int32_t* out_sensor_mode, int32_t force, int32_t* error);
int32_t Read_head_double_attributes_KX133(Controller_object* o, const uint8_t* page);
int32_t Apply_head_defaults_KX133(Controller_object* o, const uint8_t* page, int32_t force, int32_t* option_bits);
// Reads a "ZZ" page of the head (2048-byte buffer); 0 and the code in *error
// when it is missing.
int32_t Load_head_nvram(Controller_object* o, int32_t page, uint8_t* buffer, int32_t* error);

// The pre-amplifier EPLD configuration of heads without a page 1001: the
// first 16 bytes of NVRAM page 2 when they start with "PE".
struct Preamp_epld_config {
  uint8_t config[kKX133PreampConfigBytes];
  uint8_t two_port;
  uint8_t gain_count;
  uint8_t extra[2];
  int16_t value;
};
constexpr int32_t kPreampEpldPage = 2;
constexpr int32_t kPreampEpldBytes = 16;
int32_t Load_preamp_epld_config(Controller_object* o, Preamp_epld_config* config);

// The number in the last four characters of a text; false when the text is
// shorter than four characters or they are not all digits.
bool Number_in_last_four(const char* text, int32_t* number);
// Layout kind from the big-endian stamp of page 1001 (bytes 2 and 3).
int32_t Layout_kind_from_stamp(int32_t stamp, int32_t type);

// ---- Head revision ---------------------------------------------------------------------------
// Read_head_version_KX133 is declared in kx133.h: 0 none, 1 page 3001, 2 page 3002.
void Parse_head_revision_KX133(const char* text, uint8_t* number, uint8_t* letter, int32_t* late);

// ---- Acquisition mode (slot 111) -------------------------------------------------------------
int32_t Set_acqmode_KX133(Controller_object* o, int32_t mode);
// The readout code of an accepted mode, -1 for another.
int32_t Readout_code_of_mode_KX133(int32_t mode);
int32_t Decode_readout_code_KX133(int32_t code, int32_t* kind, int32_t* flag1, int32_t* flag2);
int32_t Get_head_kind_class_KX133(Controller_object* o);

// ---- Head alive ------------------------------------------------------------------------------
int32_t Check_head_alive_KX133(Controller_object* o);
int32_t Write_head_toggle_bit_KX133(Controller_object* o, int32_t bit);

// ---- Intrapixel pattern ----------------------------------------------------------------------
// The data file of the object's type and the speed code asked for.
const char* Intrapixel_file_KX133(int32_t type);
int32_t Intrapixel_speed_code_KX133(Controller_object* o);
// timing: at least BRISK_TIME_ENTRIES_MAX doubles; pattern: null or 32 slots of 2048 bytes.
int32_t Define_intrapixel_pattern_KX133(Controller_object* o, void* pattern, int16_t* error, uint8_t* count,
                                        double* timing);
double Get_intrapixel_pixel_time_KX133(Controller_object* o);   // slot 76
int32_t Read_status_option_KX133(Controller_object* o);         // slot 150

// ---- Small slots and family routines beside the head information ------------------------------
int32_t Set_clean_strips_KX133(Controller_object* o, int32_t rows);   // slot 35
int32_t Get_clean_strips_KX133(Controller_object* o);                 // slot 36
double Get_param329_double_KX133(Controller_object* o);               // slot 62
int32_t Get_run_mode_word_KX133(Controller_object* o);                // slot 273
int32_t Read_head_option_byte_KX133(Controller_object* o);            // slot 274
int32_t Clear_head_option_byte_KX133(Controller_object* o);           // slot 275
int32_t Sensor_class_KX133(int32_t sensor);
// 1 when the ADC kind changed.
int32_t Adc_kind_fallback_KX133(Controller_object* o);
// Parameters 76 to 80: false for another code.
bool Set_preset_time_KX133(Controller_object* o, int32_t code, double value);
bool Get_preset_time_KX133(Controller_object* o, int32_t code, double* value);
int32_t Write_aux_nibbles_KX133(Controller_object* o, int32_t a, int32_t b);
int32_t Selection_count_KX133(Controller_object* o);
// The selection of item i; false when fewer selections are set.
bool Selection_item_KX133(Controller_object* o, int32_t i, int32_t* selection);
bool Timing_option_active_KX133(Controller_object* o);

// ---- Exposure decisions ------------------------------------------------------------------------
// "The object's threshold" of these decisions is the total readout time the
// last programming kept in the private block; the readout-program mode is
// the word of slot 276 (parameter 258).
// The exposure as set, in milliseconds.
double Exposure_ms_KX133(Controller_object* o);
// The short-exposure decision: the head allows it (parameter 282) and the
// exposure is shorter than the readout threshold; stored in the private block.
int32_t Use_short_exposure_KX133(Controller_object* o);
// The short-exposure readout (the readout widened by the frame-transfer
// extra rows) is used under short exposure in frame transfer (sensor mode 2).
bool Short_exposure_readout_applies_KX133(Controller_object* o);
// The fast-mode decision of the programming: for the sensors where long
// exposure applies the fast-mode word (parameter 48, control-word bit 0x40)
// is the inverse of the long-exposure flag; other sensors keep the word the
// host set. Returns the word.
int32_t Fast_mode_decision_KX133(Controller_object* o);
// Long exposure applies for controller version 3 or later and chips 71, 68, 32.
bool Long_exposure_applies_KX133(Controller_object* o);
int32_t Long_exposure_flag_KX133(Controller_object* o);
// The code for the exposure timer; stored in the private block.
int32_t Get_exposure_resolution_code_KX133(Controller_object* o);
// Stores the request as the exposure setting, rounds it for the timer and clamps it to the code's
// range; the result is in the caller's unit.
double Convert_exposure_KX133(Controller_object* o, double time);
// The exposure to program: the exposure setting, or under short exposure
// the readout threshold minus it (the setting first brought to the
// threshold's exponent).
double Get_programmed_exposure_KX133(Controller_object* o);
int32_t Clean_during_exposure_KX133(Controller_object* o);
// The readout program of the short-exposure readout: generated with the
// frame-transfer extra rows (parameter 59's word) skipped ahead of the image
// and the readout-program mode 1, without keeping its time; the words are
// restored afterwards.
int32_t Short_exposure_readout_KX133(Controller_object* o);
// Whether the conditions allow a preset at all (the online setter's form).
bool Preset_allowed_KX133(Controller_object* o);
bool Preset_check_KX133(Controller_object* o);
