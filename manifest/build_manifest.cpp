/*
 * Assembles the application's manifest from constants. It holds one main window created at start,
 * a tray icon drawn at 32 pixels and a 16-pixel window icon, a sql plugin set to preload one
 * database, the grant table, and the given assets passed through unchanged.
 */
#include "manifest/build_manifest.h"

#include "manifest/grant_table.h"
#include "manifest/icons.h"

namespace varu {
namespace {

WindowSettings main_window() {
  WindowSettings w;
  w.label = "main";
  w.create = true;
  w.url = "index.html";
  w.title = "Varu Notes";
  w.width = 490;
  w.height = 640;
  w.min_width = 360;
  w.min_height = 480;
  w.center = true;
  w.skip_taskbar = true;
  // Everything else keeps the host's defaults: visible, focused, resizable,
  // decorated, opaque, keyboard zoom off, page data kept between runs.
  return w;
}

TraySettings tray_icon() {
  TraySettings t;
  t.icon = draw_note_icon(32);
  t.icon_as_template = false;
  // Both left-click flags are set, so a left click on the tray icon opens its menu.
  t.menu_on_left_click = true;
  t.show_menu_on_left_click = true;
  t.tooltip = "Varu Notes";
  return t;
}

}  // namespace

ApplicationManifest build_manifest(AssetSet assets) {
  ApplicationManifest m;
  m.identifier = "com.divaverir.varunotes";
  m.name = "Varu Notes";
  m.version = "0.1.0";
  m.windows = {main_window()};
  m.tray_icon = tray_icon();
  m.plugins = Json{{"sql", Json{{"preload", Json::array({"sqlite:notes.db"})}}}};
  m.window_icon = draw_note_icon(16);
  // The package's SemVer repeats m.version in numeric form, so the two must be changed together.
  m.package_info = PackageInfo{"Varu Notes", SemVer{0, 1, 0}, "you", "简约桌面便签", "varu-notes"};
  m.assets = assets;
  m.grants = build_grant_table();
  return m;
}

}  // namespace varu
