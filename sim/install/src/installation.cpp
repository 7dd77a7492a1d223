// Plugs the simulators of an installation description in behind the
// platform layers: SimPci cards with SimKx133 controllers, USB 2 links
// behind usbdrvd, FTDI devices behind ftd2xx, GigE heads behind the capture
// library stand-in, and "lorq.ini" in the host folder.
#include "sim/installation.h"

#include <cstdio>
#include <cstring>

#include "nvram/nvram_page.h"
#include "platform/ftdi_device.h"
#include "platform/os.h"
#include "platform/usbdrv_device.h"
#include "sim/dasku_head.h"

namespace sim {

namespace {

constexpr uint32_t kSelectPage1 = 84, kBase160 = 160;
const char* const kUsbGuidText = "{B0FB3FB4-AD95-4A5C-974D-D59EB3D83171}";

// A USB 2 link that shows only its device descriptor.
class DescriptorOnlyUsb : public usbdrv::Device {
 public:
  explicit DescriptorOnlyUsb(uint16_t product) : product_(product) {}
  void device_descriptor(uint8_t out[kUsbDeviceDescriptorBytes]) override {
    std::memset(out, 0, kUsbDeviceDescriptorBytes);
    out[0] = kUsbDeviceDescriptorBytes;
    out[1] = 1;
    out[8] = 0xD7;  // vendor 0x0BD7
    out[9] = 0x0B;
    out[10] = static_cast<uint8_t>(product_);
    out[11] = static_cast<uint8_t>(product_ >> 8);
  }
  bool endpoint_descriptor(uint32_t, uint8_t*) override { return false; }
  uint32_t pipe_count() const override { return 0; }
  int32_t write(uint32_t, const uint8_t*, uint32_t) override { return -1; }
  bool vendor_in(uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t) override { return false; }
  bool vendor_out(uint32_t, uint32_t, uint32_t, const uint8_t*, uint32_t) override { return false; }

 private:
  uint16_t product_;
};

// An FTDI device that answers nothing.
class QuietFtdi : public ftdi::Device {
 public:
  void write(const uint8_t*, uint32_t) override {}
  uint32_t available() override { return 0; }
  uint32_t read(uint8_t*, uint32_t) override { return 0; }
};

// A GigE head that answers the device finder and nothing else.
class IdentityHead : public gige::CameraHead {
 public:
  explicit IdentityHead(const gige::HeadIdentity& id) : id_(id) {}
  gige::HeadIdentity identity() const override { return id_; }
  bool link_up() const override { return true; }
  void attach(gige::FrameSink*) override {}
  bool serial_send(uint32_t, const uint8_t*, uint32_t) override { return false; }
  uint32_t serial_receive(uint32_t, uint8_t*, uint32_t) override { return 0; }
  void serial_reset(uint32_t) override {}
  bool has_extension(uint32_t) const override { return false; }

 private:
  gige::HeadIdentity id_;
};

std::vector<uint8_t> Page1_with_stamp(const Kx133HeadVariant& head, uint16_t stamp) {
  Nvram_page_writer w(stamp);
  for (int16_t code : head.adc_codes) w.adc(code);
  for (const auto& [id, text] : head.texts) w.text(id, text);
  return w.bytes();
}

}  // namespace

struct Installation::Parts {
  std::vector<std::unique_ptr<Kx133Controller>> controllers;  // by card, null for an empty card
  std::vector<std::shared_ptr<DescriptorOnlyUsb>> usb;
  std::vector<std::shared_ptr<QuietFtdi>> ftdi;
  std::vector<std::string> ftdi_descriptions;
  std::vector<std::shared_ptr<gige::CameraHead>> heads;
  std::vector<std::shared_ptr<CameraHead>> dasku;
  bool wrote_ini = false;
};

Installation::Installation(const InstallDescription& description)
    : description_(description), parts_(std::make_unique<Parts>()) {
  if (!description.pci.empty()) {
    pci_ = std::make_unique<SimPciSystem>(static_cast<int>(description.pci.size()));
    for (size_t i = 0; i < description.pci.size(); ++i) {
      const InstallPciCard& c = description.pci[i];
      if (!c.kx133) {
        parts_->controllers.push_back(nullptr);
        continue;
      }
      auto ctl = std::make_unique<Kx133Controller>(c.head);
      std::vector<uint8_t>& page = ctl->eeprom(kSelectPage1, kBase160);
      std::fill(page.begin(), page.end(), 0xFF);
      ctl->load_eeprom(kSelectPage1, kBase160, Page1_with_stamp(c.head, c.type_stamp));
      pci_->card(static_cast<int>(i)).attach(ctl.get());
      parts_->controllers.push_back(std::move(ctl));
    }
  }
  for (uint16_t product : description.usb_products) {
    auto d = std::make_shared<DescriptorOnlyUsb>(product);
    usbdrv::attach(kUsbGuidText, d);
    parts_->usb.push_back(d);
  }
  for (const InstallFtdiDevice& f : description.ftdi) plug_ftdi(f.description);
  for (const gige::HeadIdentity& id : description.gige) {
    auto h = std::make_shared<IdentityHead>(id);
    gige::register_head(h);
    parts_->heads.push_back(h);
  }
  for (size_t i = 0; i < description.dasku.size(); ++i) {
    const InstallDaskuHead& d = description.dasku[i];
    DaskuFixture f;
    f.type = d.type;
    f.chip = d.chip;
    f.legacy_page = dasku_images::Legacy_page(false, 0, d.setpoint, d.serial.c_str());
    gige::HeadIdentity id;
    char text[40];
    std::snprintf(text, sizeof text, "[00-50-C2-00-28-%02X]", static_cast<unsigned>(i));
    id.mac_address = text;
    std::snprintf(text, sizeof text, "[192.0.2.%u]", static_cast<unsigned>(100 + i));
    id.ip_address = text;
    id.adapter_id = "{adapter-1}";
    id.adapter_ip = "[192.0.2.1]";
    id.adapter_mask = "[255.255.255.0]";
    id.access_mode = 3;
    auto head = std::make_shared<CameraHead>(head_profiles::dasku(f), id);
    head->flash().load(dasku_images::kDacTableAddress,
                       dasku_images::Dac_offsets_image(d.type, dasku_images::Dac_shape(d.type, d.type == 35 ? 5 : 6)));
    head->set_cooling_rate(d.cooling_rate);
    gige::register_head(head);
    parts_->dasku.push_back(head);
  }
  if (!description.cameras.empty()) {
    Write_lorq_ini(description.cameras);
    parts_->wrote_ini = true;
  }
}

Installation::~Installation() {
  for (auto& h : parts_->heads) gige::unregister_head(h);
  for (auto& h : parts_->dasku) gige::unregister_head(h);
  while (!parts_->ftdi.empty()) unplug_last_ftdi();
  for (auto& d : parts_->usb) usbdrv::detach(d.get());
  if (parts_->wrote_ini) std::remove(os::host_path("lorq.ini").c_str());
  if (pci_ != nullptr)
    for (size_t i = 0; i < parts_->controllers.size(); ++i) pci_->card(static_cast<int>(i)).attach(nullptr);
  pci_.reset();
}

Kx133Controller* Installation::controller(int card) {
  return card >= 0 && static_cast<size_t>(card) < parts_->controllers.size() ? parts_->controllers[card].get()
                                                                             : nullptr;
}

CameraHead* Installation::dasku_head(int index) {
  return index >= 0 && static_cast<size_t>(index) < parts_->dasku.size() ? parts_->dasku[index].get() : nullptr;
}

void Installation::plug_ftdi(const std::string& description) {
  auto d = std::make_shared<QuietFtdi>();
  ftdi::attach(d);
  parts_->ftdi.push_back(d);
  parts_->ftdi_descriptions.push_back(description);
}

void Installation::unplug_last_ftdi() {
  if (parts_->ftdi.empty()) return;
  ftdi::detach(parts_->ftdi.back().get());
  parts_->ftdi.pop_back();
  parts_->ftdi_descriptions.pop_back();
}

std::vector<std::string> Installation::ftdi_descriptions() const { return parts_->ftdi_descriptions; }

InstallDescription Dasku_installation(const std::vector<int32_t>& types) {
  InstallDescription d;
  for (size_t i = 0; i < types.size(); ++i) {
    InstallDaskuHead h;
    h.type = types[i];
    h.chip = types[i] == 35 ? 135 : 151;
    h.serial = "DK-" + std::to_string(i);
    d.dasku.push_back(h);
    d.cameras.push_back({"dasku" + std::to_string(i), types[i], "zygige", h.serial});
  }
  return d;
}

void Write_lorq_ini(const std::vector<InstallCamera>& cameras) {
  FILE* f = std::fopen(os::host_path("lorq.ini").c_str(), "w");
  if (f == nullptr) return;
  for (size_t i = 0; i < cameras.size(); ++i) {
    const InstallCamera& c = cameras[i];
    std::fprintf(f, "[CAMERA_%zu]\nname=%s\nType=%d\ndriver=%s\n", i + 1, c.name.c_str(), static_cast<int>(c.type),
                 c.driver.c_str());
    if (!c.id.empty()) std::fprintf(f, "id=%s\n", c.id.c_str());
  }
  std::fclose(f);
}

}  // namespace sim
