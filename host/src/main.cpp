// OZM Reader: builds the application context, then hands over to the window shell.
#include <exception>
#include <iostream>

#include "app_context.h"
#include "identity.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  ozm::AppContext context;
  try {
    context = ozm::build_app_context_on_startup_thread();
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  try {
    return ozm::shell::run(context, argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "error while running " << ozm::kProductName << ": " << e.what() << "\n";
    return 1;
  }
}
