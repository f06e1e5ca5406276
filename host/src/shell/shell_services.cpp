/*
 * Carries out the shell commands the page sends over the bridge: file dialogs, opening outside
 * addresses, showing a file in the file manager, and window control. run_shell_service dispatches
 * on the command name and answers through the reply callback; dialog commands answer later from
 * the dialog's callback, the others before returning. Commands that need no window run first, so
 * dialogs, open_url and reveal_path still work when the window getter returns null.
 */
#include "shell_services.h"

#include <gtk/gtk.h>

#include "dialogs.h"
#include "gobject_ptr.h"
#include "security.h"

namespace ozm::shell {
namespace {

// Absent arguments map to one static null value, so the returned reference stays valid after the
// call.
const Json& arg_or_null(const Request& r, const char* name) {
  static const Json null_value;
  auto it = r.args.find(name);
  return it == r.args.end() ? null_value : *it;
}

// Shows the file in the file manager, selected; falls back to opening its folder.
std::string reveal(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GCharPtr uri(g_file_get_uri(file.get()));
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (bus) {
    const char* uris[] = {uri.get(), nullptr};
    // Asks the session's file manager over D-Bus to show the item, waiting at most 3000 ms; any
    // failure falls through to opening the parent folder instead.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &raw);
    if (reply) {
      g_variant_unref(reply);
      return {};
    }
    // The D-Bus error is freed and discarded, and raw is reset because the next GLib call needs a
    // null error pointer.
    GErrorPtr ignored(raw);
    raw = nullptr;
  }
  GObjectPtr<GFile> parent(g_file_get_parent(file.get()));
  if (!parent) return "no folder to show for " + path;
  GCharPtr folder(g_file_get_uri(parent.get()));
  if (!g_app_info_launch_default_for_uri(folder.get(), nullptr, &raw)) {
    GErrorPtr e(raw);
    return e ? e->message : "could not open the folder";
  }
  return {};
}

}  // namespace

bool open_outside(const std::string& uri, std::string* error) {
  if (!is_openable_outside(uri.c_str())) {
    if (error) *error = "refusing to open address: only http, https and mailto addresses are opened";
    return false;
  }
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) {
    GErrorPtr e(raw);
    if (error) *error = e ? e->message : "no application opens this address";
    return false;
  }
  return true;
}

void run_shell_service(const ShellServices& services, const Request& r, Reply reply) {
  const std::string& c = r.command;
  MainWindow* window = services.window();
  GtkWindow* parent = window ? window->window() : nullptr;
  if (c == "dialog_open") {
    const Json& multiple = arg_or_null(r, "multiple");
    show_open_dialog(parent, *services.seams, multiple.is_boolean() && multiple.get<bool>(), arg_or_null(r, "filters"),
                     [reply](std::optional<std::vector<std::string>> paths) {
                       reply(paths ? Answer::value(*paths) : Answer::value(nullptr));
                     });
    return;
  }
  if (c == "dialog_save") {
    const Json& def = arg_or_null(r, "defaultPath");
    show_save_dialog(parent, *services.seams, def.is_string() ? def.get<std::string>() : std::string(),
                     arg_or_null(r, "filters"), [reply](std::optional<std::vector<std::string>> paths) {
                       // A save dialog yields one path: the first entry, or null when it was
                       // cancelled or returned nothing.
                       reply(paths && !paths->empty() ? Answer::value(paths->front()) : Answer::value(nullptr));
                     });
    return;
  }
  if (c == "open_url") {
    std::string error;
    reply(open_outside(r.args["url"].get<std::string>(), &error) ? Answer::value(nullptr) : Answer::failure(error));
    return;
  }
  if (c == "reveal_path") {
    std::string error = reveal(r.args["path"].get<std::string>());
    reply(error.empty() ? Answer::value(nullptr) : Answer::failure(error));
    return;
  }
  // Every command below acts on the window, so they all fail the same way once it is gone.
  if (!window) {
    reply(Answer::failure("the window is gone"));
    return;
  }
  if (c == "window_set_title") {
    window->set_title(r.args["title"].get<std::string>());
    reply(Answer::value(nullptr));
  } else if (c == "window_set_fullscreen") {
    window->set_fullscreen(r.args["on"].get<bool>());
    reply(Answer::value(nullptr));
  } else if (c == "window_is_fullscreen") {
    reply(Answer::value(window->is_fullscreen()));
  } else if (c == "window_intercept_close") {
    window->set_intercept_close(r.args["on"].get<bool>());
    reply(Answer::value(nullptr));
  } else if (c == "window_close") {
    // Answer first: the page goes away with the window.
    reply(Answer::value(nullptr));
    // The close runs from the idle loop after this call returns, so the reply is sent before the
    // window and its page are torn down.
    g_idle_add_once([](gpointer w) { static_cast<MainWindow*>(w)->close_for_real(); }, window);
  } else {
    reply(Answer::failure("unknown command: " + c));
  }
}

}  // namespace ozm::shell
