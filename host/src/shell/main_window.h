// The window `main`: its definition, saved state, title, full screen and the close request.
#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app_context.h"
#include "window_state.h"

namespace ozm::shell {

class MainWindow {
 public:
  // `state_file` is read now and written by save_state().
  MainWindow(GtkApplication* app, const WindowDefinition& def, WebKitWebView* view, std::string state_file);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  void set_title(const std::string& title);
  void set_fullscreen(bool on);
  bool is_fullscreen() const { return state_.fullscreen; }
  // While on, closing the window only notifies `on_close_requested`.
  void set_intercept_close(bool on) { intercept_close_ = on; }
  void close_for_real();
  // Un-minimises and focuses the window.
  void present();
  void save_state() const;

  std::function<void()> on_close_requested;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string state_file_;
  WindowState state_;
  bool intercept_close_ = false;
};

}  // namespace ozm::shell
