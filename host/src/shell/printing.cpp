/*
 * Sends window.print() either to WebKit's own GTK print dialog or, when the test seams name an
 * output file, straight to a PDF at that path with no dialog. install_printing hooks the view's
 * print signal to print_to_file; print_view_to_file drives the same routine directly for a page
 * under automation, whose print() the injected script turns into a POST on /__ipc/__print.
 */
#include "printing.h"

#include <string>

#include <gtk/gtk.h>

#include "gobject_ptr.h"

namespace ozm::shell {
namespace {

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
  g_printerr("printing failed: %s\n", error ? error->message : "unknown error");
}

// Fills the print operation with settings for the file printer, PDF output and all pages, then
// prints with no dialog; returning TRUE keeps WebKit's default handler from running. If the path
// cannot become a file URI it returns FALSE, so the default dialog runs instead.
gboolean print_to_file(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  const auto* target = static_cast<const std::string*>(data);
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), nullptr);
  GCharPtr uri(g_filename_to_uri(target->c_str(), nullptr, nullptr));
  if (!uri) return FALSE;
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_ALL);
  webkit_print_operation_set_print_settings(operation, settings.get());
  GObjectPtr<GtkPageSetup> page(gtk_page_setup_new());
  webkit_print_operation_set_page_setup(operation, page.get());
  webkit_print_operation_print(operation);
  return TRUE;
}

}  // namespace

const char kPrintSeamScript[] =
    "Object.defineProperty(window, 'print', { value: function print() {"
    " fetch('/__ipc/__print', { method: 'POST', cache: 'no-store' }).catch(() => {}); } });";

bool print_seam_active(const TestSeams& seams) {
  return seams.enabled && seams.automation && !seams.print_to.empty();
}

void print_view_to_file(WebKitWebView* view, const TestSeams& seams) {
  if (!print_seam_active(seams)) return;
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  std::string target = seams.print_to;
  print_to_file(view, operation, &target);
  g_object_unref(operation);
}

void install_printing(WebKitWebView* view, const TestSeams& seams) {
  // Without the seam WebKit's default handler runs: the GTK print dialog.
  if (!seams.enabled || seams.print_to.empty()) return;
  // A heap copy of the path, deleted by the destroy notify when the handler is disconnected, so it
  // lives as long as the signal connection.
  auto* target = new std::string(seams.print_to);
  g_signal_connect_data(view, "print", G_CALLBACK(print_to_file), target,
                        [](gpointer p, GClosure*) { delete static_cast<std::string*>(p); }, GConnectFlags(0));
}

}  // namespace ozm::shell
