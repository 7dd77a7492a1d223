#pragma once
// The part of the KX133 private block that holds what the head's NVRAM
// tells about the head (identity, options, factory defaults, revision), the
// acquisition-mode decode and the settings the register words and the
// special readout switch keep. It sits inside KX133_private_fields
// (member `head`); zeroed with the block.
#include <cstdint>

constexpr int kKX133AdcOffsetCells = 96;
constexpr int kKX133PreampConfigBytes = 6;

struct KX133_headinfo_fields {
  // Doubles first, so that they keep the 8-byte steps of the block.
  double setpoint_default;             // temperature set point default
  double clock_ratio;                  // 0.5 or 0.62
  double nelto_value_a;
  double nelto_upper;
  double nelto_lower;
  double saved_exposure;
  double preset_times[2][3];           // parameters 76 to 80
  double exposure_double;              // the private double of the special mode 8 switch
  double spare_double;
  double preset_threshold;             // exposures below it use the preset program
  // Head identity and options (slot 395).
  int32_t sensor_id;                   // parameter 235 as read from the head
  int32_t layout_kind;                 // Head_layout_kind (16-bit value)
  int32_t timing_option;               // timing-option word
  int32_t selection_mask;              // 7 when the head gives none
  int32_t preamp_revision;             // type 18
  int32_t page3002_flag;               // page 3002 answered
  int32_t force_defaults;              // the force flag of the head defaults
  int32_t late_revision;               // head revision E or later, or D with a number
  uint8_t short_exposure_allowed;
  uint8_t nelto_option;
  uint8_t revision_source;             // 0 none, 1 page 3001, 2 page 3002
  uint8_t revision_number;
  uint8_t revision_letter;             // 1 = A
  uint8_t mode_byte;                   // attribute 49297
  uint8_t dual_gain;                   // attribute 49335
  uint8_t sensor56_flag;
  // Pre-amplifier EPLD configuration.
  uint8_t preamp_config[kKX133PreampConfigBytes];
  uint8_t two_port;                    // the head has two readout ports
  uint8_t two_port_work;               // working copy
  uint8_t gain_count;
  uint8_t preamp_extra[2];
  uint8_t preamp_flag;
  int16_t preamp_value;
  int32_t preamp_callback;
  int16_t adc_offsets[kKX133AdcOffsetCells];
  // Acquisition mode and readout code (slot 111).
  int32_t readout_code;
  int32_t output_kind;
  int32_t readout_flag1;
  int32_t readout_flag2;
  int16_t readout_port;                // readout-port short
  int16_t pad16;
  // Register 2 head status (slots 274, 275).
  int32_t head_status;
  int32_t status_mask;
  // Special readout settings (parameter 217) and their saved values.
  int32_t special_mode;
  int32_t analog_board_mode;
  int32_t analog_flag;
  int32_t analog_level;
  int32_t output_port_code;
  int32_t output_port_selection;
  int32_t two_port_flag;
  int32_t saved_output_port_code;
  int32_t saved_output_port_selection;
  int32_t saved_shutter_type;
  int32_t saved_shutter_control;
  int32_t saved_timing_mode;
  int32_t saved_two_port_flag;
  int32_t all_selections;              // every selection counts
  // Exposure decisions.
  int32_t resolution_code;             // exposure resolution code
  int32_t short_exposure;              // the short-exposure decision
  int32_t preset_row;                  // the cell of preset_times the long-exposure test uses
  int32_t preset_column;
  uint8_t override_enable;             // 1: override_value decides the preset and long exposure
  uint8_t override_value;
  uint8_t preset_byte;                 // 1 preset, 2 no preset, else by the threshold
  uint8_t pad8;
  int32_t pad32;
};
static_assert(sizeof(KX133_headinfo_fields) % 8 == 0, "a whole number of 8-byte steps");
