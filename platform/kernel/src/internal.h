#pragma once
// State the kernel layer's parts share: the kernel lock, deferred work, and
// the request life cycle the manager side drives.
#include <functional>
#include <mutex>

#include "kernel/kernel.h"
#include "kernel/manager.h"

namespace kn::detail {

// One lock for all driver code: requests, interrupts and DPCs.
std::recursive_mutex& kernel_lock();

// Work put off by a lower driver (a pended request it completes later).
void defer(std::function<void()> work);
// Runs one piece of deferred work; false when there is none.
bool run_deferred();

void set_last_status(Status status);

// A request for `device`'s stack with its first stack location filled by
// `fill`; sends it, lets pended work finish, and answers the status.
// `request` stays valid until free_request.
Request* allocate_request(DeviceObject* top);
Status send_request(DeviceObject* top, Request* request);
void free_request(Request* request);

DeviceObject* top_of_stack(DeviceObject* device);
// The device of that name, null when there is none.
DeviceObject* find_device(const std::string& name);

}  // namespace kn::detail
