#include "printing.h"

#include <string>

#include <gtk/gtk.h>

#include "gobject_ptr.h"

namespace ozm::shell {
namespace {

gboolean print_to_file(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  const auto* target = static_cast<const std::string*>(data);
  GCharPtr uri(g_filename_to_uri(target->c_str(), nullptr, nullptr));
  if (!uri) return FALSE;
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  webkit_print_operation_set_print_settings(operation, settings.get());
  webkit_print_operation_print(operation);
  return TRUE;
}

}  // namespace

void install_printing(WebKitWebView* view, const TestSeams& seams) {
  // Without the seam WebKit's default handler runs: the GTK print dialog.
  if (!seams.enabled || seams.print_to.empty()) return;
  auto* target = new std::string(seams.print_to);
  g_signal_connect_data(view, "print", G_CALLBACK(print_to_file), target,
                        [](gpointer p, GClosure*) { delete static_cast<std::string*>(p); }, GConnectFlags(0));
}

}  // namespace ozm::shell
