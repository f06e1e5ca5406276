/* A drag source for the real-host tests: a small window at a given position that drags
 * the given files as text/uri-list when xdotool presses and moves the pointer over it.
 *
 *   ozm-drag-source X Y FILE...     prints "ready" once shown, exits after the drag ends */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static char **uris;

static void on_data_get(GtkWidget *w, GdkDragContext *c, GtkSelectionData *data, guint info, guint time, gpointer u) {
  gtk_selection_data_set_uris(data, uris);
}

static void on_drag_end(GtkWidget *w, GdkDragContext *c, gpointer u) {
  g_timeout_add(300, (GSourceFunc)gtk_main_quit, NULL);
}

static gboolean on_mapped(GtkWidget *w, GdkEvent *e, gpointer u) {
  printf("ready\n");
  fflush(stdout);
  return FALSE;
}

static gboolean give_up(gpointer u) {
  fprintf(stderr, "drag source: no drag happened\n");
  exit(2);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    fprintf(stderr, "usage: ozm-drag-source X Y FILE...\n");
    return 2;
  }
  uris = g_new0(char *, argc - 2);
  for (int i = 3; i < argc; i++) uris[i - 3] = g_filename_to_uri(argv[i], NULL, NULL);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "ozm-drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 120);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  GtkWidget *box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry target = {"text/uri-list", 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_timeout_add_seconds(30, give_up, NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
