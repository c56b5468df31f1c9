// The floor for the note window's opening time and its typing: what
// WebKitGTK alone needs to put a short text on the screen in a new window
// whose web view is related to a first one (one web process), or to show a
// key typed into a long text area, with the program's web view settings and
// none of its pages or host code.
//
// Reads lines from standard input:
//   "open X Y W H RRGGBB TEXT" opens a frameless window at X, Y showing TEXT
//     on a card of that colour, from a static page of a custom scheme (no
//     script);
//   "area X Y W H LENGTH" opens one with a text area of LENGTH characters on
//     a yellow card, styled as the note's, and prints "loaded" once its page
//     has loaded;
//   "eval SCRIPT" runs SCRIPT in the last window opened and prints its
//     value, as a string, on one line;
//   "close" closes the last window opened.
// Prints "ready" once the first view has loaded. The web view is shown once
// its page has loaded, as the program does, since drawing a view before that
// makes GTK wait for it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

WebKitWebView* first_view = nullptr;
WebKitSettings* settings = nullptr;
GtkWidget* last_window = nullptr;  // the one "close" ends
WebKitWebView* last_view = nullptr;  // the one "eval" runs in

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

// A yellow card holding a text area of `length` characters of words, with
// the note's text styles.
std::string area_page(const std::string& length) {
  const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ";
  std::string text;
  const auto count = static_cast<size_t>(std::max(0L, std::strtol(length.c_str(), nullptr, 10)));
  while (text.size() < count) text += words;
  text.resize(count);
  text += "\n";
  return "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
         "<body style=\"margin:0;overflow:hidden\">"
         "<div style=\"position:fixed;inset:0;display:flex;flex-direction:column;background:#fef08a;padding-top:30px\">"
         "<textarea spellcheck=\"false\" style=\"flex:1;outline:none;border:none;background:transparent;resize:none;"
         "white-space:pre-wrap;overflow-wrap:break-word;word-break:break-word;line-height:1.7;font-size:14px;color:#333;"
         "padding:8px 12px;overflow-y:auto\">" + escaped(text) + "</textarea></div></body></html>";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  // floor://localhost/card?c=RRGGBB&t=TEXT (TEXT with '+' for blanks);
  // floor://localhost/area?t=LENGTH
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  std::string colour = "ffffff", text;
  if (const char* query = uri ? g_uri_get_query(uri) : nullptr) {
    GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
    if (params) {
      if (auto* c = static_cast<const char*>(g_hash_table_lookup(params, "c"))) colour = c;
      if (auto* t = static_cast<const char*>(g_hash_table_lookup(params, "t"))) text = t;
      g_hash_table_unref(params);
    }
  }
  if (uri) g_uri_unref(uri);
  for (char& c : text) {
    if (c == '+') c = ' ';
  }
  const std::string page = g_str_has_prefix(webkit_uri_scheme_request_get_path(request), "/area") ? area_page(text) :
      "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
      "<body style=\"margin:0;background:transparent;overflow:hidden\">"
      "<div style=\"position:fixed;inset:0;border-radius:8px;background:#" + colour +
      ";padding:30px 12px;font:14px sans-serif;line-height:1.7;color:#333\">" + escaped(text) +
      "</div></body></html>";
  GBytes* bytes = g_bytes_new(page.data(), page.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(page.size()), "text/html");
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

WebKitWebView* new_view(WebKitWebContext* context) {
  if (!first_view) {
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  }
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view, "settings", settings, nullptr));
}

void print_line(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

// A frameless window at x, y showing the page at `url`; the view is shown
// once the page has loaded.
void open_window(WebKitWebContext* context, int x, int y, int w, int h, const std::string& url) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), w, h);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_move(GTK_WINDOW(window), x, y);
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
  WebKitWebView* view = new_view(context);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show(GTK_WIDGET(v));
                   }),
                   nullptr);
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show(window);
  gtk_window_present(GTK_WINDOW(window));
  last_window = window;
  last_view = view;
}

void open_card(WebKitWebContext* context, int x, int y, int w, int h, const std::string& colour,
               const std::string& text) {
  gchar* escaped_text = g_uri_escape_string(text.c_str(), nullptr, FALSE);
  const std::string url = "floor://localhost/card?c=" + colour + "&t=" + escaped_text;
  g_free(escaped_text);
  open_window(context, x, y, w, h, url);
}

void open_area(WebKitWebContext* context, int x, int y, int w, int h, int length) {
  open_window(context, x, y, w, h, "floor://localhost/area?t=" + std::to_string(length));
  g_signal_connect(last_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) print_line("loaded");
                   }),
                   nullptr);
}

void evaluate(const char* script) {
  if (!last_view) {
    print_line("");
    return;
  }
  webkit_web_view_evaluate_javascript(
      last_view, script, -1, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (!value) {
          print_line(error ? error->message : "");
          if (error) g_error_free(error);
          return;
        }
        gchar* text = jsc_value_to_string(value);
        print_line(text ? text : "");
        g_free(text);
        g_object_unref(value);
      },
      nullptr);
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer context) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  int x = 0, y = 0, w = 0, h = 0, consumed = 0;
  char colour[7] = {};
  int length = 0;
  if (g_str_has_prefix(line, "close") && last_window) {
    gtk_widget_destroy(std::exchange(last_window, nullptr));
    last_view = nullptr;
  } else if (g_str_has_prefix(line, "eval ")) {
    g_strchomp(line);
    evaluate(line + 5);
  } else if (std::sscanf(line, "area %d %d %d %d %d", &x, &y, &w, &h, &length) == 5) {
    open_area(static_cast<WebKitWebContext*>(context), x, y, w, h, length);
  } else if (std::sscanf(line, "open %d %d %d %d %6s %n", &x, &y, &w, &h, colour, &consumed) >= 5) {
    std::string text = line + consumed;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    open_card(static_cast<WebKitWebContext*>(context), x, y, w, h, colour, text);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
  settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // The first window stands for the panel: it holds the web process.
  first_view = new_view(context);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 490, 640);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(first_view));
  g_signal_connect(first_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) print_line("ready");
                   }),
                   nullptr);
  webkit_web_view_load_uri(first_view, "floor://localhost/card?c=f8f8f8&t=panel");
  gtk_widget_show_all(window);

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, context);
  gtk_main();
}
