// The application: single instance over the session bus, the window `main` with its web
// view, and the wiring of bridge, services, drops and printing.
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge.h"
#include "bridge_script.h"
#include "drag_drop.h"
#include "gobject_ptr.h"
#include "launch_paths.h"
#include "main_window.h"
#include "printing.h"
#include "scheme_handler.h"
#include "security.h"
#include "shell.h"
#include "shell_services.h"
#include "test_seams.h"
#include "user_dirs.h"

namespace ozm::shell {
namespace {

// State shared by every GTK and WebKit callback in this file, which each receive a pointer to it
// as user data, so it must outlive g_application_run. The window and bridge stay empty until the
// first command-line signal, so handlers check them before use.
struct Shell {
  const AppContext* context = nullptr;
  TestSeams seams;
  GtkApplication* app = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<Bridge> bridge;
  SchemeHandler scheme;
  ShellServices services;
  std::vector<std::string> args;
};

// Returns nullopt when GLib gives no folder or a relative one, so launch paths are never resolved
// against a bad base.
std::optional<std::string> current_dir() {
  GCharPtr dir(g_get_current_dir());
  if (!dir || !g_path_is_absolute(dir.get())) return std::nullopt;
  return std::string(dir.get());
}

// Adapts open_outside to the hook signature WebKit's view setup expects; the user data is ignored.
void open_outside_hook(const char* uri, gpointer) { open_outside(uri, nullptr); }

// Handed to enable_automation with the Shell as data; it answers null until the window exists.
WebKitWebView* main_view(void* data) {
  auto* shell = static_cast<Shell*>(data);
  return shell->window ? shell->window->view() : nullptr;
}

// A crashed page would leave a blank window: load the UI document again, unless it keeps
// crashing at once.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // One timestamp for the whole process, in monotonic microseconds. A page that dies again within
  // 10 seconds of the last reload stays blank instead of looping: a reload at 4 s and a crash at 9
  // s give a gap under 10 s and no reload; a crash at 15 s reloads and moves the mark. Ends
  // requested through the API never reload.
  static gint64 last_restart = 0;
  const gint64 now = g_get_monotonic_time();
  g_printerr("%s: the web view's process ended (%s)\n", g_get_prgname(),
             reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash");
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || now - last_restart < 10 * G_USEC_PER_SEC) return;
  last_restart = now;
  webkit_web_view_load_uri(view, kStartUri);
}

// The page's own window.close() comes here and destroys the window directly, saving its state
// without asking the page again.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (shell->window) shell->window->close_for_real();
}

// The bridge script is registered before the view exists so every document gets it at document
// start. The scheme handler learns the bridge before the first load, and the start URI is loaded
// last, after all signals are connected.
void create_main_window(Shell& s) {
  const std::string data_dir = user_data_dir();
  const std::string cache_dir = user_cache_dir();
  s.web_context = create_web_context(data_dir, cache_dir, handle_app_request, &s.scheme);
  if (s.seams.enabled) enable_automation(s.web_context, main_view, &s);

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  WebKitUserScript* script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);
  // The print seam script and its callback are installed only in test runs that ask for them; the
  // callback finds the view through the Shell at call time.
  if (print_seam_active(s.seams)) {
    WebKitUserScript* seam = webkit_user_script_new(kPrintSeamScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), seam);
    webkit_user_script_unref(seam);
    s.scheme.print_seam = [](void* data) {
      auto* shell = static_cast<Shell*>(data);
      if (shell->window && shell->window->view()) print_view_to_file(shell->window->view(), shell->seams);
    };
    s.scheme.print_seam_data = &s;
  }

  WebKitWebView* view = create_web_view(s.web_context, content.get(), s.seams.automation, open_outside_hook, &s);
  s.scheme.context = s.context;
  s.scheme.view = view;

  // These settings are moved into the Bridge, which answers file commands with them.
  FileCommandEnv files;
  files.args = s.args;
  files.cwd = current_dir();  // the process never changes its folder
  files.perf_log_dir = data_dir;
  // Wall-clock seconds since the Unix epoch, used for the timestamps in perf.log.
  files.now_seconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  s.services.seams = &s.seams;
  // Read at call time, so services see null before the window exists and after run resets it.
  s.services.window = [&s] { return s.window.get(); };
  s.bridge = std::make_unique<Bridge>(std::move(files), [&s](const Request& r, Reply reply) {
    run_shell_service(s.services, r, std::move(reply));
  });
  s.scheme.bridge = s.bridge.get();
  s.bridge->attach(view);

  // Each drag phase becomes a "drag" event whose payload has kind, paths and view coordinates.
  install_file_drops(view, [&s](const DragEvent& e) {
    s.bridge->emit("drag", Json{{"kind", e.kind}, {"paths", e.paths}, {"x", e.x}, {"y", e.y}});
  });
  install_printing(view, s.seams);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), &s);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);

  // The window is built after the view is fully set up; its saved geometry lives in the user
  // config folder.
  s.window = std::make_unique<MainWindow>(s.app, s.context->window, view,
                                          user_config_dir() + "/" + kWindowStateFile);
  // An intercepted close is only announced to the page, which decides whether the window really
  // closes.
  s.window->on_close_requested = [&s] { s.bridge->emit("close-requested", nullptr); };
  webkit_web_view_load_uri(view, kStartUri);
}

// The second copy's arguments: documents for the page, and the window brought forward.
void hand_over(Shell& s, GApplicationCommandLine* cmdline) {
  // Arguments and working folder come from the second copy, so its relative paths resolve against
  // its own folder. Nothing is emitted when no path results; otherwise emit queues the event if
  // the page is not ready yet.
  gint argc = 0;
  GStrvPtr argv(g_application_command_line_get_arguments(cmdline, &argc));
  std::vector<std::string> args(argv.get(), argv.get() + argc);
  std::optional<std::string> cwd;
  if (const char* dir = g_application_command_line_get_cwd(cmdline)) cwd = dir;
  auto paths = launch_path_list(args, cwd);
  if (!paths.empty()) s.bridge->emit("open-files", Json(paths));
  if (s.window) s.window->present();
}

// The first signal builds the window from the arguments run stored; every later one carries
// another copy's launch. The 0 returned is the exit status of the invoking copy.
int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
  auto& s = *static_cast<Shell*>(data);
  if (!s.window) {
    create_main_window(s);
    return 0;
  }
  hand_over(s, cmdline);
  return 0;
}

// Window state is saved here as well, covering quits that skip the delete event.
void on_shutdown(GApplication*, gpointer data) {
  auto& s = *static_cast<Shell*>(data);
  if (s.window) s.window->save_state();
}

}  // namespace

int run(const AppContext& context, int argc, char** argv) {
  // GTK would end the process with its own terse message; say what failed instead.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    std::cerr << "error while running " << context.product_name << ": cannot open display "
              << (display ? display : "(DISPLAY is not set)") << "\n";
    return 1;
  }
  Shell s;
  s.context = &context;
  s.seams = read_test_seams();
  s.args.assign(argv, argv + argc);
  // One copy per user, found by the identifier on the session bus. Without a bus GLib
  // runs every copy on its own, which is the right fallback.
  s.app = gtk_application_new(context.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(s.app, "command-line", G_CALLBACK(on_command_line), &s);
  g_signal_connect(s.app, "shutdown", G_CALLBACK(on_shutdown), &s);
  // Blocks until the application quits; Shell stays alive on this stack frame the whole time.
  const int status = g_application_run(G_APPLICATION(s.app), argc, argv);
  // The window goes first because its close callback calls into the bridge. The web context is
  // only created with the window, hence its null check.
  s.window.reset();
  s.bridge.reset();
  g_object_unref(s.app);
  if (s.web_context) g_object_unref(s.web_context);
  return status;
}

}  // namespace ozm::shell
