#pragma once
// Opening the display GTK draws on.
namespace varu {

// X11 first, also in a Wayland session that offers an X display
// (XWayland): a Wayland client can neither place its windows nor keep them
// above others, and windows must open where they were left. "*" keeps a
// session without any X display working on Wayland, and a GDK_BACKEND the
// user set still decides among the allowed backends. Before GTK opens one.
void allow_display_backends();

// Sets up GTK on the allowed backends, and has the processes started later
// open the same kind of display; false when no display could be opened.
bool open_display(int& argc, char**& argv);

}  // namespace varu
