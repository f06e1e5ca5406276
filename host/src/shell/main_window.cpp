/*
 * Wraps the application window that holds the web view and keeps its WindowState. The constructor
 * starts from the definition's defaults, replaced by the saved file when one parses, and applies
 * them. Configure and window-state events keep state_ current, and save_state writes it on delete,
 * on close_for_real, on request or at shutdown. The destroy signal clears window_ and view_, so
 * later calls do nothing and the destructor does not destroy twice. A delete can be passed to
 * on_close_requested instead of closing.
 */
#include "main_window.h"

#include <fstream>
#include <sstream>

#include "atomic_write.h"
#include "user_dirs.h"

namespace ozm::shell {
namespace {

// A missing or unreadable file gives nullopt; otherwise whatever parse_window_state returns.
std::optional<WindowState> load_state(const std::string& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return parse_window_state(text.str());
}

}  // namespace

MainWindow::MainWindow(GtkApplication* app, const WindowDefinition& def, WebKitWebView* view,
                       std::string state_file)
    : view_(view), state_file_(std::move(state_file)) {
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window_, def.title.c_str());
  gtk_window_set_resizable(window_, def.resizable);
  GdkGeometry hints{};
  hints.min_width = def.min_width;
  hints.min_height = def.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

  WindowState initial;
  initial.width = def.width;
  initial.height = def.height;
  initial.decorated = def.decorated;
  // A saved state replaces the defaults whole, raised to at least the minimum size.
  if (auto saved = load_state(state_file_)) initial = clamp_to_minimum(*saved, def.min_width, def.min_height);
  state_ = initial;

  gtk_window_set_default_size(window_, initial.width, initial.height);
  gtk_window_set_decorated(window_, initial.decorated);
  // Moves only when both coordinates were saved; otherwise the window is centred.
  if (initial.x && initial.y) gtk_window_move(window_, *initial.x, *initial.y);
  else gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (initial.maximized) gtk_window_maximize(window_);
  if (initial.fullscreen) gtk_window_fullscreen(window_);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  gtk_widget_show_all(GTK_WIDGET(window_));
  // A window saved as hidden would leave the user nothing to bring back: always show it.
  state_.visible = true;
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Handlers go first so destroying the window cannot call on_destroy on this dying object; skipped
// when GTK already destroyed it.
MainWindow::~MainWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

void MainWindow::set_title(const std::string& title) {
  if (window_) gtk_window_set_title(window_, title.c_str());
}

void MainWindow::set_fullscreen(bool on) {
  if (!window_) return;
  if (on) gtk_window_fullscreen(window_);
  else gtk_window_unfullscreen(window_);
  // The window manager confirms later; answer queries with what was asked meanwhile.
  state_.fullscreen = on;
}

// Destroys without a delete event, so the page is not asked again.
void MainWindow::close_for_real() {
  if (!window_) return;
  save_state();
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::present() {
  if (!window_) return;
  gtk_window_deiconify(window_);
  gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
}

// Gives up quietly if the config folder cannot be made; the text goes through atomic_write.
void MainWindow::save_state() const {
  const std::string dir = user_config_dir();
  if (!make_dirs(dir)) return;
  const std::string text = format_window_state(state_);
  atomic_write(state_file_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// TRUE keeps the window open while the page decides; otherwise the state is saved and GTK goes on
// to destroy the window.
gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  if (w->intercept_close_ && w->on_close_requested) {
    w->on_close_requested();
    return TRUE;
  }
  w->save_state();
  return FALSE;
}

// Uses the flags from window-state events; while maximised or fullscreen the remembered normal
// geometry is kept.
gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  // Size and position of the normal window only, so un-maximising restores them.
  if (!w->state_.maximized && !w->state_.fullscreen) {
    int x, y, width, height;
    gtk_window_get_position(w->window_, &x, &y);
    gtk_window_get_size(w->window_, &width, &height);
    w->state_.x = x;
    w->state_.y = y;
    w->state_.width = width;
    w->state_.height = height;
  }
  return FALSE;
}

// Records what the window manager reports, overriding what set_fullscreen assumed.
gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  w->state_.maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  w->state_.fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

// From here on every member function treats the window as gone.
void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<MainWindow*>(self);
  w->window_ = nullptr;
  w->view_ = nullptr;
}

}  // namespace ozm::shell
