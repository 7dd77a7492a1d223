// The options file "quelldiag.ini" of the Windows folder against the fields
// it fills and the library-wide values, and the type-29 and type-33 family
// services it drives.
#include <map>

#include "head_diag_fixture.h"

namespace {

// Filled by Call_of from the family hooks, which are plain function pointers and cannot reach the
// fixture. It holds the calls in order and outlives a test, so SetUp empties it.
std::vector<std::string> g_calls;

class DiagOptionsTest : public DiagHeadTest {
 protected:
  void SetUp() override {
    DiagHeadTest::SetUp();
    g_calls.clear();
  }
  // The options file has to be in place before the head is created, because creation reads it.
  void Create_with(const std::string& ini, int32_t type = 27) {
    Write_options(ini);
    Create(type);
  }
};

void Call_of(const char* what, int32_t value) { g_calls.push_back(std::string(what) + " " + std::to_string(value)); }

TEST_F(DiagOptionsTest, TheRegisterLogKeysTakeEffectOnlyAsAValidGroup) {
  struct Case {
    const char* keys;
    int32_t control;
    int32_t target;
  };
  const Case cases[] = {
      {"CamSys=1\nRegREAD=1\nRegWRITE=1\nAddMarker=1\nForcedLog=2\n", 0x215, -1},
      {"CamSys=1\nRegREAD=4\nRegWRITE=1\nAddMarker=1\n", 0x777, -1},
      {"CamSys=1\nRegWRITE=4\n", 0x777, -1},
      {"CamSys=1\nAddMarker=8\n", 0x777, -1},
      {"CamSys=1\nRegREAD=-1\n", 0x777, -1},  // compared unsigned
      {"CamSys=0\nRegREAD=1\nRegWRITE=1\nTargetReg=8\n", 0x777, 8},
  };
  for (const Case& c : cases) {
    // 0x777 is a marker: valid keys replace it, and a group that is refused leaves it as it was.
    // TargetReg does not depend on that check, as the last case with CamSys=0 shows.
    Register_diag().register_log_control = 0x777;
    Create_with(std::string("[Diagnostic]\nVersion=1\n[LogRegisterAccess]\n") + c.keys);
    EXPECT_EQ(Register_diag().register_log_control, c.control) << c.keys;
    EXPECT_EQ(Register_diag().target_register, c.target) << c.keys;
    // Each case needs a newly created head, since the keys are applied at creation; o is cleared
    // so that no pointer to the destroyed head remains.
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
}

TEST_F(DiagOptionsTest, WithoutVersionTheFileCountsAsAbsent) {
  for (const char* version : {"", "Version=-1\n"}) {
    // Values unlike the defaults, so the checks below prove that creation resets the switches when
    // the file counts as absent.
    Register_diag() = Register_diag_switches{0x55, 3, 1};
    Create_with(std::string("[Diagnostic]\n") + version +
                "DefaultDiag=70\n[Error Message]\nDAC_OFFSETS_WRITE=1\n[HW_Config File]\nConf File Name=x.txt\n");
    EXPECT_EQ(Diag()->code, 0);
    EXPECT_EQ(Register_diag().register_log_control, 0);
    EXPECT_EQ(Register_diag().target_register, -1);
    EXPECT_EQ(Register_diag().hw_config_flags, kHwConfigSort);
    // Message type 2 is off by default and the others on. DAC_OFFSETS_WRITE=1 would switch type 2
    // on, so its 0 shows that the file's keys were passed over.
    for (int t = 1; t <= kDiagMessageTypes; ++t) EXPECT_EQ(Is_diag_message_enabled(o, t), t == 2 ? 0 : 1) << t;
    EXPECT_STREQ(Diag()->conf_file_name, "");
    EXPECT_EQ(Diag()->load_from_src_file, 0);
    EXPECT_EQ(Read_diag_options_file(o), 0);
    Call<int32_t>(kDestroy);
    o = nullptr;
  }
}

TEST_F(DiagOptionsTest, KeysLandInTheBlockThePrivateBlockAndTheLibraryState) {
  Create_with(
      "[Diagnostic]\nVersion=2\nDefaultDiag=70\nSystemInfo=257\n"
      "[Scrivel]\nGSCC=3\nGSCCwExTime=1\nPxExecTime=260\nCSCReg=5\nFailedInit=256\nGateTiming=5\nConfTGSys=1\n"
      "GainCtrl=9\nGainOffset=1\nLoadNVRAMTime=4\n"
      "[GSCC Instruction]\nNoSCCProg=1\nNoPLHShift=1\n"
      "[HW_Config File]\nProtectRegs=5\nSortRegList=0\nConfAtStart=1\n"
      "Conf File Name=" + std::string(40, 'c') + "\n"
      "[DAC Table]\nProgHW=1\nLoadFromSrcFile=0\n"
      "[Error Message]\nDAC_OFFSETS_WRITE=3\nNO_GPM_BD=0\n"
      "[Loading From NVRAM]\nDoNotLoad=1\nCache NVRAM=1\nLoadFromBinFile=1\n"
      "[SPR]\nSPRNumber=21\n"
      "[ADC Rates]\nUseCustomADCRates=1\nNmlPrt=0x12345\nPort-2=ff\n");
  const Diag_block* d = Diag();
  EXPECT_EQ(d->code, 70);
  EXPECT_EQ(d->system_info, 1) << "a switch takes the low byte";
  EXPECT_EQ(d->scan_listing, 3);
  // 260, and 256 for the failed-init log, need more than a byte and come back whole: these fields
  // are not low-byte switches like system_info.
  EXPECT_EQ(d->exec_time, 260);
  EXPECT_EQ(d->register_group, 5);
  EXPECT_EQ(d->failed_init_log, 256);
  // GateTiming=5 and ConfTGSys=1 share this field: 5 + 8 = 13.
  EXPECT_EQ(d->gate_timing, 13);
  EXPECT_EQ(d->gain_ctrl, 9);
  // The name has 40 characters in the file and is cut to 31.
  EXPECT_EQ(std::string(d->conf_file_name), std::string(31, 'c'));
  EXPECT_EQ(d->load_from_src_file, 0);
  EXPECT_EQ(Is_diag_message_enabled(o, 2), 1) << "a flag is 1 for any non-zero value";
  EXPECT_EQ(Is_diag_message_enabled(o, 10), 0);
  EXPECT_EQ(d->do_not_load, 1);
  EXPECT_EQ(d->use_custom_adc_rates, 1);
  // The rates are read as hexadecimal with or without 0x and cut to 16 bits: 0x12345 becomes
  // 0x2345 and ff becomes 0xFF. Word 1 has no key here and is 0.
  EXPECT_EQ(d->custom_adc_words[0], 0x2345u);
  EXPECT_EQ(d->custom_adc_words[1], 0u);
  EXPECT_EQ(d->custom_adc_words[2], 0xFFu);
  EXPECT_EQ(get_private_byte(o, kPByteGsccWithExposure), 1);
  EXPECT_EQ(get_private_byte(o, kPByteGainOffset), 1);
  EXPECT_EQ(get_private_byte(o, kPByteNoSccProg), 1);
  EXPECT_EQ(get_private_byte(o, kPByteNoPlhShift), 1);
  EXPECT_EQ(get_private_byte(o, kPByteConfAtStart), 1);
  EXPECT_EQ(get_private_byte(o, kPByteCacheNvram), 1);
  EXPECT_EQ(get_private_byte(o, kPByteLoadFromBinFile), 1);
  EXPECT_EQ(P()->load_nvram_time, 4);
  EXPECT_EQ(P()->dac_table_bits, 0x4);
  EXPECT_EQ(P()->spr_number, 21);
  EXPECT_EQ(P()->scan_paging, 1) << "no SRAMPaging key: paging on";
  EXPECT_EQ(Register_diag().hw_config_flags, kHwConfigProtect);
  // A failed step is logged while a bit other than the append bit is set.
  Log_failed_init_step(o, 4, 1, "DAC: UPDATE_INTRAPIX");
  // FailedInit=256 is the append bit by itself, so this step writes no text.
  EXPECT_EQ(Host_file("@@FailedInit.txt"), "");
}

TEST_F(DiagOptionsTest, DefaultsOfAFileWithoutTheKeysDifferFromNoFile) {
  Create(27);
  const int32_t camera_paging = P()->scan_paging;
  EXPECT_STREQ(Diag()->conf_file_name, "");
  Call<int32_t>(kDestroy);
  Create_with("[Diagnostic]\nVersion=1\n");
  EXPECT_EQ(P()->scan_paging, 1);
  EXPECT_NE(camera_paging, 1) << "without a file the camera's own default stays";
  EXPECT_STREQ(Diag()->conf_file_name, "HWConf.txt");
  EXPECT_EQ(Diag()->load_from_src_file, 1);
  EXPECT_EQ(Register_diag().hw_config_flags, kHwConfigSort);
  EXPECT_EQ(Register_diag().target_register, -1);
}

TEST_F(DiagOptionsTest, OnlyTheWindowsFolderCopyIsRead) {
  Write_host_file("quelldiag.ini", "[Diagnostic]\nVersion=1\nDefaultDiag=70\n");
  Create(27);
  EXPECT_EQ(Diag()->code, 0) << "a copy beside the host is not read";
  // Other ini files keep their place beside the host.
  Write_host_file("other.ini", "[S]\nK=5\n");
  EXPECT_EQ(os::ini_get_int("S", "K", 0, "other.ini"), 5u);
}

TEST_F(DiagOptionsTest, BlockDacGoesToTheKarvokIrOnly) {
  // Both rows get the recorder, so a call for type 28 would be seen and not lost in that family's
  // own hook.
  for (int32_t type : {33, 28}) {
    Head_family(type)->set_block_dac = [](Controller_object* o, uint16_t v) { Call_of("block-dac", v), (void)o; };
  }
  Create_with("[Diagnostic]\nVersion=1\n[DAC Table]\nBlockDAC=77\n", 28);
  EXPECT_TRUE(g_calls.empty());
  Call<int32_t>(kDestroy);
  Create_with("[Diagnostic]\nVersion=1\n[DAC Table]\nBlockDAC=77\n", 33);
  Call<int32_t>(kDestroy);
  Create_with("[Diagnostic]\nVersion=1\n", 33);
  EXPECT_EQ(Register_diag().log_filter_type, 33);
  // The 77 came from the key. Exactly one further call, with 1, was made between the destroy and
  // the end of the last creation, which had no key.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"block-dac 77", "block-dac 1"}));
}

TEST_F(DiagOptionsTest, TheIntensifiedHeadGetsItsTimingGeneratorItemsAtOpenAndDestroy) {
  Head_family_row* row = Head_family(29);
  // The comma operator logs the call and then yields 1; int32_t{1} fixes the lambda's return type
  // so that it matches the hook's pointer type.
  row->write_tg_gpm_marker = [](Controller_object*, uint16_t v) { return Call_of("gpm", v), int32_t{1}; };
  row->write_tg_diag_word = [](Controller_object*, uint16_t v) { return Call_of("gate", v), int32_t{1}; };
  row->write_tg_flags = [](Controller_object*, uint16_t v) { return Call_of("flags", v), int32_t{1}; };
  row->write_tg_marker_word = [](Controller_object*, uint16_t v) { return Call_of("marker", v), int32_t{1}; };
  row->write_tg_word = [](Controller_object*, int32_t item, uint16_t v) {
    return Call_of(("item " + std::to_string(item)).c_str(), v), int32_t{1};
  };
  row->set_dialog_flags = [](Controller_object*, uint8_t shutter, uint8_t kinetics) {
    // Packs two flags into one number: shutter 1 and kinetics 0 give 10. ShutterMode=3 arrives as
    // 1.
    Call_of("dialog", shutter * 10 + kinetics);
  };
  Create_with(
      "[Diagnostic]\nVersion=1\n[LogRegisterAccess]\nCamSys=1\nRegWRITE=1\nRegREAD=1\nAddMarker=1\nForcedLog=2\n"
      "[Scrivel]\nGateTiming=65541\n[Dialog Options]\nShutterMode=3\n",
      29);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"dialog 10"}));
  g_calls.clear();
  Run_diag_options_at_open(o);
  // The words are 16 bits wide: GateTiming=65541 is 65536 + 5 and arrives as 5. Marker 21 is 0x15,
  // the low byte of the 0x215 that the same log keys give in the first test.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"gpm 0", "gate 5", "flags 0", "marker 21", "item 260 0"}));
  g_calls.clear();
  // Destroying the block writes zeros in an order of its own, the gate word first.
  Destroy_diag_block(o);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"gate 0", "gpm 0", "flags 0"}));
  g_calls.clear();
  Run_diag_options_at_open(o);
  EXPECT_TRUE(g_calls.empty()) << "no block: nothing";
}

}  // namespace
