/*
 * Gathers the product identity, window settings, content security policy, embedded assets and the
 * names of the callable commands into one AppContext. It refuses an asset table without
 * /index.html. The build can also run on a dedicated pthread with a larger stack; a StartupJob
 * carries the context or the exception back, and the caller blocks on join until it is done.
 */
#include "app_context.h"

#include <pthread.h>

#include <exception>
#include <stdexcept>

#include "identity.h"

namespace ozm {

std::string content_security_policy() {
  // The bridge answers on the page's own origin, so 'self' covers it; no other local
  // endpoint is allowed to be reached.
  return "default-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval' blob:; "
         "worker-src 'self' blob:; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; "
         "font-src 'self' data: blob:; "
         "connect-src 'self' blob: data: https:; "
         "object-src 'none'; "
         "base-uri 'self'; "
         "frame-src 'none'; "
         "form-action 'none'";
}

AppContext build_app_context() {
  AppContext ctx;
  ctx.product_name = kProductName;
  ctx.version = kVersion;
  ctx.identifier = kIdentifier;
  ctx.window.title = kProductName;
  ctx.content_security_policy = content_security_policy();
  ctx.assets = embedded_assets();
  // Checked here so that a build without its entry document fails at start, before the web view
  // asks for "/".
  if (!find_asset(ctx.assets, "/index.html")) {
    throw std::runtime_error("the embedded UI document has no /index.html");
  }
  // The names are copied in command_table order, so the permitted list names exactly the commands
  // check_request knows.
  for (const CommandDef& c : command_table()) ctx.permitted_commands.emplace_back(c.name);
  return ctx;
}

namespace {

struct StartupJob {
  AppContext result;
  std::exception_ptr error;
};

void* run_startup_job(void* arg) {
  auto* job = static_cast<StartupJob*>(arg);
  try {
    job->result = build_app_context();
  } catch (...) {
    // An exception cannot leave a pthread start routine, so it is stored here and rethrown by the
    // joining caller.
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

AppContext build_app_context_on_startup_thread() {
  StartupJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread;
  // 8u << 20 is 8,388,608 bytes. If setting the size fails, the && skips pthread_create, and the
  // attribute is destroyed on either path.
  const bool created = pthread_attr_setstacksize(&attr, 8u << 20) == 0 &&
                       pthread_create(&thread, &attr, run_startup_job, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) throw std::runtime_error("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
  return std::move(job.result);
}

}  // namespace ozm
