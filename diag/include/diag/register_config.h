#pragma once
// Register programming of the camera heads from configuration files beside
// the host program, the lists of configured and software-written registers
// and their files, and the register access codes: code 10 (configuration
// files and lists) and codes 2000 to 2002 (peek and poke, feature flags).
// Load_register_config_file, Is_register_writable and
// Record_software_register_write are declared in diag/diag_heads.h.
#include <cstdint>

struct Controller_object;

// Results of Load_register_config_file (Diag_error numbers).
constexpr int32_t kDiagErrNoDiagBlock = 8;
constexpr int32_t kDiagErrFileOpenRead = 22;
constexpr int32_t kDiagErrFileRegisterWrite = 26;

constexpr const char* kConfiguredListFile = "@@RgPrgByHWCnfg.txt";
constexpr const char* kSoftwareListFile = "@@RgPrgBySW.txt";
constexpr const char* kConfigRegisterLogFile = "@@Reg_DAC.txt";
constexpr const char* kFallbackConfigFile = "progregs.txt";
constexpr const char* kDefaultConfFileName = "HWConf.txt";

// Private bytes of the feature flags of code 2002 (selector 1 is the
// extended-parameters switch at byte 1473; selector 2 the family's CSC
// option flag, Head_family_row::csc_option_flag).
constexpr int kPByteFeatureSwitch3 = 1479;
constexpr int kPByteFeatureSwitch4 = 1485;

// Writes the configured (0) or software (1) list file, in insertion order or
// sorted by address ("SortRegList"); a file that cannot be created is
// skipped. 1.
int32_t Write_register_lists_log(Controller_object* o, int32_t which);

// Code 10.
int32_t Set_diag_hw_config(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_hw_config(Controller_object* o, int32_t code, int32_t* value);
// Codes 2000 to 2002.
int32_t Set_diag_register_access(Controller_object* o, int32_t code, int32_t value);
int32_t Get_diag_register_access(Controller_object* o, int32_t code, int32_t* value);
