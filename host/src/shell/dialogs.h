// The open and save dialogs (GtkFileChooserNative), answered from the test queue when the
// harness provides one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "bridge_protocol.h"
#include "test_seams.h"

namespace ozm::shell {

// Paths chosen, or none when cancelled.
using DialogDone = std::function<void(std::optional<std::vector<std::string>>)>;

void show_open_dialog(GtkWindow* parent, const TestSeams& seams, bool multiple, const Json& filters, DialogDone done);
void show_save_dialog(GtkWindow* parent, const TestSeams& seams, const std::string& default_path,
                      const Json& filters, DialogDone done);

}  // namespace ozm::shell
