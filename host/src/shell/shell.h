// The window shell: the one entry point from plain C++ into GTK and WebKitGTK.
#pragma once

#include "app_context.h"

namespace ozm::shell {

// Runs the single-instance check, the window `main` and its event loop; answers the exit status.
int run(const AppContext& context, int argc, char** argv);

}  // namespace ozm::shell
