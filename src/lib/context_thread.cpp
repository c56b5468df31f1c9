/*
 * Runs build_manifest on a thread with an 8 MiB stack, joins it at once and hands back its result.
 * The thread and the caller share one Work on the caller's stack. The caller reads it only after
 * pthread_join returns, so no locking is needed.
 */
#include "src/lib/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>

#include "manifest/build_manifest.h"

namespace varu {
namespace {

struct Work {
  AssetSet assets;
  std::optional<ApplicationManifest> manifest;
  std::string failure;
};

void* build(void* data) {
  auto* work = static_cast<Work*>(data);
  pthread_setname_np(pthread_self(), "create-context");
  try {
    work->manifest = build_manifest(work->assets);
  } catch (const std::exception& e) {
    work->failure = e.what();
  }
  return nullptr;
}

}  // namespace

std::variant<ApplicationManifest, std::string> build_manifest_on_context_thread(AssetSet assets) {
  Work work{assets, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, build, &work);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    // The pthread calls return their error number instead of setting errno, so strerror is given
    // the returned value.
    return std::string("unable to create thread with 8MiB stack: ") + std::strerror(started);
  }
  if (const int joined = pthread_join(thread, nullptr); joined != 0) {
    return std::string("failed to join on thread: ") + std::strerror(joined);
  }
  // A missing manifest means the thread caught an exception, and the failure text carries its
  // message.
  if (!work.manifest) return "error while creating the generated context: " + work.failure;
  return std::move(*work.manifest);
}

}  // namespace varu
