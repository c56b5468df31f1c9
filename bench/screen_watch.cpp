// Watches rectangles of the X screen until each shows a note's text: most
// of the rectangle in the card's colour, with dark ink on it. Reads the
// screen as the user sees it (the root window with everything mapped on
// it), so neither the page's own timing nor a driver is asked.
//
//   bench_screen_watch RRGGBB TIMEOUT_MS X,Y,W,H [X,Y,W,H ...]
//
// Prints "watching" once it polls, then for each rectangle the wall-clock
// time (ms since the epoch) at which it first looked
//   "blank": mostly black, a window mapped with nothing drawn in it yet;
//   "card":  mostly the card's colour, but no text on it yet;
//   "text":  the card with its text;
// as "<state> <index> <ms>", and "done <ms>" once every one showed its text
// (or "timeout"). Each change of what a rectangle looks like is printed too,
// as "look <index> <ms> <what>", <what> being one of
//   desktop (the grey desktop: nothing there yet), black, white, card,
//   text, other (anything else: another window, a half-drawn page),
// so that every frame a user could see on the way is on record. A rectangle
// that shows its text is no longer looked at.
//
// The watcher must not slow down what it watches: the X server also draws
// the program's windows, so each rectangle is read through shared memory
// (MIT-SHM) into a buffer made once, not copied through the socket into a
// fresh allocation at every look, and the rounds are a few ms apart.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct Rgb {
  int r, g, b;
};

struct Watched {
  int x, y, w, h;
  bool blank = false, card = false, text = false;
  const char* look = nullptr;
  XImage* image = nullptr;  // the shared buffer it is read into, when MIT-SHM is there
  XShmSegmentInfo segment{};
};

bool attach_failed = false;

int note_attach_failure(Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

// Sets up a shared image for the rectangle; false leaves it to XGetImage
// (an X server that cannot reach the segment, in another IPC namespace say).
bool share_image(Display* display, Watched& r) {
  const int screen = DefaultScreen(display);
  r.image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                            &r.segment, r.w, r.h);
  const auto give_up = [&r] {
    if (r.image) {
      r.image->data = nullptr;  // never malloc'ed: the segment's, or none
      XDestroyImage(r.image);
      r.image = nullptr;
    }
    return false;
  };
  if (!r.image) return false;
  r.segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(r.image->bytes_per_line) * r.h, IPC_CREAT | 0600);
  if (r.segment.shmid < 0) return give_up();
  void* memory = shmat(r.segment.shmid, nullptr, 0);
  // Marked for removal at once: it goes when both sides have let go, even if the watcher is killed.
  shmctl(r.segment.shmid, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) return give_up();
  r.segment.shmaddr = r.image->data = static_cast<char*>(memory);
  r.segment.readOnly = False;
  attach_failed = false;
  XErrorHandler previous = XSetErrorHandler(note_attach_failure);
  const bool attached = XShmAttach(display, &r.segment) && (XSync(display, False), !attach_failed);
  XSetErrorHandler(previous);
  if (attached) return true;
  shmdt(r.segment.shmaddr);
  return give_up();
}

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s RRGGBB TIMEOUT_MS X,Y,W,H [X,Y,W,H ...]\n", argv[0]);
    return 2;
  }
  const unsigned long hex = std::strtoul(argv[1], nullptr, 16);
  const Rgb card{static_cast<int>((hex >> 16) & 0xff), static_cast<int>((hex >> 8) & 0xff),
                 static_cast<int>(hex & 0xff)};
  const long long timeout = std::atoll(argv[2]);
  std::vector<Watched> watched;
  for (int i = 3; i < argc; ++i) {
    Watched w{};
    if (std::sscanf(argv[i], "%d,%d,%d,%d", &w.x, &w.y, &w.w, &w.h) != 4 || w.w <= 0 || w.h <= 0) {
      std::fprintf(stderr, "bad rectangle %s\n", argv[i]);
      return 2;
    }
    watched.push_back(w);
  }

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  // A grey desktop, so that a window mapped with nothing drawn (black
  // without a compositor) stands out from it.
  XSetWindowBackground(display, root, 0x808080);
  XClearWindow(display, root);
  XSync(display, False);
  if (XShmQueryExtension(display)) {
    for (Watched& r : watched) share_image(display, r);
  }
  std::printf("watching\n");
  std::fflush(stdout);
  const long long deadline = now_ms() + timeout;
  std::size_t shown = 0;
  while (now_ms() < deadline) {
    for (std::size_t i = 0; i < watched.size(); ++i) {
      Watched& r = watched[i];
      if (r.text) continue;
      XImage* image = r.image;
      if (image) {
        if (!XShmGetImage(display, root, image, r.x, r.y, AllPlanes)) continue;
      } else {
        image = XGetImage(display, root, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
        if (!image) continue;
      }
      long on_card = 0, black = 0, ink = 0, desktop = 0, white = 0;
      for (int row = 0; row < r.h; ++row) {
        for (int col = 0; col < r.w; ++col) {
          const unsigned long p = XGetPixel(image, col, row);
          const Rgb c{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                      static_cast<int>(p & 0xff)};
          if (near(c, card, 6)) ++on_card;
          else if (c.r + c.g + c.b < 3 * 110) ++ink;
          if (near(c, Rgb{0, 0, 0}, 8)) ++black;
          else if (near(c, Rgb{0x80, 0x80, 0x80}, 4)) ++desktop;
          else if (near(c, Rgb{0xff, 0xff, 0xff}, 4)) ++white;
        }
      }
      if (image != r.image) XDestroyImage(image);
      const long half = static_cast<long>(r.w) * r.h / 2;
      const long long t = now_ms();
      const auto report = [&](bool& seen, const char* state) {
        if (seen) return;
        seen = true;
        std::printf("%s %zu %lld\n", state, i, t);
      };
      const char* look = "other";
      if (black > half) look = "black";
      else if (desktop > half) look = "desktop";
      else if (white > half) look = "white";
      else if (on_card > half) look = ink >= 150 ? "text" : "card";
      if (look != r.look) {
        r.look = look;
        std::printf("look %zu %lld %s\n", i, t, look);
      }
      if (black > half) report(r.blank, "blank");
      // Ink alone could be another window's text: the card's colour says it
      // is this note, and enough ink on it that its text is drawn.
      if (on_card > half) {
        if (ink >= 150) {
          report(r.text, "text");
          ++shown;
        } else {
          report(r.card, "card");
        }
      }
    }
    std::fflush(stdout);
    if (shown == watched.size()) {
      std::printf("done %lld\n", now_ms());
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  std::printf("timeout\n");
  return 1;
}
