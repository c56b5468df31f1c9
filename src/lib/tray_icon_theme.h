#pragma once
// The tray icon's name in the user's icon theme, beside its picture: a tray
// that draws icons at its own size and scale looks the name up and draws it
// sharp, where the one small picture would be scaled.
#include "host/api/manifest_types.h"
#include "host/os/environment.h"

namespace varu {

// Puts the program's icon into the user's icon theme when a size of it is
// missing there, then names it in the manifest's tray icon, with the theme's
// folder. When it cannot be put there, the tray offers its picture alone.
void name_tray_icon(ApplicationManifest& manifest, const EnvironmentLookup& env);

}  // namespace varu
