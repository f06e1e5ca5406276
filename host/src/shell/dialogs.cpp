/*
 * Shows GTK native open and save choosers whose result goes to a DialogDone callback. Both first
 * try the test seam queue, which answers on the next idle pass. Otherwise the callback travels as
 * a heap Pending in the response signal's data; on_response takes ownership, gathers file names
 * only on accept, destroys the dialog and then calls the callback with the paths or nullopt.
 */
#include "dialogs.h"

#include "gobject_ptr.h"
#include "launch_paths.h"

namespace ozm::shell {
namespace {

// "*.pdf" matching any letter case, as users expect of extensions.
std::string any_case_pattern(const std::string& ext) {
  // Every letter becomes a bracket pair and glob characters are bracketed to match literally:
  // "Pdf" gives "*.[pP][dD][fF]", "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]".
  std::string p = "*.";
  for (char c : ext) {
    if (g_ascii_isalpha(c)) {
      p += '[';
      p += g_ascii_tolower(c);
      p += g_ascii_toupper(c);
      p += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      p += '[';
      p += c;
      p += ']';
    } else {
      p += c;
    }
  }
  return p;
}

// Each entry needs a string name and an array of string extensions; get_ref throws on any other
// type. An extension of "*" matches every file.
void add_filters(GtkFileChooser* chooser, const Json& filters) {
  if (!filters.is_array()) return;
  for (const Json& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f["name"].get_ref<const std::string&>().c_str());
    for (const Json& e : f["extensions"]) {
      const auto& ext = e.get_ref<const std::string&>();
      gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : any_case_pattern(ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// Wraps the callback so it can pass through a gpointer.
struct Pending {
  DialogDone done;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Ownership ends here, so the Pending is freed once done has run.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  std::optional<std::vector<std::string>> paths;
  // Any response but accept, including closing the dialog, yields nullopt.
  if (response == GTK_RESPONSE_ACCEPT) {
    paths.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* it = files; it; it = it->next) {
      // Each name is copied as valid UTF-8 before GTK's string is freed.
      paths->push_back(to_valid_utf8(static_cast<char*>(it->data)));
      g_free(it->data);
    }
    g_slist_free(files);
  }
  gtk_native_dialog_destroy(dialog);
  // Drops the reference gtk_file_chooser_native_new returned.
  g_object_unref(dialog);
  pending->done(std::move(paths));
}

// done is moved out only when a queued answer exists, so on false the caller can still hand it to
// a real dialog.
bool answered_by_seam(const TestSeams& seams, DialogDone& done) {
  auto queued = pop_dialog_answer(seams);
  if (!queued) return false;
  // Answer after the current request returns, like a real dialog.
  auto* call = new std::pair<DialogDone, std::optional<std::vector<std::string>>>(std::move(done), *queued);
  // The pair is freed after the callback runs.
  g_idle_add_once([](gpointer p) {
    std::unique_ptr<std::pair<DialogDone, std::optional<std::vector<std::string>>>> c(
        static_cast<std::pair<DialogDone, std::optional<std::vector<std::string>>>*>(p));
    c->first(std::move(c->second));
  }, call);
  return true;
}

}  // namespace

void show_open_dialog(GtkWindow* parent, const TestSeams& seams, bool multiple, const Json& filters, DialogDone done) {
  if (answered_by_seam(seams, done)) return;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  add_filters(GTK_FILE_CHOOSER(dialog), filters);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Pending{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_save_dialog(GtkWindow* parent, const TestSeams& seams, const std::string& default_path,
                      const Json& filters, DialogDone done) {
  if (answered_by_seam(seams, done)) return;
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  add_filters(GTK_FILE_CHOOSER(dialog), filters);
  // The base name becomes the suggested name; the folder is set only for an absolute path.
  // "/home/a/report.pdf" opens in /home/a with "report.pdf"; a bare "report.pdf" only fills in the
  // name.
  if (!default_path.empty()) {
    GCharPtr base(g_path_get_basename(default_path.c_str()));
    if (g_path_is_absolute(default_path.c_str())) {
      GCharPtr dir(g_path_get_dirname(default_path.c_str()));
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), dir.get());
    }
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), base.get());
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Pending{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace ozm::shell
