// The floor for start-up figures: one WebKitGTK window loading a blank page
// from a custom scheme, with the same web view settings as the program.
// Prints "loaded" on standard output when the page's load has finished.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

// Every floor request gets the same empty page, whatever its path or query. The length is sizeof
// page - 1 so the terminating NUL is not sent, and no destroy function is passed because the
// static array outlives the stream.
static void serve(WebKitURISchemeRequest* request, gpointer) {
  static const char page[] = "<!doctype html><html><head><meta charset=\"utf-8\"></head><body></body></html>";
  GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof page - 1, "text/html");
  g_object_unref(stream);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  // An ephemeral data manager keeps no cache or cookies on disk, so each start is measured from
  // the same empty state.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The view must use this context, since only it has the floor scheme registered.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 490, 640);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // load-changed fires for several stages; only WEBKIT_LOAD_FINISHED prints, and the flush lets a
  // reader on a pipe see the line at once.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) {
                       std::printf("loaded\n");
                       std::fflush(stdout);
                     }
                   }),
                   nullptr);
  // Closing the window ends gtk_main, so the process exits.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(view, "floor://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
}
