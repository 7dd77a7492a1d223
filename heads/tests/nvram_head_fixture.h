#pragma once
// A camera head of a family type opened on the simulated head, with its
// serial flash, NVRAM options set before the open, and "ZZ" legacy pages.
#include <algorithm>
#include <cstring>
#include <vector>

#include "head_fixture.h"
#include "heads/nvram_store.h"

// A legacy status page: "ZZ", a stamp, the 16-bit sum of bytes 8.., the
// length (all high byte first), then items (id, size, value).
class Legacy_page {
 public:
  Legacy_page& real(int32_t id, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    item(id, 8);
    for (int i = 7; i >= 0; --i) items_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Legacy_page& text(int32_t id, const std::string& s) {
    item(id, static_cast<uint8_t>(s.size()));
    items_.insert(items_.end(), s.begin(), s.end());
    return *this;
  }
  Legacy_page& filler(size_t n) {
    while (n > 0) {
      const uint8_t k = static_cast<uint8_t>(n > 200 ? 200 : n);
      item(0xE100, k);
      items_.insert(items_.end(), k, 'f');
      n -= k;
    }
    return *this;
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> p(8 + items_.size(), 0);
    p[0] = p[1] = 'Z';
    p[3] = 1;
    std::copy(items_.begin(), items_.end(), p.begin() + 8);
    uint16_t sum = 0;
    for (size_t i = 8; i < p.size(); ++i) sum = static_cast<uint16_t>(sum + p[i]);
    p[4] = static_cast<uint8_t>(sum >> 8);
    p[5] = static_cast<uint8_t>(sum);
    p[6] = static_cast<uint8_t>(p.size() >> 8);
    p[7] = static_cast<uint8_t>(p.size());
    return p;
  }

 private:
  void item(int32_t id, uint8_t size) {
    items_.push_back(static_cast<uint8_t>(id >> 8));
    items_.push_back(static_cast<uint8_t>(id));
    items_.push_back(size);
  }
  std::vector<uint8_t> items_;
};

struct Nvram_options {
  bool load_from_bin_file = false;
  bool cache_nvram = false;
  bool load_from_src_file = false;
  bool do_not_load = false;
  bool load_time_log = false;
};

class NvramHeadTest : public HeadTest {
 protected:
  explicit NvramHeadTest(uint16_t head_code = 0x3000, uint16_t chip = 98, int32_t type = 32)
      : HeadTest(head_code == 0x3000 ? sim::head_profiles::gulta(chip) : Profile_with(head_code, chip)), type_(type) {}

  sim::NvramFlash& flash() { return head->flash(); }
  void Set_options(const Nvram_options& n) {
    P()->cache_nvram = n.cache_nvram ? 1 : 0;
    set_private_byte(o, kPByteLoadFromBinFile, n.load_from_bin_file ? 1 : 0);
    P()->load_nvram_time = n.load_time_log ? 1 : 0;
    Diag()->load_from_src_file = n.load_from_src_file ? 1 : 0;
    Diag()->do_not_load = n.do_not_load ? 1 : 0;
  }
  // Creates the object, sets the options and the table loader, and opens it.
  Controller_object* Open_with(const Nvram_options& n, Head_load_hook loader = nullptr) {
    Create(type_);
    Set_options(n);
    if (loader != nullptr) P()->load_nvram_tables = loader;
    EXPECT_EQ(Call<int32_t>(kSet_interface_type, kInterfaceGige, int32_t{1}), 1);
    return o;
  }
  // Destroys the object (the head and its flash stay) for a second open.
  void Close() {
    call_slot<int32_t>(o, kDestroy);
    o = nullptr;
  }
  std::vector<uint8_t> Page_info() { return flash().bytes(0x60000, kNvramPageInfoBytes); }
  Nvram_page_info_entry Entry(int32_t slot) {
    const auto t = Page_info();
    return Get_page_info_entry(t.data(), slot);
  }

  int32_t type_;
};
