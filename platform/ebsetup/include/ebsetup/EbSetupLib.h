#pragma once
// EbSetupLib: our stand-in for the GigE vendor's installer library: the
// network adapters of the machine (found through SETUPAPI), the drivers the
// library carries, and the calls that upgrade the installed drivers and bind
// a driver to an adapter.
#include <cstdint>
#include <memory>
#include <string>

#include "ebsetup/PtPublic.h"
#include "platform/export.h"

class EbInstaller;

// A driver the library carries, or one an adapter runs that the library
// knows only by name (no versions). Owned by the installer.
class VX_API EbDriver {
 public:
  PtString GetName() const;
  PtString GetInstalledVersion() const;
  PtString GetAvailableVersion() const;

 private:
  friend class EbInstaller;
  friend class EbNetworkAdapter;
  EbDriver(std::string name, int entry) : name_(std::move(name)), entry_(entry) {}
  std::string name_;
  int entry_;  // the library's driver entry; -1 when known by name only
};

// A network adapter as the installer found it. Owned by the installer.
class VX_API EbNetworkAdapter {
 public:
  PtString GetName() const;
  bool IsDriverSupported(const EbDriver* driver) const;
  // The driver the adapter runs now; null when it runs none.
  const EbDriver* GetCurrentDriver() const;
  PtString GetMACAddress() const;

 private:
  friend class EbInstaller;
  EbNetworkAdapter(const EbInstaller* installer, std::string path, std::string name, std::string mac)
      : installer_(installer), path_(std::move(path)), name_(std::move(name)), mac_(std::move(mac)) {}
  const EbInstaller* installer_;
  std::string path_, name_, mac_;
};

class VX_API EbInstaller {
 public:
  EbInstaller();
  EbInstaller(const EbInstaller&) = delete;
  EbInstaller& operator=(const EbInstaller&) = delete;
  ~EbInstaller();

  // Finds the adapters and the library's drivers.
  PtResult Initialize();
  uint32_t GetNetworkAdapterCount() const;
  // Null past the end and for an adapter whose device cannot be read.
  const EbNetworkAdapter* GetNetworkAdapter(uint32_t index) const;
  uint32_t GetDriverCount() const;
  // Null past the end and for a driver the library cannot read.
  const EbDriver* GetDriver(uint32_t index) const;
  // Upgrades every installed driver older than the library's.
  PtResult UpdateAll();
  // Binds the driver to the adapter, all or nothing: when a step fails the
  // adapter gets its old driver back and is started again.
  PtResult Install(const EbNetworkAdapter* adapter, const EbDriver* driver);

 private:
  friend class EbNetworkAdapter;
  struct Impl;
  const EbDriver* driver_named(const std::string& name) const;
  std::unique_ptr<Impl> impl_;
};
