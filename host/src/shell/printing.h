// window.print(): the GTK print dialog, or with the test seam a PDF file written at once.
#pragma once

#include <webkit2/webkit2.h>

#include "test_seams.h"

namespace ozm::shell {

void install_printing(WebKitWebView* view, const TestSeams& seams);

}  // namespace ozm::shell
