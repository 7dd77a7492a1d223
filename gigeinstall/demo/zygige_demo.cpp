// The installer's run on a simulated machine: three adapters (one on the
// high-performance driver at an older version, one on the filter driver
// that needs it, one that cannot run it). Prints the debugger lines, the
// calls the installer library was asked for and the registry values left.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ebsetup/fixture.h"
#include "gigeinstall/zygige.h"
#include "platform/os.h"
#include "sim/net_adapter.h"

int main() {
  char folder[] = "/tmp/zygige_demo_XXXXXX";
  if (!mkdtemp(folder)) return 1;
  os::set_host_folder(folder);
  os::set_ui_sink([](os::UiEvent event, const std::string& text, const std::string&, unsigned) {
    if (event == os::UiEvent::DebugOutput) printf("  debugger: %s", text.c_str());
    return 0;
  });

  ebsetup::set_drivers({{"Filter", "2.4.0.12", "2.4.0.12"}, {"HPD", "3.1.0.40", "3.1.0.42"}});
  int code = 0;
  {
    sim::NetAdapters machine;
    machine.add({"GigE Adapter #1", "00-11-1C-00-2A-01", "HPD", {"Filter", "HPD"}});
    machine.add({"GigE Adapter #2", "00-11-1C-00-2A-02", "Filter", {"Filter", "HPD"}});
    machine.add({"Onboard Ethernet", "00-1B-21-3C-00-07", "Vendor", {"Vendor"}});

    printf("ZyGigE on three simulated adapters:\n");
    code = zygige::run();
    printf("exit code %d\n", code);
    printf("installer library calls:\n");
    for (const std::string& c : ebsetup::calls()) printf("  %s\n", c.c_str());
    printf("adapters now:\n");
    for (size_t i = 0; i < machine.size(); ++i)
      printf("  #%zu driver %s, %s\n", i + 1, machine[i].driver().c_str(), machine[i].running() ? "running" : "stopped");
  }
  printf("VxRegistry.txt:\n");
  if (FILE* f = os::open_host_file("VxRegistry.txt", "r")) {
    char line[512];
    while (fgets(line, sizeof line, f)) printf("  %s", line);
    fclose(f);
  }
  os::set_ui_sink({});
  std::filesystem::remove_all(folder);
  return code;
}
