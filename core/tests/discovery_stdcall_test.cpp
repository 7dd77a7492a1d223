// The calling convention of the discovery exports, as a host sees them: the
// shared library is loaded with dlopen, each export is looked up by its
// plain name and called as a stdcall function (arguments pushed, nothing
// popped by the caller), and the stack pointer must be where it was before
// the arguments were pushed. A callee that leaves its arguments on the
// stack moves it by their size.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/discovery.h"
#include "platform/os.h"

namespace {

// Calls fn with the 32-bit words of args pushed right to left on a 16-byte
// aligned stack, as a caller of a stdcall function does: it does not take
// the arguments off again. Returns how far the stack pointer moved across
// the call (0 when the callee popped its arguments); the stack is restored
// either way. *result takes the callee's eax.
int32_t Stack_drift(const void* fn, const std::vector<uint32_t>& args, uint32_t* result) {
  struct Frame {
    const void* fn;
    const uint32_t* words;
    uint32_t count;
    uint32_t pad;
  };
  const uint32_t n = static_cast<uint32_t>(args.size());
  const Frame f{fn, args.data(), n, (16 - (4 * n) % 16) % 16};
  const Frame* frame = &f;
  uint32_t eax = 0;
  int32_t drift = 0;
  asm volatile(
      "mov %%esp, %%edi\n\t"  // the caller's stack, restored at the end
      "and $-16, %%esp\n\t"
      "sub 12(%[f]), %%esp\n\t"
      "mov %%esp, %%esi\n\t"  // the stack pointer before the pushes
      "mov 4(%[f]), %%edx\n\t"
      "mov 8(%[f]), %%ecx\n\t"
      "1:\n\t"
      "test %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl -4(%%edx, %%ecx, 4)\n\t"
      "dec %%ecx\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "mov 0(%[f]), %%eax\n\t"
      "call *%%eax\n\t"
      "mov %%esp, %%edx\n\t"
      "sub %%esi, %%edx\n\t"
      "mov %%edi, %%esp\n\t"
      : "=&a"(eax), "=&d"(drift)
      : [f] "r"(frame)
      : "ecx", "esi", "edi", "memory", "cc");
  *result = eax;
  return drift;
}

uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A plain C function of three arguments: the caller pops them.
extern "C" int32_t Cdecl_three(int32_t a, int32_t b, int32_t c) { return a + b + c; }
extern "C" int32_t VX_STDCALL Stdcall_three(int32_t a, int32_t b, int32_t c) { return a + b + c; }

class DiscoveryStdcallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::use_virtual_clock(true, 0);
    const std::string path =
        os::module_folder(reinterpret_cast<const void*>(&Cdecl_three)) + "/libVantix32.so";
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    using Plain = int32_t (*)();
    auto create = reinterpret_cast<Plain>(dlsym(library_, "Create_controllermanager_export"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create(), 1);
  }
  void TearDown() override {
    if (library_ != nullptr) {
      using Plain = int32_t (*)();
      if (auto destroy = reinterpret_cast<Plain>(dlsym(library_, "Destroy_controllermanager_export"))) destroy();
      dlclose(library_);
    }
    os::use_virtual_clock(false);
  }
  void* library_ = nullptr;
};

// The measurement itself tells the two conventions apart.
TEST(StackDriftTest, TellsAPlainCFunctionFromAStdcallOne) {
  uint32_t r = 0;
  EXPECT_EQ(Stack_drift(reinterpret_cast<const void*>(&Cdecl_three), {1, 2, 3}, &r), -12);
  EXPECT_EQ(r, 6u);
  EXPECT_EQ(Stack_drift(reinterpret_cast<const void*>(&Stdcall_three), {1, 2, 3}, &r), 0);
  EXPECT_EQ(r, 6u);
}

TEST_F(DiscoveryStdcallTest, EveryDiscoveryExportPopsItsArgumentsAndKeepsItsPlainName) {
  // Typed as the host declares them.
  using Find_pci_cards = int32_t(VX_STDCALL*)();
  using Find_controller = int32_t(VX_STDCALL*)(int32_t, int32_t*, int32_t*);
  using Create_nvram = Controller_object*(VX_STDCALL*)(int32_t, int32_t, int32_t, int32_t*);
  using Controller_id = int32_t(VX_STDCALL*)(int32_t, int32_t, char*, int32_t, GigE_device_record*);
  auto find_pci = reinterpret_cast<Find_pci_cards>(dlsym(library_, "Marvale_FindPCICards"));
  auto find_controller = reinterpret_cast<Find_controller>(dlsym(library_, "Marvale_FindController"));
  auto create = reinterpret_cast<Create_nvram>(dlsym(library_, "Marvale_CreateControllerNvram"));
  auto controller_id = reinterpret_cast<Controller_id>(dlsym(library_, "Get_Controller_ID"));
  ASSERT_TRUE(find_pci && find_controller && create && controller_id);
  for (const char* decorated : {"Marvale_FindPCICards@0", "_Marvale_FindController@12",
                                "Marvale_CreateControllerNvram@16", "Get_Controller_ID@20"})
    EXPECT_EQ(dlsym(library_, decorated), nullptr) << decorated;

  // No device is installed: each call runs its search and finds nothing.
  int32_t interface_type = 20, status = -1;
  char buffer[32] = "untouched";
  struct Call {
    const char* name;
    const void* fn;
    std::vector<uint32_t> args;
  };
  const Call calls[] = {
      {"Marvale_FindPCICards", reinterpret_cast<const void*>(find_pci), {}},
      {"Marvale_FindController", reinterpret_cast<const void*>(find_controller),
       {1, Word(&interface_type), Word(&status)}},
      {"Marvale_CreateControllerNvram", reinterpret_cast<const void*>(create), {0, 1, 20, Word(&status)}},
      {"Get_Controller_ID", reinterpret_cast<const void*>(controller_id),
       {19, 0, Word(buffer), sizeof buffer, 0}},
  };
  for (const Call& c : calls) {
    uint32_t result = 0xFFFFFFFFu;
    EXPECT_EQ(Stack_drift(c.fn, c.args, &result), 0) << c.name;
    EXPECT_EQ(result, 0u) << c.name << ": nothing found";
  }
  EXPECT_EQ(status, kDiscoveryNoDevice) << "the opening's status cell";

  // The compiler's own stdcall calls through the pointer types agree.
  EXPECT_EQ(find_pci(), 0);
  EXPECT_EQ(find_controller(1, &interface_type, &status), 0);
  EXPECT_EQ(status, kDiscoveryTypeNotFound);
  EXPECT_EQ(create(0, 1, 20, &status), nullptr);
  EXPECT_EQ(controller_id(19, -1, buffer, sizeof buffer, nullptr), 0);
}

}  // namespace
