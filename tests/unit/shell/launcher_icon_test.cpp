// The program's icon for its launchers: the embedded picture scaled into
// the user's hicolor theme under the application identifier, and the
// launchers that name it.
#include "src/lib/launcher_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <fstream>

#include "host/os/user_icon_theme.h"
#include "src/lib/autostart.h"
#include "src/lib/desktop_shortcut.h"
#include "src/lib/tray_icon_theme.h"
#include "host/runtime/main_loop.h"
#include "tests/fakes/fake_tray_icon.h"
#include "tests/fakes/fake_environment.h"
#include "tests/support/desktop_entry_launch.h"
#include "tests/support/embedded_page.h"

namespace varu {
namespace {

using testing::FakeEnvironment;
using testing::TempDir;
using testing::fixed_executable;

// The identifier the icon is installed under and that every Icon= line names; the tests also spell
// it out in expected file names and entries, so they must change together.
constexpr const char* kIdentifier = "com.divaverir.varunotes";

// Reads the real source picture from the source tree named by VARU_SOURCE_DIR each time it is
// called.
std::string icon_source() { return testing::read_bytes(std::filesystem::path(VARU_SOURCE_DIR) / "web/public/image/icon-source.png"); }

// Width and height of the PNG file, or nothing when it is none.
std::optional<std::pair<int, int>> png_size(const std::filesystem::path& file) {
  // Any file gdk-pixbuf cannot open as an image becomes nullopt, so a bad file fails the size
  // comparison rather than crashing the test.
  GError* error = nullptr;
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(file.c_str(), &error);
  if (!picture) {
    // The GError set on failure is freed here so it does not leak.
    g_clear_error(&error);
    return std::nullopt;
  }
  // Width and height are read before the last reference is dropped on the next line.
  std::pair size{gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture)};
  g_object_unref(picture);
  return size;
}

// Views the string's bytes without copying; the span is valid only while the string lives, so
// callers pass a temporary straight into the call that reads it.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(UserIconTheme, WritesThePictureAtEverySizeOfTheTheme) {
  TempDir temp;
  const std::string png = icon_source();
  // Pins the source at 1024 by 1024, so a changed source picture fails here before any per-size
  // check.
  ASSERT_EQ(png_size(std::filesystem::path(VARU_SOURCE_DIR) / "web/public/image/icon-source.png"), std::pair(1024, 1024));
  // install_user_icon answers nullopt on success and an error text on failure, as the next test
  // shows.
  ASSERT_EQ(install_user_icon(temp.path(), kIdentifier, bytes_of(png)), std::nullopt);
  // Each size has its own folder, e.g. 48 gives
  // icons/hicolor/48x48/apps/com.divaverir.varunotes.png; user_icon_path must give exactly that
  // path, and the file there must really be scaled to that size.
  for (const int size : kUserIconSizes) {
    const auto file = temp.path() / "icons" / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                      "com.divaverir.varunotes.png";
    EXPECT_EQ(user_icon_path(temp.path(), kIdentifier, size), file);
    EXPECT_EQ(png_size(file), std::pair(size, size)) << file;
  }
  // Again: replaced in place, nothing else left in the folders.
  ASSERT_EQ(install_user_icon(temp.path(), kIdentifier, bytes_of(png)), std::nullopt);
  // After a second install the 48x48/apps folder still holds a single entry, so reinstalling
  // overwrites and leaves no extra files; only that one size is counted.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path() / "icons" / "hicolor" / "48x48" / "apps"), {}), 1);
}

TEST(UserIconTheme, ReportsAPictureItCannotReadOrAFolderItCannotWrite) {
  TempDir temp;
  // Bytes that are not an image are refused before any folder is made: the error starts with the
  // fixed prefix and no icons folder exists afterwards.
  const auto unreadable = install_user_icon(temp.path(), kIdentifier, bytes_of("not a picture"));
  ASSERT_TRUE(unreadable.has_value());
  // rfind with position 0 returns 0 only when the text starts with the prefix.
  EXPECT_EQ(unreadable->rfind("the icon cannot be read: ", 0), 0u) << *unreadable;
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "icons"));

  // A file where the theme's folder would go.
  std::ofstream(temp.path() / "icons") << "";
  // With a plain file named icons in its way, even a readable picture fails; only that an error is
  // returned is checked, not its text.
  EXPECT_TRUE(install_user_icon(temp.path(), kIdentifier, bytes_of(icon_source())).has_value());
}

// A manifest whose embedded assets hold the real icon picture.
struct ManifestWithIcon {
  // The asset holds the picture's brotli-compressed bytes, so launcher_icon works from packed
  // data, not the PNG itself.
  std::vector<std::uint8_t> packed = testing::brotli(icon_source());
  // The asset points into packed, so packed must be declared first (members are initialised in
  // declaration order); a copy of this struct would still point at the original's bytes.
  EmbeddedAsset asset{"/image/icon-source.png", packed.data(), packed.size()};
  ApplicationManifest manifest;
  ManifestWithIcon() {
    manifest.identifier = kIdentifier;
    manifest.assets = AssetSet(&asset, 1);
  }
};

TEST(LauncherIcon, IsTheEmbeddedPictureInstalledUnderTheIdentifierIntoTheDataHome) {
  TempDir temp;
  FakeEnvironment env{{{"HOME", (temp.path() / "home").string()}, {"XDG_DATA_HOME", (temp.path() / "data").string()}}};
  ManifestWithIcon with_icon;
  // launcher_icon answers a name and an install callable; the files are written by the install()
  // call below.
  const auto icon = launcher_icon(&with_icon.manifest, env.lookup());
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->name, kIdentifier);
  // icon_line renders the desktop-entry line, newline included, from the icon's name.
  EXPECT_EQ(icon_line(icon), "Icon=com.divaverir.varunotes\n");
  ASSERT_EQ(icon->install(), std::nullopt);
  // With XDG_DATA_HOME set, the theme lives directly under it: data/icons/hicolor/256x256/apps.
  EXPECT_EQ(png_size(user_icon_path(temp.path() / "data", kIdentifier, 256)), std::pair(256, 256));

  // Without a data home of its own: ~/.local/share.
  FakeEnvironment plain{{{"HOME", (temp.path() / "home").string()}}};
  ASSERT_EQ(launcher_icon(&with_icon.manifest, plain.lookup())->install(), std::nullopt);
  // Without XDG_DATA_HOME the data home falls back to HOME/.local/share, checked here at size 16.
  EXPECT_EQ(png_size(user_icon_path(temp.path() / "home" / ".local" / "share", kIdentifier, 16)), std::pair(16, 16));

  // No manifest, or no picture in it: no icon at all.
  EXPECT_FALSE(launcher_icon(nullptr, env.lookup()).has_value());
  ApplicationManifest bare;
  EXPECT_FALSE(launcher_icon(&bare, env.lookup()).has_value());
  // Without an icon, icon_line is the empty string.
  EXPECT_EQ(icon_line(std::nullopt), "");
}

// Turns the default main context, where the event-loop work is queued, until
// `done` holds (or a few seconds pass).
bool turn_until(const std::function<bool()>& done) {
  // The ten-second cap turns a callback that never arrives into a failed wait instead of a hung
  // test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The iteration does not block; when nothing was dispatched it sleeps 2 ms instead of
    // spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(TrayIconName, NamesTheIconAtOnceWhenTheThemeHoldsItElseAfterPuttingItThere) {
  TempDir temp;
  const auto data = temp.path() / "data";
  FakeEnvironment env{{{"HOME", (temp.path() / "home").string()}, {"XDG_DATA_HOME", data.string()}}};
  ManifestWithIcon with_icon;
  // A default TraySettings gives name_tray_icon somewhere to write icon_name and icon_theme_path.
  with_icon.manifest.tray_icon = TraySettings{};

  // The first start: nothing named yet, the install left to a worker, then the tray named.
  auto pending = name_tray_icon(with_icon.manifest, env.lookup());
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(with_icon.manifest.tray_icon->icon_name, "");
  EXPECT_FALSE(std::filesystem::exists(user_icon_path(data, kIdentifier, 16)));
  // This thread is marked as the main thread before finishing, since the naming comes back through
  // the default main context, which turn_until drives from here.
  mark_main_thread();
  testing::FakeTrayIcon tray;
  {
    // One worker runs the install; the block closes the runtime before the checks below run.
    TaskRuntime tasks(1);
    // The tray is reached through a getter called when it is time to name it.
    finish_tray_icon_name(*pending, tasks, [&tray] { return &tray; });
    // Waits until the install has run on the worker and the naming has reached the fake tray.
    ASSERT_TRUE(turn_until([&] { return !tray.icon_names().empty(); }));
  }
  // Exactly one naming: the identifier together with the theme root data/icons.
  EXPECT_EQ(tray.icon_names(), (std::vector<std::pair<std::string, std::string>>{{kIdentifier, (data / "icons").string()}}));
  for (const int size : kUserIconSizes)
    EXPECT_EQ(png_size(user_icon_path(data, kIdentifier, size)), std::pair(size, size)) << size;

  // The next start: named from the first moment, nothing to write.
  ManifestWithIcon again;
  again.manifest.tray_icon = TraySettings{};
  // With every size now present there is nothing pending, and the name and theme path are filled
  // in at once.
  EXPECT_FALSE(name_tray_icon(again.manifest, env.lookup()).has_value());
  EXPECT_EQ(again.manifest.tray_icon->icon_name, kIdentifier);
  EXPECT_EQ(again.manifest.tray_icon->icon_theme_path, (data / "icons").string());
  // One size gone: left to put back first.
  std::filesystem::remove(user_icon_path(data, kIdentifier, 512));
  ManifestWithIcon gap;
  gap.manifest.tray_icon = TraySettings{};
  EXPECT_TRUE(name_tray_icon(gap.manifest, env.lookup()).has_value());
  EXPECT_EQ(gap.manifest.tray_icon->icon_name, "");
}

TEST(TrayIconName, ATrayThatCannotHaveTheIconInTheThemeKeepsItsPictureAlone) {
  TempDir temp;
  // XDG_DATA_HOME is the temp folder itself, so this file sits where the theme's icons folder must
  // go and the install fails.
  std::ofstream(temp.path() / "icons") << "";  // a file where the theme's folder would go
  FakeEnvironment env{{{"HOME", (temp.path() / "home").string()}, {"XDG_DATA_HOME", temp.path().string()}}};
  ManifestWithIcon with_icon;
  with_icon.manifest.tray_icon = TraySettings{};
  auto pending = name_tray_icon(with_icon.manifest, env.lookup());
  ASSERT_TRUE(pending.has_value());
  std::atomic<int> tried = 0;
  // Wraps the pending install to count its runs while passing its failure through; atomic because
  // it runs on the worker and is read on this thread.
  pending->install = [install = pending->install, &tried] {
    auto failure = install();
    ++tried;
    return failure;
  };
  mark_main_thread();
  testing::FakeTrayIcon tray;
  {
    TaskRuntime tasks(1);
    finish_tray_icon_name(*pending, tasks, [&tray] { return &tray; });
    // Waits for the one attempt rather than for a name, since none should come.
    ASSERT_TRUE(turn_until([&] { return tried == 1; }));
  }
  // Runs everything still queued on the main context, so a late naming would be caught by the
  // check below.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }  // what the event loop would still run: nothing
  EXPECT_TRUE(tray.icon_names().empty());
}

// An icon whose installation the test decides.
LauncherIcon scripted_icon(int& installs, std::optional<std::string> failure) {
  // installs is captured by reference and must outlive the icon; failure is copied in and returned
  // on every call.
  return LauncherIcon{kIdentifier, [&installs, failure] {
                        ++installs;
                        return failure;
                      }};
}

TEST(LauncherIcon, BothLaunchersInstallItFirstAndNameIt) {
  TempDir temp;
  FakeEnvironment env{{{"HOME", (temp.path() / "home").string()}, {"XDG_CONFIG_HOME", (temp.path() / "config").string()}}};
  const auto program = temp.path() / "bin" / "varu-notes";
  int installs = 0;

  XdgDesktopLauncher launcher(fixed_executable(program), env.lookup(), scripted_icon(installs, std::nullopt));
  // create answers nullopt on success and writes HOME/Desktop/<name>.desktop, with a non-ASCII
  // name kept as it is.
  ASSERT_EQ(launcher.create("瓦鲁便签"), std::nullopt);
  // Exec quotes the program path and the Icon line follows it, in this order.
  EXPECT_EQ(testing::read_bytes(temp.path() / "home" / "Desktop" / "瓦鲁便签.desktop"),
            "[Desktop Entry]\nType=Application\nName=瓦鲁便签\nExec=\"" + program.string() +
                "\"\nIcon=com.divaverir.varunotes\n");

  XdgAutostartEntry entry(kIdentifier, "Varu Notes", fixed_executable(program), env.lookup(),
                          scripted_icon(installs, std::nullopt));
  // set(true) installs the icon, then writes the entry, which adds --autostart to Exec and
  // X-GNOME-Autostart-enabled=true.
  ASSERT_EQ(entry.set(true), std::nullopt);
  EXPECT_EQ(testing::read_bytes(entry.entry_path()),
            "[Desktop Entry]\nType=Application\nName=Varu Notes\nExec=\"" + program.string() +
                "\" --autostart\nIcon=com.divaverir.varunotes\nX-GNOME-Autostart-enabled=true\n");
  // Removing the entry leaves the icon alone.
  ASSERT_EQ(entry.set(false), std::nullopt);
  // Two installs, one by the desktop launcher and one by set(true); set(false) did not install
  // again.
  EXPECT_EQ(installs, 2);
}

TEST(LauncherIcon, AnIconThatCannotBeInstalledFailsTheLauncherAndWritesNothing) {
  TempDir temp;
  FakeEnvironment env{{{"HOME", (temp.path() / "home").string()}, {"XDG_CONFIG_HOME", (temp.path() / "config").string()}}};
  const auto program = temp.path() / "bin" / "varu-notes";
  int installs = 0;
  // The scripted failure text comes back unchanged as create's answer.
  XdgDesktopLauncher launcher(fixed_executable(program), env.lookup(), scripted_icon(installs, "Permission denied (os error 13)"));
  EXPECT_EQ(launcher.create("瓦鲁便签"), "Permission denied (os error 13)");
  // Not even the Desktop folder was made, so the install runs before anything is written.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "home" / "Desktop"));
  XdgAutostartEntry entry(kIdentifier, "Varu Notes", fixed_executable(program), env.lookup(),
                          scripted_icon(installs, "Permission denied (os error 13)"));
  EXPECT_EQ(entry.set(true), "Permission denied (os error 13)");
  EXPECT_FALSE(std::filesystem::exists(entry.entry_path()));
  // Each launcher tried its install once and stopped at the failure.
  EXPECT_EQ(installs, 2);
}

}  // namespace
}  // namespace varu
