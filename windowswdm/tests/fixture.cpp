/*
 * Loads the driver for each test, pairs every accepted card with its simulated hardware under one
 * index, and turns requests into platform calls. SetUp has to run first, because the cards hang on
 * the driver it loads and the event check on the count it takes. Request helpers pick up
 * kn::last_status() straight after the call, so an Answer carries the status of its own request. A
 * removed card leaves an empty slot, which keeps later indexes valid. TearDown closes handles,
 * removes the remaining cards and unloads the driver before it checks that nothing is still held.
 */
#include "fixture.h"

#include <cstdlib>
#include <cstring>

#include "platform/os.h"

namespace kvtest {

// A word that does not fit whole in the answer reads as 0: word(2) needs 12 bytes. Where the
// buffer was long enough but never written, the fill shows as 0xCCCCCCCC.
uint32_t Answer::word(size_t i) const {
  uint32_t v = 0;
  if (out.size() >= 4 * i + 4) memcpy(&v, out.data() + 4 * i, 4);
  return v;
}

uint16_t Answer::half(size_t i) const {
  uint16_t v = 0;
  if (out.size() >= 2 * i + 2) memcpy(&v, out.data() + 2 * i, 2);
  return v;
}

// Lays each value out least significant byte first: 0x1234 becomes 34 12 00 00.
std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

UserEvents::UserEvents() {
  for (auto& h : handle) h = os::create_event(true, false, nullptr);
}
UserEvents::~UserEvents() {
  for (auto h : handle) os::close_event(h);
}
bool UserEvents::signalled(int i) const { return os::event_signalled(handle[i]); }

GuardedBuffer::GuardedBuffer(uint32_t bytes, uint32_t offset) : size_(bytes), offset_(offset) {
  // aligned_alloc wants a size that is a multiple of the alignment, so the sum is rounded up to
  // whole pages. For 64 bytes at offset 0, 8256 becomes 12288, and the rounding joins the rear
  // guard.
  span_ = (kGuard + offset + bytes + kGuard + 4095) & ~4095u;
  base_ = static_cast<uint8_t*>(aligned_alloc(4096, span_));
  memset(base_, kFill, span_);
}
GuardedBuffer::~GuardedBuffer() { free(base_); }
bool GuardedBuffer::guards_intact() const {
  // The bytes skipped by the offset count as front guard.
  for (uint32_t i = 0; i < kGuard + offset_; ++i)
    if (base_[i] != kFill) return false;
  for (uint32_t i = kGuard + offset_ + size_; i < span_; ++i)
    if (base_[i] != kFill) return false;
  return true;
}

void Rig::SetUp() {
  os::use_virtual_clock(true, 1000);
  // Events made as fixture members exist before this count and outlive the check in TearDown;
  // those local to a test body are gone by then. Either way the two counts agree.
  events_before_ = os::open_event_handles();
  kn::clear_stray_accesses();
  kn::set_page_placement(kn::Placement::Scattered);
  // The sink holds its own reference to the lines rather than the fixture's this pointer.
  auto lines = debug_;
  os::set_ui_sink([lines](os::UiEvent e, const std::string& text, const std::string&, unsigned) {
    if (e == os::UiEvent::DebugOutput) lines->push_back(text);
    return 1;
  });
  driver_ = kn::load_driver("kvwdm2k");
  ASSERT_NE(driver_, nullptr);
}

void Rig::TearDown() {
  for (auto h : handles_) os::close_device(h);
  handles_.clear();
  // Slots set to null by remove() are skipped, so no card is removed twice.
  for (size_t i = 0; i < pnp_.size(); ++i)
    if (pnp_[i]) kn::remove_card(pnp_[i]);
  pnp_.clear();
  kn::unload_driver(driver_);
  cards_.clear();
  // A test may end with DPCs held; they are released and run before the counts are checked.
  kn::hold_dpcs(false);
  kn::run_dpcs();
  EXPECT_EQ(kn::live_object_references(), 0) << "an event reference leaked";
  EXPECT_EQ(kn::live_mdls(), 0);
  EXPECT_EQ(kn::locked_pages(), 0);
  EXPECT_EQ(kn::live_dma_adapters(), 0);
  EXPECT_EQ(kn::live_common_buffers(), 0);
  EXPECT_EQ(kn::live_pool_blocks(), 0);
  EXPECT_EQ(kn::live_device_objects(), 0);
  EXPECT_EQ(kn::critical_region_depth(), 0);
  EXPECT_EQ(kn::uncompleted_requests(), 0);
  EXPECT_EQ(kn::overlong_answers(), 0);
  EXPECT_TRUE(kn::stray_accesses().empty()) << "the card wrote where no buffer was locked";
  EXPECT_EQ(os::open_event_handles(), events_before_);
  kn::fail_pool(0, 0);
  os::set_ui_sink(nullptr);
  os::use_virtual_clock(false);
}

int Rig::add_card(const sim::KvCard::Config& config, const kn::LowerDriver& lower) {
  sim::KvCard::Config c = config;
  // Cards left at the default base are spread 0x800 apart: the third one gets 0xF000. Any other
  // base is kept.
  if (c.port_base == sim::KvCard::Config{}.port_base) c.port_base = 0xE000 + 0x800 * static_cast<uint32_t>(cards_.size());
  kn::PnpCard* p = kn::add_card(driver_, lower);
  // Neither list grows on a refusal, so cards_ and pnp_ stay in step.
  if (!p) return -1;
  cards_.push_back(std::make_unique<sim::KvCard>(c));
  pnp_.push_back(p);
  return static_cast<int>(cards_.size()) - 1;
}

kn::Status Rig::start(int i, uint32_t ranges) { return kn::start_card(pnp_[i], card(i).resources(ranges)); }

int Rig::add_started_card(const sim::KvCard::Config& config) {
  int i = add_card(config);
  // ASSERT_GE cannot be used in a function that returns a value, hence the early return.
  EXPECT_GE(i, 0);
  if (i < 0) return i;
  EXPECT_EQ(start(i), kn::kSuccess);
  return i;
}

kn::Status Rig::stop(int i) { return kn::stop_card(pnp_[i]); }

kn::Status Rig::remove(int i) {
  kn::Status s = kn::remove_card(pnp_[i]);
  pnp_[i] = nullptr;
  return s;
}

// Valid only while the card is present, as it follows the pnp_ slot.
kvwdm2k::Device_extension& Rig::ext(int i) {
  return *static_cast<kvwdm2k::Device_extension*>(kn::card_device(pnp_[i])->extension);
}

os::DeviceHandle Rig::open_link(uint32_t n) {
  std::string name = "\\\\.\\KvCamera" + std::to_string(n);
  os::DeviceHandle h = os::open_device(name.c_str(), os::DeviceOpen{os::kGenericRead | os::kGenericWrite, 0,
                                                                    os::kOpenExisting, 0});
  // TearDown closes what is recorded here, so tests need not close their handles.
  if (h != os::kInvalidDeviceHandle) handles_.push_back(h);
  return h;
}

os::DeviceHandle Rig::open_card(int i) {
  std::string link = ext(i).link_text;  // "\DosDevices\KvCamera<n>"
  // The 8 skips "KvCamera", leaving the digits of the device's own number.
  return open_link(static_cast<uint32_t>(std::stoul(link.substr(link.find("KvCamera") + 8))));
}

Answer Rig::ioctl(os::DeviceHandle h, uint32_t function, const std::vector<uint8_t>& in, uint32_t out_size) {
  Answer a;
  // The fill makes an unwritten answer differ from a real zero.
  a.out.assign(out_size, 0xCC);
  a.ok = os::device_io_control(h, code(function), in.empty() ? nullptr : in.data(),
                               static_cast<uint32_t>(in.size()), out_size ? a.out.data() : nullptr, out_size,
                               &a.bytes);
  a.status = kn::last_status();
  return a;
}

// The data lands in the caller's buffer and out stays empty, so word() and half() give 0.
Answer Rig::ioctl_direct(os::DeviceHandle h, uint32_t function, const std::vector<uint8_t>& in, void* buffer,
                         uint32_t size) {
  Answer a;
  a.ok = os::device_io_control(h, code(function), in.empty() ? nullptr : in.data(),
                               static_cast<uint32_t>(in.size()), buffer, size, &a.bytes);
  a.status = kn::last_status();
  return a;
}

Answer Rig::open_camera(os::DeviceHandle h, const uint32_t handles[4]) {
  return ioctl(h, 0xFA2, words({0x1234, handles[0], handles[1], handles[2], handles[3]}), 2);
}

Answer Rig::open_camera(os::DeviceHandle h, const UserEvents& events) { return open_camera(h, events.handle); }

Answer Rig::start_acquisition(os::DeviceHandle h, void* buffer, uint32_t size, uint32_t count) {
  // A count of 0 stands for the whole buffer; another value lets the request differ from the
  // buffer's size.
  return ioctl_direct(h, 0xFA7, words({count ? count : size}), buffer, size);
}

Answer Rig::split(os::DeviceHandle h, uint32_t frame, uint32_t total, bool ring, uint32_t mode) {
  return ioctl(h, 0xFB1, words({frame, total, ring ? 0x5A01u : 0x5A00u, mode}));
}

std::vector<kvwdm2k::Scatter_entry> Rig::list(os::DeviceHandle h, uint32_t max_entries) {
  Answer a = ioctl(h, 0xFB9, {}, 8 * max_entries);
  // The returned byte count sets the length, at 8 bytes an entry; an answer of no bytes gives an
  // empty list.
  std::vector<kvwdm2k::Scatter_entry> out(a.bytes / 8);
  if (!out.empty()) memcpy(out.data(), a.out.data(), 8 * out.size());
  return out;
}

Answer Rig::read(os::DeviceHandle h, uint32_t size) {
  Answer a;
  a.out.assign(size, 0xCC);
  a.ok = os::read_device(h, size ? a.out.data() : nullptr, size, &a.bytes);
  a.status = kn::last_status();
  return a;
}

Answer Rig::write(os::DeviceHandle h, const std::vector<uint8_t>& bytes) {
  Answer a;
  a.ok = os::write_device(h, bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()), &a.bytes);
  a.status = kn::last_status();
  return a;
}

bool Rig::printed(const std::string& line) const {
  // The whole line must match, its newline included.
  for (const auto& l : *debug_)
    if (l == line) return true;
  return false;
}

}  // namespace kvtest
