// window.print(): the GTK print dialog, or with the test seam a PDF file written at once.
#pragma once

#include <webkit2/webkit2.h>

#include "test_seams.h"

namespace ozm::shell {

void install_printing(WebKitWebView* view, const TestSeams& seams);

// A page driven by WebDriver gets no print signal from window.print(); with the seam on,
// the page's print() is routed here instead and prints the view to the file.
bool print_seam_active(const TestSeams& seams);
void print_view_to_file(WebKitWebView* view, const TestSeams& seams);
extern const char kPrintSeamScript[];

}  // namespace ozm::shell
