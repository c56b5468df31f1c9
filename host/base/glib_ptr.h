#pragma once
// Owning handles for GLib-family objects.
#include <glib-object.h>
#include <memory>
#include <utility>

namespace varu {

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Frees with a given C function: for handles of the GLib family that are not
// GObjects (boxed types, events, cairo surfaces), e.g.
// GOwned<GdkEvent, gdk_event_free>.
template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};
template <typename T, auto Free>
using GOwned = std::unique_ptr<T, FreeWith<Free>>;

// A strong reference to a GObject; copying takes another reference.
template <typename T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" result).
  static GRef adopt(T* p) { GRef r; r.p_ = p; return r; }
  // Takes a new reference of its own.
  static GRef retain(T* p) { if (p) g_object_ref(p); return adopt(p); }
  GRef(const GRef& o) : p_(o.p_) { if (p_) g_object_ref(p_); }
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef o) noexcept { std::swap(p_, o.p_); return *this; }
  ~GRef() { if (p_) g_object_unref(p_); }
  T* get() const { return p_; }
  T* release() { return std::exchange(p_, nullptr); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A main-loop source attached by id; removed when the guard goes, unless it
// has ended meanwhile and said so with release().
class GSourceGuard {
 public:
  GSourceGuard() = default;
  explicit GSourceGuard(guint id) : id_(id) {}
  GSourceGuard(GSourceGuard&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  GSourceGuard& operator=(GSourceGuard o) noexcept { std::swap(id_, o.id_); return *this; }
  ~GSourceGuard() { if (id_) g_source_remove(id_); }
  void release() { id_ = 0; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

}  // namespace varu
