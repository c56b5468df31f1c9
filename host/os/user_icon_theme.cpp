/*
 * Decodes a PNG with gdk-pixbuf, scales it to every size in kUserIconSizes and writes each as a
 * PNG into that size's apps folder of the user's hicolor theme, creating folders as needed. The
 * first failure stops the loop, so sizes written before it stay in place.
 */
#include "host/os/user_icon_theme.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cerrno>

#include "host/base/glib_ptr.h"
#include "host/base/os_error.h"

namespace varu {
namespace {

// Frees the error it takes; a null error or message gives a fixed text.
std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

}  // namespace

std::filesystem::path user_icon_path(const std::filesystem::path& data_home, std::string_view name, int size) {
  // Size 48 gives the folder "48x48".
  const std::string folder = std::to_string(size) + "x" + std::to_string(size);
  return data_home / "icons" / "hicolor" / folder / "apps" / (std::string(name) + ".png");
}

std::optional<std::string> install_user_icon(const std::filesystem::path& data_home, std::string_view name,
                                             std::span<const std::uint8_t> png) {
  GError* error = nullptr;
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", &error));
  if (!loader) return "the icon cannot be read: " + take_message(error);
  const bool read = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &error) &&
                    gdk_pixbuf_loader_close(loader.get(), &error);
  if (!read) {
    // Closing again without an error slot keeps `error` as the first failure.
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    return "the icon cannot be read: " + take_message(error);
  }
  // Borrowed, so it lives only as long as `loader`, which outlasts the loop.
  GdkPixbuf* source = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!source) return "the icon cannot be read: no picture";

  for (const int size : kUserIconSizes) {
    const auto path = user_icon_path(data_home, name, size);
    if (g_mkdir_with_parents(path.parent_path().c_str(), 0755) != 0) return os_error_text(errno);
    // Scaled to a square, whatever the source's proportions.
    auto scaled = GRef<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(source, size, size, GDK_INTERP_BILINEAR));
    if (!scaled) return "the icon cannot be scaled to " + std::to_string(size) + " pixels";
    gchar* bytes = nullptr;
    gsize length = 0;
    if (!gdk_pixbuf_save_to_buffer(scaled.get(), &bytes, &length, "png", &error, nullptr)) {
      return "the icon cannot be written: " + take_message(error);
    }
    // Takes ownership of the saved bytes so they are freed on every return.
    GCharPtr owned(bytes);
    // Written whole through a temporary file and a rename, so a desktop
    // reading the theme meanwhile never sees half a picture.
    if (!g_file_set_contents(path.c_str(), owned.get(), static_cast<gssize>(length), &error)) {
      return take_message(error);
    }
  }
  return std::nullopt;
}

}  // namespace varu
