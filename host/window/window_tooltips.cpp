/*
 * Hooks a window's web view so that a tooltip WebKit left up is taken down. The page's message on
 * the tooltip channel sets stale, and a grab change sets shadowed; when either becomes true, GTK
 * is made to ask again. The query-tooltip handler then stops the signal before WebKit can answer,
 * so GTK hides the tooltip. Both flags live in the entry's TooltipState, which every handler
 * reaches through the same entry pointer.
 */
#include "host/window/window_tooltips.h"

#include <string>

#include "host/webview/start_script.h"
#include "host/window/window_entry.h"

namespace varu {

namespace {

// GTK asks again at once and, hearing no, takes the tooltip down.
void ask_again(WindowEntry& entry) {
  if (entry.view) gtk_widget_trigger_tooltip_query(GTK_WIDGET(entry.view));
}

// Runs before WebKit's own answer, which gives the text it last heard.
gboolean on_query_tooltip(GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer self) {
  const TooltipState& state = static_cast<WindowEntry*>(self)->tooltips;
  // While neither flag is set, returning FALSE lets the signal go on to WebKit's handler, which
  // shows its tooltip as usual.
  if (!state.stale && !state.shadowed) return FALSE;
  // Stopping the signal here means WebKit's handler never answers yes, so this FALSE is the final
  // answer and the tooltip goes.
  g_signal_stop_emission_by_name(view, "query-tooltip");
  return FALSE;
}

void on_tooltip_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // Any message but a boolean true, a non-boolean one included, clears stale.
  entry->tooltips.stale = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (entry->tooltips.stale) ask_again(*entry);
}

void on_grab_notify(GtkWidget*, gboolean was_grabbed, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  // was_grabbed is false when another widget, such as a modal dialog, takes the grab from the
  // view, and true once the view has it back.
  entry->tooltips.shadowed = !was_grabbed;
  if (entry->tooltips.shadowed) ask_again(*entry);
}

}  // namespace

void follow_tooltips(WindowEntry& entry) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(entry.view);
  webkit_user_content_manager_register_script_message_handler(content, kTooltipChannel);
  g_signal_connect(content, (std::string("script-message-received::") + kTooltipChannel).c_str(),
                   G_CALLBACK(on_tooltip_message), &entry);
  g_signal_connect(entry.view, "query-tooltip", G_CALLBACK(on_query_tooltip), &entry);
  g_signal_connect(entry.view, "grab-notify", G_CALLBACK(on_grab_notify), &entry);
}

}  // namespace varu
