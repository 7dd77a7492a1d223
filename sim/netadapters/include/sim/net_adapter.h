#pragma once
// Simulated network adapters, announced to SETUPAPI as interfaces of the
// network class with a device node behind each path: the adapter's name, its
// MAC address text, the driver bound now (or none) and the drivers it can
// run. Binding another driver is done in steps (stop the adapter, unbind the
// old driver, copy the new one, bind it, start the adapter); the fault plan
// fails any of them, numbered by setupapi::Bind_step.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/setupapi_devices.h"
#include "sim/base.h"

namespace sim {

struct NetAdapterSpec {
  std::string name;
  std::string mac;
  std::string driver;                 // bound now; empty for none
  std::vector<std::string> supports;  // the drivers it can run
};

class NetAdapter : public setupapi::Device_node {
 public:
  explicit NetAdapter(NetAdapterSpec spec);

  std::string driver() const;
  bool running() const;
  // The steps done, in order ("stop", "unbind Filter", "copy HPD",
  // "bind HPD", "start"); a failed one ends in " failed".
  std::vector<std::string> steps() const;
  FaultPlan& faults() { return faults_; }

  bool property(const std::string& name, std::string* value) override;
  std::string bound_driver() override { return driver(); }
  bool bind_step(setupapi::Bind_step step, const std::string& driver) override;

 private:
  bool step(setupapi::Bind_step step, const std::string& driver);

  mutable std::mutex lock_;
  NetAdapterSpec spec_;
  bool running_ = true;
  std::vector<std::string> copied_;
  std::vector<std::string> steps_;
  FaultPlan faults_;
};

// The adapters of one machine, announced in order and taken away when the
// set is destroyed.
class NetAdapters {
 public:
  NetAdapters() = default;
  NetAdapters(const NetAdapters&) = delete;
  NetAdapters& operator=(const NetAdapters&) = delete;
  ~NetAdapters();

  NetAdapter& add(NetAdapterSpec spec);
  // An interface whose device cannot be read (the installer library gives
  // no adapter for it).
  void add_unreadable();
  NetAdapter& operator[](size_t i) { return *adapters_.at(i); }
  size_t size() const { return adapters_.size(); }

 private:
  std::string next_path();

  std::vector<std::shared_ptr<NetAdapter>> adapters_;
  std::vector<std::string> paths_;
};

}  // namespace sim
