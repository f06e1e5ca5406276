/*
 * Takes file drags away from WebKit on the web view and reports them as enter, over, drop and
 * leave. The first motion of a drag carrying text/uri-list asks for its data; when the data
 * arrives the URIs become local paths and "enter" is sent, or "drop" if a drop is under way. Later
 * motions send "over" once paths are known. A leave is held for 50 ms and cancelled if motion or a
 * drop follows. Drags without files are left to WebKit, and the state lives as long as the view.
 */
#include "drag_drop.h"

#include <gtk/gtk.h>

#include "gobject_ptr.h"
#include "launch_paths.h"

namespace ozm::shell {
namespace {

// pending_leave is the id of the deferred leave timer, 0 when none is armed.
struct DropState {
  std::function<void(const DragEvent&)> notify;
  GdkAtom uri_list = GDK_NONE;
  bool active = false;       // a file drag is over the view
  bool requested = false;    // its paths were asked for
  bool have_paths = false;
  bool dropping = false;
  guint pending_leave = 0;
  std::vector<std::string> paths;
  int x = 0, y = 0;
};

// True only when the drag offers text/uri-list among its targets.
bool carries_files(DropState* s, GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == s->uri_list) return true;
  }
  return false;
}

// Each event carries the paths and coordinates last stored.
void send(DropState* s, const char* kind) {
  s->notify(DragEvent{kind, s->paths, s->x, s->y});
}

// Leaves the coordinates and any pending timer untouched.
void reset(DropState* s) {
  s->active = s->requested = s->have_paths = s->dropping = false;
  s->paths.clear();
}

// Returning TRUE claims the motion from WebKit. The data is asked for once per drag, and "over"
// waits until the paths have come, so no event goes out with stale paths. The drag is always
// accepted as a copy.
gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!carries_files(s, context)) return FALSE;  // text and the like: WebKit's own handling
  if (s->pending_leave) {  // moved back in before the leave was reported
    g_source_remove(s->pending_leave);
    s->pending_leave = 0;
  }
  s->active = true;
  s->x = x;
  s->y = y;
  if (!s->requested) {
    s->requested = true;
    gtk_drag_get_data(widget, context, s->uri_list, time);
  } else if (s->have_paths) {
    send(s, "over");
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// Data is asked for again at drop time, and dropping makes on_data report a drop instead of an
// enter.
gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!carries_files(s, context)) return FALSE;
  if (s->pending_leave) {  // GTK reports a leave just before every drop
    g_source_remove(s->pending_leave);
    s->pending_leave = 0;
  }
  s->dropping = true;
  s->x = x;
  s->y = y;
  gtk_drag_get_data(widget, context, s->uri_list, time);
  return TRUE;
}

// Data this state did not ask for is left to WebKit; otherwise emission stops so WebKit never sees
// it. URIs without a local file name are skipped. A drop is finished as a success without deleting
// the source, then the state resets for the next drag.
void on_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint,
             guint time, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!s->active && !s->dropping) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths;
  GStrvPtr uris(gtk_selection_data_get_uris(selection));
  for (char** u = uris.get(); u && *u; ++u) {
    GCharPtr file(g_filename_from_uri(*u, nullptr, nullptr));
    if (file) paths.push_back(to_valid_utf8(file.get()));
  }
  s->paths = std::move(paths);
  s->have_paths = true;
  if (s->dropping) {
    s->x = x;
    s->y = y;
    send(s, "drop");
    gtk_drag_finish(context, TRUE, FALSE, time);
    reset(s);
  } else {
    send(s, "enter");
  }
}

}  // namespace

namespace {

// The id is cleared first because returning G_SOURCE_REMOVE ends this timer.
gboolean report_leave(gpointer data) {
  auto* s = static_cast<DropState*>(data);
  s->pending_leave = 0;
  if (s->active && !s->dropping) {
    send(s, "leave");
    reset(s);
  }
  return G_SOURCE_REMOVE;
}

// Only leaves of a file drag are taken from WebKit, and while one leave waits a second one arms no
// new timer.
void on_leave_deferred(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* s = static_cast<DropState*>(data);
  if (!s->active) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  if (s->pending_leave) return;
  // A drop follows its leave at once; report the leave only if no drop came.
  s->pending_leave = g_timeout_add(50, report_leave, s);
}

}  // namespace

void install_file_drops(WebKitWebView* view, std::function<void(const DragEvent&)> notify) {
  auto* s = new DropState{};
  s->notify = std::move(notify);
  s->uri_list = gdk_atom_intern_static_string("text/uri-list");
  // The state is freed with the view, and any waiting timer is removed first so report_leave never
  // runs on freed memory.
  g_object_set_data_full(G_OBJECT(view), "ozm-drop-state", s, [](gpointer p) {
    auto* st = static_cast<DropState*>(p);
    if (st->pending_leave) g_source_remove(st->pending_leave);
    delete st;
  });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), s);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave_deferred), s);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), s);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), s);
}

}  // namespace ozm::shell
