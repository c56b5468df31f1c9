// The floor for the note window's opening time: what WebKitGTK alone needs
// to put a short text on the screen in a new window whose web view is
// related to a first one (one web process), with the program's web view
// settings and none of its pages or host code.
//
// Reads lines "open X Y W H RRGGBB TEXT" on standard input; each opens a
// frameless window at X, Y showing TEXT on a card of that colour, from a
// static page of a custom scheme (no script); "close" closes the last one
// opened. Prints "ready" once the first
// view has loaded. The web view is shown once its page has loaded, as the
// program does, since drawing a view before that makes GTK wait for it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

WebKitWebView* first_view = nullptr;
WebKitSettings* settings = nullptr;
GtkWidget* last_window = nullptr;  // the one "close" ends

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  // floor://localhost/card?c=RRGGBB&t=TEXT (TEXT with '+' for blanks)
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
  const std::string page =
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

void open_card(WebKitWebContext* context, int x, int y, int w, int h, const std::string& colour,
               const std::string& text) {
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
  gchar* escaped_text = g_uri_escape_string(text.c_str(), nullptr, FALSE);
  const std::string url = "floor://localhost/card?c=" + colour + "&t=" + escaped_text;
  g_free(escaped_text);
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show(window);
  gtk_window_present(GTK_WINDOW(window));
  last_window = window;
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer context) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  int x = 0, y = 0, w = 0, h = 0, consumed = 0;
  char colour[7] = {};
  if (g_str_has_prefix(line, "close") && last_window) {
    gtk_widget_destroy(std::exchange(last_window, nullptr));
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
                     if (event == WEBKIT_LOAD_FINISHED) {
                       std::printf("ready\n");
                       std::fflush(stdout);
                     }
                   }),
                   nullptr);
  webkit_web_view_load_uri(first_view, "floor://localhost/card?c=f8f8f8&t=panel");
  gtk_widget_show_all(window);

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, context);
  gtk_main();
}
