#pragma once
// A simulated installation described in one record: the PCI cards and the
// controllers on them, the USB 2 camera links, the FTDI devices, the GigE
// heads on the network and the camera entries of "lorq.ini" beside the host
// program. Building an Installation plugs the simulators in behind the
// platform layers; destroying it unplugs them again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gige/head.h"
#include "sim/camera_head.h"
#include "sim/kx133_controller.h"
#include "sim/pci_card.h"

namespace sim {

// One PCI interface card. With a KX133 controller, page 1 of its head's
// NVRAM carries `type_stamp` after "ZZ" (10 the KX133, 18 and 24 the 5 MHz
// and 2 MHz heads); without one the card answers nothing behind it.
struct InstallPciCard {
  bool kx133 = true;
  Kx133HeadVariant head = kx133_heads::standard();
  uint16_t type_stamp = 10;
};

// One FTDI device with its description text.
struct InstallFtdiDevice {
  std::string description;
};

// One camera entry of "lorq.ini" (section "CAMERA_<n>" in list order).
struct InstallCamera {
  std::string name;    // empty ends the list for the reader
  int32_t type = 1;    // 0: not a camera
  std::string driver;  // "ftd2xx", "korusb", "korusb nelto", "zy1394", "zygige", "demo:a:b", "pci", "pci irq"
  std::string id;      // written when not empty
};

// One Dasku head (type 28 or 35) on the GigE network. Its flash holds a
// legacy page with the serial text (the "id" of its "lorq.ini" entry) and
// the set point, and a DAC offsets table; the head's temperature moves
// toward the set point at `cooling_rate` counts a second of virtual time.
struct InstallDaskuHead {
  int32_t type = 28;
  uint16_t chip = 151;
  std::string serial = "DK-0001";
  double setpoint = -60.0;
  uint32_t cooling_rate = 300;
};

struct InstallDescription {
  std::vector<InstallPciCard> pci;
  std::vector<uint16_t> usb_products;  // product ids of USB 2 links (0xA010, 0xA026, or any other)
  std::vector<InstallFtdiDevice> ftdi;
  std::vector<gige::HeadIdentity> gige;  // heads that answer the device finder
  std::vector<InstallDaskuHead> dasku;   // Dasku heads on the network, after the gige ones
  std::vector<InstallCamera> cameras;    // "lorq.ini"; none: no file is written
};

class Installation {
 public:
  explicit Installation(const InstallDescription& description);
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  const InstallDescription& description() const { return description_; }
  // The simulated PCI system (null without cards) and a card's controller
  // (null on a card without one).
  SimPciSystem* pci() { return pci_.get(); }
  Kx133Controller* controller(int card);
  // Plugs one more FTDI device in, or unplugs the last one (tests change the
  // count between a count and a listing).
  void plug_ftdi(const std::string& description);
  void unplug_last_ftdi();
  // The simulated head of a Dasku entry (null past the list).
  CameraHead* dasku_head(int index);
  // FTDI descriptions as plugged, in device order.
  std::vector<std::string> ftdi_descriptions() const;

 private:
  struct Parts;
  InstallDescription description_;
  std::unique_ptr<SimPciSystem> pci_;
  std::unique_ptr<Parts> parts_;
};

// Dasku heads of these types (28 or 35; sensor 151 and 135), each with its
// "lorq.ini" entry "dasku<i>" (Type the head's type, driver "zygige", id its
// serial text "DK-<i>"), in list order.
InstallDescription Dasku_installation(const std::vector<int32_t>& types);

// Writes the camera entries as "lorq.ini" into the host folder.
void Write_lorq_ini(const std::vector<InstallCamera>& cameras);

}  // namespace sim
