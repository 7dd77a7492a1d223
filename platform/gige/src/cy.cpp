// The capture-library stand-in: parameter repositories, configurations,
// grabbers and their devices, camera interfaces, buffer queues and the device
// finder over the registered camera heads. One library-wide lock guards every
// object; calls into a head are made outside it, and a head calls its sink
// (which takes the lock) from its own side, so the lock order is head, then
// library.
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gige/cy.h"
#include "gige/head.h"
#include "platform/os.h"

namespace gige {
// Plays the capture library on top of registered camera heads: callers hold opaque handles, and a
// set of live objects decides which of them are valid. A configuration names a head by address,
// CyGrabber_Connect finds it and attaches the grabber as its sink, and CyGrabber_StartGrabbing
// ties the grabber to a buffer queue. Frames then travel from the head through deliver() into the
// queue, and the reader takes them with CyBufferQueue_LockForRead and gives them back with
// CyBufferQueue_SignalReadEnd. Serial commands go the other way, from the device handle straight
// to the head.
FrameSink::~FrameSink() = default;
CameraHead::~CameraHead() = default;
}  // namespace gige

using gige::CameraHead;
using gige::FrameSink;
using gige::ImageFormat;

// The tag each object carries, checked by as() before it casts a handle down to the concrete type.
enum class Kind { Config, Grabber, Device, Extension, Registry, Camera, Queue, Finder };

// The destructor is virtual because drop() deletes objects of all kinds through this base.
struct CyObject {
  explicit CyObject(Kind k) : kind(k) {}
  virtual ~CyObject() = default;
  Kind kind;
  std::map<uint32_t, int32_t> ints;
  std::map<uint32_t, std::string> texts;
};

namespace {

// Recursive because some calls, such as CyDevice_GetExtension, call adopt() while they already
// hold it, and adopt() locks again.
std::recursive_mutex g_lock;
// The set is allocated once and not freed, so it stays usable while other static objects are being
// destroyed at exit. The list of heads below is kept the same way.
std::set<CyObject*>& live() {
  static auto* s = new std::set<CyObject*>;
  return *s;
}
std::vector<std::shared_ptr<CameraHead>>& heads() {
  static auto* v = new std::vector<std::shared_ptr<CameraHead>>;
  return *v;
}

using Guard = std::lock_guard<std::recursive_mutex>;

constexpr uint32_t kFifoExtension = 4096;
constexpr uint32_t kFifoEvent = 1;

struct Frame {
  std::vector<uint8_t> data;
  uint32_t id = 0;
  uint32_t status = 0;
};

struct Queue;
struct Device;

struct Extension : CyObject {
  Extension() : CyObject(Kind::Extension) {}
  bool saved = false;
};

struct Grabber;

// Exists only while its grabber is connected: CyGrabber_Connect creates it and CyGrabber_Destroy
// deletes it with its extensions. Its shared_ptr keeps the head alive even after the head is
// unregistered.
struct Device : CyObject {
  Device() : CyObject(Kind::Device) {}
  Grabber* grabber = nullptr;
  std::shared_ptr<CameraHead> head;
  std::map<uint32_t, Extension*> extensions;
  std::vector<std::pair<CyDeviceCallback, void*>> callbacks;  // event 1
  std::map<uint32_t, std::string> port_settings;
};

struct Queue : CyObject {
  Queue() : CyObject(Kind::Queue) {}
  uint32_t total_bytes = 0;
  uint32_t limit = 0;  // frames; 0 = as many as the bytes hold
  uint32_t mode = 0;
  std::deque<Frame> items;
  // The sum of the sizes in items. The frame being read has left items and no longer counts, so
  // taking a frame makes room at once.
  uint32_t queued_bytes = 0;
  // Stays set until the next LockForRead consumes it, even when no read was waiting at the time of
  // the abort.
  bool abort = false;
  bool reading = false;
  Frame read;
  uint32_t next_id = 1;
  uint32_t pending_status = 0;  // carried to the next frame after a drop

  // Example with 1000 total bytes, no frame limit and frames of 400: two fit, the third is dropped
  // since 800 + 400 exceeds 1000. Once a frame has been taken, the next one gets id 4, not 3, and
  // its status includes 0x01 and 0x04.
  void push(const void* data, uint32_t size, uint32_t status) {
    const bool full = (limit != 0 && items.size() >= limit) || queued_bytes + size > total_bytes;
    if (full) {
      pending_status |= kCyImageFrameOverrun | kCyImageDropped;
      // The dropped frame uses up its id, so the reader sees a gap in the numbering.
      ++next_id;
      return;
    }
    Frame f;
    f.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    f.id = next_id++;
    f.status = status | pending_status;
    pending_status = 0;
    queued_bytes += size;
    items.push_back(std::move(f));
  }
  // Leaves the frame being read, the numbering and any pending drop status as they are, so a
  // reader's data pointer stays valid.
  void clear() {
    items.clear();
    queued_bytes = 0;
  }
};

// Both a handle object and the sink a head calls. It does not own the queue; unbind_queue clears
// that pointer when the queue is destroyed.
struct Grabber : CyObject, FrameSink {
  Grabber() : CyObject(Kind::Grabber) {}
  Device* device = nullptr;
  Extension* extension0 = nullptr;
  bool grabbing = false;
  Queue* queue = nullptr;
  // Changed only by CyGrabber_SaveConfig, so parameters set since the last save do not reach the
  // head through format().
  ImageFormat saved;

  ImageFormat format() const override {
    Guard g(g_lock);
    return saved;
  }
  void deliver(const void* data, uint32_t size, uint32_t status) override {
    Guard g(g_lock);
    // A frame arriving while the grabber is idle vanishes without using up an id or leaving a drop
    // status in the queue.
    if (grabbing && queue != nullptr && data != nullptr) queue->push(data, size, status);
  }
  void fifo_overflow() override {
    std::vector<std::pair<CyDeviceCallback, void*>> calls;
    {
      Guard g(g_lock);
      if (device == nullptr) return;
      auto it = device->extensions.find(kFifoExtension);
      // Three conditions must hold: the FIFO extension was fetched from the device, it was saved,
      // and its parameter 0 is not zero. That parameter is read here, so changing it after the
      // save takes effect without another save.
      if (it == device->extensions.end() || !it->second->saved || it->second->ints[0] == 0) return;
      calls = device->callbacks;
    }
    // Runs on a copy with this function's lock released, so a callback can register another one
    // without disturbing the loop, and a slow callback does not block the library.
    for (auto& [fn, context] : calls) fn(context, kFifoEvent, kCyEventFifoOverflowFlag);
  }
};

struct Config : CyObject {
  Config() : CyObject(Kind::Config) {}
  bool has_device = false;
};

struct Camera;
// Owns its cameras: CyCameraRegistry_Destroy deletes them along with it.
struct Registry : CyObject {
  Registry() : CyObject(Kind::Registry) {}
  std::vector<Camera*> cameras;
};

// Holds plain pointers to a grabber and a queue it does not own. Destroying either one resets the
// pointer here through unbind_grabber or unbind_queue.
struct Camera : CyObject {
  Camera() : CyObject(Kind::Camera) {}
  Registry* registry = nullptr;
  CyHandle grabber = nullptr;
  Queue* queue = nullptr;
  uint32_t updates = 0;
};

struct Finder : CyObject {
  Finder() : CyObject(Kind::Finder) {}
};

// Makes an object's address a valid handle. Until this runs, as() refuses the pointer.
template <typename T>
T* adopt(T* object) {
  Guard g(g_lock);
  live().insert(object);
  return object;
}

// The object behind a handle when it is live and of the kind; caller holds the lock.
template <typename T>
T* as(CyHandle h, Kind kind) {
  // The order matters: h may point to a deleted object, so it is looked up by address first, and
  // its kind is read only once it is known to be live.
  if (h == nullptr || live().count(h) == 0 || h->kind != kind) return nullptr;
  return static_cast<T*>(h);
}

// Needs the lock held by the caller. It does not clear pointers other objects hold to this one, so
// callers unbind those first.
void drop(CyObject* o) {
  live().erase(o);
  delete o;
}

// Unbinds a queue from every grabber and camera that uses it; caller holds the lock.
void unbind_queue(Queue* q) {
  for (CyObject* o : live()) {
    if (o->kind == Kind::Grabber) {
      auto* g = static_cast<Grabber*>(o);
      if (g->queue == q) {
        g->queue = nullptr;
        g->grabbing = false;
      }
    } else if (o->kind == Kind::Camera) {
      auto* c = static_cast<Camera*>(o);
      if (c->queue == q) c->queue = nullptr;
    }
  }
}

// Forgets a grabber in every camera that refers to it; caller holds the lock.
void unbind_grabber(CyHandle grabber) {
  for (CyObject* o : live())
    if (o->kind == Kind::Camera && static_cast<Camera*>(o)->grabber == grabber) static_cast<Camera*>(o)->grabber = nullptr;
}

// The registered heads; asked outside the library's lock (lock order).
std::vector<std::shared_ptr<CameraHead>> heads_now() {
  Guard g(g_lock);
  return heads();
}

// The texts must match exactly, brackets included, and the first match in registration order wins.
std::shared_ptr<CameraHead> find_head(const std::string& mac, const std::string& ip) {
  for (auto& h : heads_now()) {
    gige::HeadIdentity id = h->identity();
    // A MAC address that is given decides alone: if it matches no head, the IP address is not
    // tried, even if it would match. With both empty nothing is found.
    if (!mac.empty() ? id.mac_address == mac : (!ip.empty() && id.ip_address == ip)) return h;
  }
  return nullptr;
}

// A head's device with the lock held; null when the handle is not a connected device.
Device* device_of(CyHandle h) {
  Device* d = as<Device>(h, Kind::Device);
  return d != nullptr && d->head ? d : nullptr;
}

// Cuts text that is too long and ends it with a zero: "abcdef" into 4 bytes gives "abc". A size of
// 0 writes nothing.
void copy_text(char* out, size_t size, const std::string& text) {
  if (size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

namespace gige {

void register_head(std::shared_ptr<CameraHead> head) {
  if (!head) return;
  Guard g(g_lock);
  heads().push_back(std::move(head));
}

// Only stops the head from being found. A grabber already connected keeps its own reference and
// goes on working with it.
void unregister_head(const std::shared_ptr<CameraHead>& head) {
  Guard g(g_lock);
  auto& v = heads();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (*it == head) {
      v.erase(it);
      return;
    }
}

void unregister_all_heads() {
  Guard g(g_lock);
  heads().clear();
}

}  // namespace gige

// ---- Parameter repository -------------------------------------------------------

VX_EXPORT CyResult CyParameterRepository_SetParameterIntByID(CyHandle h, uint32_t id, int32_t value, uint32_t) {
  Guard g(g_lock);
  if (h == nullptr || live().count(h) == 0) return kCyResultInvalidArgument;
  h->ints[id] = value;
  return kCyResultOk;
}

VX_EXPORT CyResult CyParameterRepository_SetParameterStringByID(CyHandle h, uint32_t id, const char* text,
                                                                uint32_t) {
  Guard g(g_lock);
  if (h == nullptr || text == nullptr || live().count(h) == 0) return kCyResultInvalidArgument;
  h->texts[id] = text;
  return kCyResultOk;
}

VX_EXPORT CyResult CyParameterRepository_GetParameterIntByID(CyHandle h, uint32_t id, int32_t* value, uint32_t) {
  Guard g(g_lock);
  if (h == nullptr || value == nullptr || live().count(h) == 0) return kCyResultInvalidArgument;
  // Uses find() so that reading an unset parameter does not create an entry for it.
  auto it = h->ints.find(id);
  *value = it == h->ints.end() ? 0 : it->second;
  return kCyResultOk;
}

// ---- Configuration -----------------------------------------------------------------

VX_EXPORT CyConfig CyConfig_Init() { return adopt(new Config); }

// Sets a flag only; the address comes from text parameters 10 and 11. CyGrabber_Connect refuses a
// configuration without this flag.
VX_EXPORT CyResult CyConfig_AddDevice(CyConfig config) {
  Guard g(g_lock);
  Config* c = as<Config>(config, Kind::Config);
  if (c == nullptr) return kCyResultInvalidArgument;
  c->has_device = true;
  return kCyResultOk;
}

VX_EXPORT CyResult CyConfig_DeleteDevice(CyConfig config) {
  Guard g(g_lock);
  Config* c = as<Config>(config, Kind::Config);
  if (c == nullptr || !c->has_device) return kCyResultInvalidArgument;
  c->has_device = false;
  return kCyResultOk;
}

VX_EXPORT CyResult CyConfig_Destroy(CyConfig config) {
  Guard g(g_lock);
  Config* c = as<Config>(config, Kind::Config);
  if (c == nullptr) return kCyResultInvalidArgument;
  drop(c);
  return kCyResultOk;
}

// ---- Grabber -------------------------------------------------------------------------

VX_EXPORT CyGrabber CyGrabber_Init(uint32_t, uint32_t) {
  auto* g = new Grabber;
  g->extension0 = new Extension;
  adopt(g->extension0);
  return adopt(g);
}

// Works in three steps: read the addresses under the lock, question the heads without it, then
// lock again to create the device. Calling a head under the lock could deadlock with a head that
// is waiting to deliver.
VX_EXPORT CyResult CyGrabber_Connect(CyGrabber grabber, CyConfig config, uint32_t) {
  std::string mac, ip;
  {
    Guard g(g_lock);
    Grabber* gr = as<Grabber>(grabber, Kind::Grabber);
    Config* c = as<Config>(config, Kind::Config);
    if (gr == nullptr || c == nullptr || !c->has_device) return kCyResultInvalidArgument;
    if (gr->device != nullptr) return kCyResultStateError;
    mac = c->texts[11];
    ip = c->texts[10];
  }
  std::shared_ptr<CameraHead> head = find_head(mac, ip);
  if (!head || !head->link_up()) return kCyResultNotFound;
  Grabber* gr = nullptr;
  {
    Guard g(g_lock);
    // The lock was released while the heads were asked, so the grabber may have been destroyed and
    // must be looked up again.
    gr = as<Grabber>(grabber, Kind::Grabber);
    if (gr == nullptr) return kCyResultInvalidArgument;
    // One grabber per head.
    for (CyObject* o : live())
      if (o->kind == Kind::Device && static_cast<Device*>(o)->head == head) return kCyResultStateError;
    auto* d = new Device;
    d->grabber = gr;
    d->head = head;
    adopt(d);
    gr->device = d;
  }
  // Done last and outside the lock: the device is already in place when the head starts calling
  // the sink.
  head->attach(gr);
  return kCyResultOk;
}

// Detaches the head first and deletes afterwards, because a head that still held the sink could
// call into a deleted grabber.
VX_EXPORT CyResult CyGrabber_Destroy(CyGrabber grabber) {
  std::shared_ptr<CameraHead> head;
  {
    Guard g(g_lock);
    Grabber* gr = as<Grabber>(grabber, Kind::Grabber);
    if (gr == nullptr) return kCyResultInvalidArgument;
    if (gr->device != nullptr) head = gr->device->head;
  }
  if (head) head->attach(nullptr);  // after this the head sends nothing more here
  Guard g(g_lock);
  // Another thread may have destroyed the grabber while the head was being detached, so the handle
  // is checked once more.
  Grabber* gr = as<Grabber>(grabber, Kind::Grabber);
  if (gr == nullptr) return kCyResultInvalidArgument;
  if (Device* d = gr->device) {
    // Extensions go before the device, whose map is the only list of them. Handles the caller
    // fetched for the device or its extensions are refused from here on.
    for (auto& [id, e] : d->extensions) drop(e);
    drop(d);
  }
  if (gr->extension0 != nullptr) drop(gr->extension0);
  unbind_grabber(gr);
  drop(gr);
  return kCyResultOk;
}

VX_EXPORT CyDevice CyGrabber_GetDevice(CyGrabber grabber) {
  Guard g(g_lock);
  Grabber* gr = as<Grabber>(grabber, Kind::Grabber);
  return gr != nullptr ? gr->device : nullptr;
}

VX_EXPORT CyDeviceExtension CyGrabber_GetExtensionByIndex(CyGrabber grabber, uint32_t index) {
  Guard g(g_lock);
  Grabber* gr = as<Grabber>(grabber, Kind::Grabber);
  return gr != nullptr && index == 0 ? gr->extension0 : nullptr;
}

// Needs a connected grabber, so the parameters are saved after CyGrabber_Connect. One that was
// never set is saved as 0.
VX_EXPORT CyResult CyGrabber_SaveConfig(CyGrabber grabber) {
  Guard g(g_lock);
  Grabber* gr = as<Grabber>(grabber, Kind::Grabber);
  if (gr == nullptr) return kCyResultInvalidArgument;
  if (gr->device == nullptr) return kCyResultNotConnected;
  gr->saved.width = static_cast<uint32_t>(gr->ints[0]);
  gr->saved.height = static_cast<uint32_t>(gr->ints[1]);
  gr->saved.bits_per_pixel = static_cast<uint32_t>(gr->ints[10]);
  return kCyResultOk;
}

VX_EXPORT uint32_t CyGrabber_IsGrabbing(CyGrabber grabber) {
  Guard g(g_lock);
  Grabber* gr = as<Grabber>(grabber, Kind::Grabber);
  return gr != nullptr && gr->grabbing ? 1 : 0;
}

VX_EXPORT CyResult CyGrabber_StartGrabbing(CyGrabber grabber, uint32_t, CyBufferQueue queue, uint32_t) {
  Guard g(g_lock);
  Grabber* gr = as<Grabber>(grabber, Kind::Grabber);
  Queue* q = as<Queue>(queue, Kind::Queue);
  if (gr == nullptr || q == nullptr) return kCyResultInvalidArgument;
  if (gr->device == nullptr) return kCyResultNotConnected;
  if (gr->grabbing) return kCyResultStateError;
  gr->queue = q;
  gr->grabbing = true;
  return kCyResultOk;
}

// Frames already queued stay there and can still be read.
VX_EXPORT CyResult CyGrabber_StopGrabbing(CyGrabber grabber) {
  Guard g(g_lock);
  Grabber* gr = as<Grabber>(grabber, Kind::Grabber);
  if (gr == nullptr) return kCyResultInvalidArgument;
  if (!gr->grabbing) return kCyResultStateError;
  gr->grabbing = false;
  gr->queue = nullptr;
  return kCyResultOk;
}

// ---- Device ---------------------------------------------------------------------------

VX_EXPORT CyResult CyDevice_GetDeviceInfo(CyDevice device, uint32_t* device_id, uint32_t* module_id, char* name,
                                          uint32_t name_size) {
  std::shared_ptr<CameraHead> head;
  {
    Guard g(g_lock);
    Device* d = device_of(device);
    if (d == nullptr) return kCyResultInvalidArgument;
    head = d->head;
  }
  gige::HeadIdentity id = head->identity();
  if (device_id) *device_id = id.access_mode;
  if (module_id) *module_id = 0;
  if (name) copy_text(name, name_size, id.mac_address);
  return kCyResultOk;
}

namespace {

// The head behind a connected device, null when the handle is none.
std::shared_ptr<CameraHead> head_of(CyDevice device) {
  Guard g(g_lock);
  Device* d = device_of(device);
  return d != nullptr ? d->head : nullptr;
}

}  // namespace

VX_EXPORT CyResult CyDevice_ResetAnswerQueue(CyDevice device, uint32_t serial_port) {
  auto head = head_of(device);
  if (!head) return kCyResultInvalidArgument;
  if (!head->link_up()) return kCyResultNetworkLinkDown;
  head->serial_reset(serial_port);
  return kCyResultOk;
}

// Keeps the text with the device; the head is not called.
VX_EXPORT CyResult CyDevice_ConfigPort(CyDevice device, uint32_t serial_port, const char* settings) {
  Guard g(g_lock);
  Device* d = device_of(device);
  if (d == nullptr || settings == nullptr) return kCyResultInvalidArgument;
  d->port_settings[serial_port] = settings;
  return kCyResultOk;
}

VX_EXPORT CyResult CyDevice_SendCommand(CyDevice device, uint32_t serial_port, const void* bytes, uint32_t length,
                                        uint32_t) {
  auto head = head_of(device);
  if (!head || (bytes == nullptr && length != 0)) return kCyResultInvalidArgument;
  if (!head->link_up()) return kCyResultNetworkLinkDown;
  return head->serial_send(serial_port, static_cast<const uint8_t*>(bytes), length) ? kCyResultOk
                                                                                    : kCyResultDeviceError;
}

// If 8 bytes are wanted and 5 are there, it sleeps the whole time-out once and asks for the other
// 3 at offset 5. On kCyResultTimeout the bytes that did arrive are in the buffer and gone from the
// head.
VX_EXPORT CyResult CyDevice_ReceiveAnswer(CyDevice device, uint32_t serial_port, void* buffer, uint32_t length,
                                          uint32_t timeout_ms, uint32_t) {
  auto head = head_of(device);
  if (!head || (buffer == nullptr && length != 0)) return kCyResultInvalidArgument;
  if (!head->link_up()) return kCyResultNetworkLinkDown;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t got = head->serial_receive(serial_port, out, length);
  if (got < length) {
    // Answers are complete when the head has them at all: wait out the time-out once.
    os::sleep_ms(timeout_ms);
    got += head->serial_receive(serial_port, out + got, length - got);
  }
  return got == length ? kCyResultOk : kCyResultTimeout;
}

VX_EXPORT uint32_t CyDevice_HasExtension(CyDevice device, uint32_t extension_id) {
  auto head = head_of(device);
  return head && head->has_extension(extension_id) ? 1 : 0;
}

VX_EXPORT CyDeviceExtension CyDevice_GetExtension(CyDevice device, uint32_t extension_id) {
  auto head = head_of(device);
  if (!head || !head->has_extension(extension_id)) return nullptr;
  // The head was asked without the lock, so the device has to be looked up again before its map is
  // touched.
  Guard g(g_lock);
  Device* d = device_of(device);
  if (d == nullptr) return nullptr;
  // A reference to the map slot: the first request finds null and stores a new extension there,
  // later ones return the same handle.
  Extension*& e = d->extensions[extension_id];
  if (e == nullptr) e = adopt(new Extension);
  return e;
}

VX_EXPORT CyResult CyDevice_RegisterCallback2(CyDevice device, uint32_t event_id, CyDeviceCallback callback,
                                              void* context) {
  Guard g(g_lock);
  Device* d = device_of(device);
  if (d == nullptr || callback == nullptr) return kCyResultInvalidArgument;
  if (event_id != kFifoEvent) return kCyResultNotSupported;
  // Registering the same function and context twice counts once, so an overflow calls it once. The
  // same function with another context is a separate entry.
  for (auto& c : d->callbacks)
    if (c.first == callback && c.second == context) return kCyResultOk;
  d->callbacks.emplace_back(callback, context);
  return kCyResultOk;
}

VX_EXPORT CyResult CyDeviceExtension_SaveToDevice(CyDeviceExtension extension) {
  Guard g(g_lock);
  Extension* e = as<Extension>(extension, Kind::Extension);
  if (e == nullptr) return kCyResultInvalidArgument;
  e->saved = true;
  return kCyResultOk;
}

// ---- Camera registry and interface ------------------------------------------------

VX_EXPORT CyCameraRegistry CyCameraRegistry_Init() { return adopt(new Registry); }

// On failure the camera output is left unwritten.
VX_EXPORT CyResult CyCameraRegistry_CreateCameraEx(CyCameraRegistry registry, const char* name,
                                                   CyCameraInterface* camera, CyGrabber grabber) {
  Guard g(g_lock);
  Registry* r = as<Registry>(registry, Kind::Registry);
  if (r == nullptr || name == nullptr || camera == nullptr) return kCyResultInvalidArgument;
  if (std::strcmp(name, "Standard CameraLink Camera") != 0) return kCyResultNotFound;
  auto* c = adopt(new Camera);
  c->registry = r;
  // A null or wrong grabber handle does not fail the call: the camera is created without one, and
  // CyCameraInterface_UpdateToCamera then answers kCyResultNotConnected.
  c->grabber = as<Grabber>(grabber, Kind::Grabber);
  r->cameras.push_back(c);
  *camera = c;
  return kCyResultOk;
}

VX_EXPORT CyResult CyCameraRegistry_Destroy(CyCameraRegistry registry) {
  Guard g(g_lock);
  Registry* r = as<Registry>(registry, Kind::Registry);
  if (r == nullptr) return kCyResultInvalidArgument;
  for (Camera* c : r->cameras) drop(c);
  drop(r);
  return kCyResultOk;
}

VX_EXPORT CyResult CyCameraInterface_GetEffectivePixelType(CyCameraInterface camera, uint32_t* pixel_type) {
  Guard g(g_lock);
  Camera* c = as<Camera>(camera, Kind::Camera);
  if (c == nullptr) return kCyResultInvalidArgument;
  // Reads parameter 10 of the camera itself, not the grabber's, and gives 0 when it was never set.
  if (pixel_type) *pixel_type = static_cast<uint32_t>(c->ints[10]);
  return kCyResultOk;
}

VX_EXPORT CyResult CyCameraInterface_UpdateToCamera(CyCameraInterface camera, uint32_t) {
  Guard g(g_lock);
  Camera* c = as<Camera>(camera, Kind::Camera);
  if (c == nullptr) return kCyResultInvalidArgument;
  if (c->grabber == nullptr) return kCyResultNotConnected;
  ++c->updates;
  return kCyResultOk;
}

// Only notes the queue on the camera. Frames go to the queue passed to CyGrabber_StartGrabbing.
VX_EXPORT CyResult CyCameraInterface_SetupBuffer(CyCameraInterface camera, CyBufferQueue queue) {
  Guard g(g_lock);
  Camera* c = as<Camera>(camera, Kind::Camera);
  Queue* q = as<Queue>(queue, Kind::Queue);
  if (c == nullptr || q == nullptr) return kCyResultInvalidArgument;
  c->queue = q;
  return kCyResultOk;
}

// ---- Buffer queue -------------------------------------------------------------------

VX_EXPORT CyBufferQueue CyBufferQueue_Init(uint32_t total_bytes) {
  auto* q = new Queue;
  q->total_bytes = total_bytes;
  return adopt(q);
}

// Also frees the frame being read, so a data pointer from LockForRead is dead after this.
VX_EXPORT CyResult CyBufferQueue_Destroy(CyBufferQueue queue) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  if (q == nullptr) return kCyResultInvalidArgument;
  unbind_queue(q);
  drop(q);
  return kCyResultOk;
}

VX_EXPORT CyResult CyBufferQueue_SetQueueSize(CyBufferQueue queue, uint32_t frames) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  // Zero is refused because a limit of 0 means no frame limit inside the queue.
  if (q == nullptr || frames == 0) return kCyResultInvalidArgument;
  // Frames beyond a lowered limit are kept; new ones are dropped until enough have been taken.
  q->limit = frames;
  return kCyResultOk;
}

// Returns 0 for a bad handle and also when no queue size was set.
VX_EXPORT uint32_t CyBufferQueue_GetCapacity(CyBufferQueue queue) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  return q != nullptr ? q->limit : 0;
}

VX_EXPORT CyResult CyBufferQueue_SetQueueMode(CyBufferQueue queue, uint32_t mode) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  if (q == nullptr) return kCyResultInvalidArgument;
  q->mode = mode;
  return kCyResultOk;
}

VX_EXPORT CyResult CyBufferQueue_ClearQueue(CyBufferQueue queue) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  if (q == nullptr) return kCyResultInvalidArgument;
  q->clear();
  return kCyResultOk;
}

VX_EXPORT uint32_t CyBufferQueue_GetQueueItemCount(CyBufferQueue queue) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  return q != nullptr ? static_cast<uint32_t>(q->items.size()) : 0;
}

// Checks in a fixed order: handle and arguments, then an abort, then a waiting frame, then the
// time-out. So an abort wins over queued frames, and a time-out of 0 still returns a frame that is
// already there.
VX_EXPORT CyResult CyBufferQueue_LockForRead(CyBufferQueue queue, const void** data, uint32_t* size, uint32_t* index,
                                             uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::recursive_mutex> g(g_lock);
  for (;;) {
    // Looked up again on each pass, since the queue may be destroyed while the lock is released
    // for the sleep.
    Queue* q = as<Queue>(queue, Kind::Queue);
    if (q == nullptr || data == nullptr || size == nullptr) return kCyResultInvalidArgument;
    if (q->abort) {
      q->abort = false;
      return kCyResultAborted;
    }
    if (!q->items.empty()) {
      // The frame moves into q->read, so the returned pointer stays valid while new frames are
      // queued. It ends with SignalReadEnd, the next successful LockForRead or the queue's
      // destruction.
      q->read = std::move(q->items.front());
      q->items.pop_front();
      q->queued_bytes -= static_cast<uint32_t>(q->read.data.size());
      q->reading = true;
      *data = q->read.data.data();
      *size = static_cast<uint32_t>(q->read.data.size());
      if (index) *index = q->read.id;
      return kCyResultOk;
    }
    // On the virtual clock a read never waits: time moves only when the test says.
    if (timeout_ms == 0 || os::virtual_clock() || std::chrono::steady_clock::now() >= deadline)
      return kCyResultTimeout;
    // deliver() needs this lock to add a frame, so holding it through the sleep would keep the
    // awaited frame out.
    g.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    g.lock();
  }
}

VX_EXPORT CyResult CyBufferQueue_GetReadImageID(CyBufferQueue queue, uint32_t* id) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  // A bad handle gives an invalid-argument result; a good one with no frame locked for reading
  // gives a state error.
  if (q == nullptr || !q->reading) return q == nullptr ? kCyResultInvalidArgument : kCyResultStateError;
  if (id) *id = q->read.id;
  return kCyResultOk;
}

VX_EXPORT CyResult CyBufferQueue_GetReadImageStatus(CyBufferQueue queue, uint32_t* status) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  if (q == nullptr || !q->reading) return q == nullptr ? kCyResultInvalidArgument : kCyResultStateError;
  if (status) *status = q->read.status;
  return kCyResultOk;
}

VX_EXPORT CyResult CyBufferQueue_SignalReadEnd(CyBufferQueue queue) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  if (q == nullptr) return kCyResultInvalidArgument;
  if (!q->reading) return kCyResultStateError;
  q->reading = false;
  // Frees the frame's bytes right away instead of holding them until the next read.
  q->read = Frame();
  return kCyResultOk;
}

VX_EXPORT CyResult CyBufferQueue_AbortRead(CyBufferQueue queue) {
  Guard g(g_lock);
  Queue* q = as<Queue>(queue, Kind::Queue);
  if (q == nullptr) return kCyResultInvalidArgument;
  q->abort = true;
  return kCyResultOk;
}

// ---- Device finder and adapters -------------------------------------------------

VX_EXPORT CyDeviceFinder CyDeviceFinder_Init() { return adopt(new Finder); }

// Calls back in registration order and skips heads whose link is down. The mode and time-out are
// ignored, and finding no head is still a success.
VX_EXPORT CyResult CyDeviceFinder_Find(CyDeviceFinder finder, uint32_t, uint32_t, CyDeviceFoundCallback callback,
                                       void* context) {
  {
    Guard g(g_lock);
    if (as<Finder>(finder, Kind::Finder) == nullptr || callback == nullptr) return kCyResultInvalidArgument;
  }
  // A copy of the list, so heads registered from inside a callback are not reported in this run.
  std::vector<std::shared_ptr<CameraHead>> found = heads_now();
  auto entry = std::make_unique<CyDeviceEntry>();
  for (auto& h : found) {
    if (!h->link_up()) continue;
    gige::HeadIdentity id = h->identity();
    // One entry is reused for all heads: clearing it keeps an earlier head's text out, and a
    // callback must copy what it wants to keep.
    std::memset(entry.get(), 0, sizeof(CyDeviceEntry));
    entry->access_mode = id.access_mode;
    copy_text(entry->adapter_id, sizeof entry->adapter_id, id.adapter_id);
    copy_text(entry->ip_address, sizeof entry->ip_address, id.ip_address);
    copy_text(entry->mac_address, sizeof entry->mac_address, id.mac_address);
    callback(context, entry.get());
  }
  return kCyResultOk;
}

VX_EXPORT CyResult CyDeviceFinder_Destroy(CyDeviceFinder finder) {
  Guard g(g_lock);
  Finder* f = as<Finder>(finder, Kind::Finder);
  if (f == nullptr) return kCyResultInvalidArgument;
  drop(f);
  return kCyResultOk;
}

namespace {

// The first head reached through the adapter supplies the text. Unlike copy_text alone, this
// refuses a short buffer instead of cutting: 9 characters need a size of at least 10.
CyResult adapter_text(const char* adapter_id, char* buffer, uint32_t size, bool mask) {
  if (adapter_id == nullptr || buffer == nullptr || size == 0) return kCyResultInvalidArgument;
  for (auto& h : heads_now()) {
    gige::HeadIdentity id = h->identity();
    if (id.adapter_id != adapter_id) continue;
    const std::string& text = mask ? id.adapter_mask : id.adapter_ip;
    if (text.size() + 1 > size) return kCyResultBufferTooSmall;
    copy_text(buffer, size, text);
    return kCyResultOk;
  }
  return kCyResultNotFound;
}

}  // namespace

VX_EXPORT CyResult CyAdapterID_GetAdapterIP(const char* adapter_id, uint32_t, char* buffer, uint32_t size) {
  return adapter_text(adapter_id, buffer, size, false);
}

VX_EXPORT CyResult CyAdapterID_GetAdapterSubnetMask(const char* adapter_id, uint32_t, char* buffer, uint32_t size) {
  return adapter_text(adapter_id, buffer, size, true);
}

// Counts everything adopt() added and drop() has not removed, including the devices and extensions
// that belong to grabbers.
VX_EXPORT uint32_t CyStandIn_LiveObjects() {
  Guard g(g_lock);
  return static_cast<uint32_t>(live().size());
}
