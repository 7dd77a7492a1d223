// Simulated network adapters behind SETUPAPI's device nodes.
#include "sim/net_adapter.h"

#include <algorithm>

namespace sim {
namespace {

using setupapi::Bind_step;

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

std::string step_text(Bind_step step, const std::string& driver) {
  switch (step) {
    case Bind_step::kStop: return "stop";
    case Bind_step::kUnbind: return "unbind " + driver;
    case Bind_step::kCopy: return "copy " + driver;
    case Bind_step::kBind: return "bind " + driver;
    case Bind_step::kStart: return "start";
  }
  return "step " + std::to_string(static_cast<uint32_t>(step));
}

}  // namespace

NetAdapter::NetAdapter(NetAdapterSpec spec) : spec_(std::move(spec)) {}

std::string NetAdapter::driver() const {
  std::lock_guard<std::mutex> g(lock_);
  return spec_.driver;
}

bool NetAdapter::running() const {
  std::lock_guard<std::mutex> g(lock_);
  return running_;
}

std::vector<std::string> NetAdapter::steps() const {
  std::lock_guard<std::mutex> g(lock_);
  return steps_;
}

bool NetAdapter::property(const std::string& name, std::string* value) {
  std::lock_guard<std::mutex> g(lock_);
  if (name == setupapi::kPropertyFriendlyName) {
    *value = spec_.name;
  } else if (name == setupapi::kPropertyNetworkAddress) {
    *value = spec_.mac;
  } else if (name == setupapi::kPropertyCompatibleDrivers) {
    value->clear();
    for (const std::string& d : spec_.supports) *value += (value->empty() ? "" : "\n") + d;
  } else {
    return false;
  }
  return true;
}

bool NetAdapter::bind_step(Bind_step s, const std::string& driver) {
  const bool faulted = faults_.check(static_cast<uint32_t>(s)) != Fault::None;
  std::lock_guard<std::mutex> g(lock_);
  const bool ok = !faulted && step(s, driver);
  steps_.push_back(step_text(s, driver) + (ok ? "" : " failed"));
  return ok;
}

// One step on the adapter's state (the lock held); refused when the
// adapter is not in the state the step needs.
bool NetAdapter::step(Bind_step s, const std::string& driver) {
  switch (s) {
    case Bind_step::kStop:
      running_ = false;
      return true;
    case Bind_step::kUnbind:
      if (running_ || spec_.driver.empty() || spec_.driver != driver) return false;
      spec_.driver.clear();
      return true;
    case Bind_step::kCopy:
      if (driver.empty()) return false;
      if (!contains(copied_, driver)) copied_.push_back(driver);
      return true;
    case Bind_step::kBind:
      if (running_ || !spec_.driver.empty() || driver.empty()) return false;
      spec_.driver = driver;
      return true;
    case Bind_step::kStart:
      running_ = true;
      return true;
  }
  return false;
}

NetAdapters::~NetAdapters() {
  for (const std::string& p : paths_) setupapi::remove_device_interface(p);
}

std::string NetAdapters::next_path() {
  std::string p = "\\\\?\\PCI#NET_" + std::to_string(paths_.size()) + "#{cac88484-7515-4c03-82e6-71a87abac361}";
  paths_.push_back(p);
  return p;
}

NetAdapter& NetAdapters::add(NetAdapterSpec spec) {
  auto a = std::make_shared<NetAdapter>(std::move(spec));
  adapters_.push_back(a);
  setupapi::add_device_node(kGuidDevinterfaceNet, next_path(), a);
  return *a;
}

void NetAdapters::add_unreadable() { setupapi::add_device_node(kGuidDevinterfaceNet, next_path(), nullptr); }

}  // namespace sim
