#include "host/window/page_channel.h"

#include <optional>
#include <string>

#include "host/base/glib_ptr.h"
#include "host/runtime/main_loop.h"
#include "host/webview/local_origin.h"
#include "host/webview/start_script.h"
#include "host/window/window_entry.h"
#include "host/window/window_services.h"

namespace varu {

namespace {

using ReplyPtr = GOwned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  const WindowServices& services = *entry->services;
  const char* uri = entry->view ? webkit_web_view_get_uri(entry->view) : nullptr;
  const bool local = uri && is_local_origin_url(uri);

  GCharPtr text(jsc_value_to_json(value, 0));
  std::string unreadable = "the message cannot be carried as JSON";
  const std::optional<Json> message = text ? parse_page_json(text.get(), unreadable) : std::nullopt;

  // The reply must be given on the event-loop thread, in the page's context:
  // the reference taken here is let go there, once the reply is given. Once
  // the loop has ended, the page goes away with the process, reply and all.
  webkit_script_message_reply_ref(reply);
  auto context = GRef<JSCContext>::retain(jsc_value_get_context(value));
  Responder responder([reply, context](Outcome outcome) {
    auto finish = [reply, context, body = reply_json(std::move(outcome))] {
      const ReplyPtr owned(reply);
      // From bytes, which reads an all-ASCII text several times faster than
      // from a C string; the page gets the same string either way.
      const GOwned<GBytes, g_bytes_unref> bytes(g_bytes_new_static(body.data(), body.size()));
      auto result = GRef<JSCValue>::adopt(jsc_value_new_string_from_bytes(context.get(), bytes.get()));
      webkit_script_message_reply_return_value(owned.get(), result.get());
    };
    if (on_main_thread()) {
      finish();
    } else if (!post_to_main(std::move(finish))) {
      // The loop has ended; the page is going away with the process.
    }
  });
  if (!services.on_message) {
    responder.reject("no command router");
    return TRUE;
  }
  if (!message) {
    responder.reject("invalid message: " + unreadable);
    return TRUE;
  }
  services.on_message(entry->spec.label, local, *message, std::move(responder));
  return TRUE;
}

}  // namespace

void open_page_channel(WebKitUserContentManager* content, WindowEntry& entry) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageChannel, nullptr);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kMessageChannel).c_str(),
                   G_CALLBACK(on_script_message), &entry);
}

}  // namespace varu
