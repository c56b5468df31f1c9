#pragma once
// One running copy per folder. An advisory lock on "instance.lock" in the
// folder says which process runs there; the kernel drops it when that
// process ends in any way, kill -9 included, so a lock left behind never
// stops the next start. A local socket "instance.sock" beside it carries a
// later start's one-line request to the running copy, which answers "ok"
// once it has taken it.
#include <glib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "host/base/unique_fd.h"

namespace varu {

// Held by the running copy for the rest of its life.
class InstanceLock {
 public:
  InstanceLock(UniqueFd lock, UniqueFd socket) : lock_(std::move(lock)), socket_(std::move(socket)) {}
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  ~InstanceLock();

  // Serves the requests of later starts on `context` (null: the default main
  // context). `handle` gets each request line; when it answers true the
  // later start is told "ok", otherwise it is told nothing and tries again.
  // A lock whose socket could not be made serves nothing.
  void serve(std::function<bool(const std::string& request)> handle, GMainContext* context = nullptr);

 private:
  void stop_serving();

  UniqueFd lock_;
  UniqueFd socket_;
  GSource* source_ = nullptr;
};

// The copy that runs in the folder took the request.
struct HandedOver {};
// Another copy holds the lock but took no request within the time given.
struct NoAnswer {};
// The folder cannot hold a lock (it cannot be created, or the file system
// refuses locks): the caller runs without a guard; `reason` says why.
struct Unguarded {
  std::string reason;
};

using InstanceClaim = std::variant<InstanceLock, HandedOver, NoAnswer, Unguarded>;

// Becomes the running copy of `folder` (creating the folder when missing), or
// hands `request` (one line, without its line feed) to the copy that runs
// there. A copy that holds the lock without answering, because it is still
// starting or already ending, is tried again until `patience` has passed;
// should it end meanwhile, this start becomes the running copy.
InstanceClaim claim_instance(const std::filesystem::path& folder, const std::string& request,
                             std::chrono::milliseconds patience);

}  // namespace varu
