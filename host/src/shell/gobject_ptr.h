// Ownership of GLib and GObject values without manual unref calls.
#pragma once

#include <glib-object.h>

#include <memory>

namespace ozm::shell {

// Accepts null; used for references the holder owns.
struct GObjectUnref {
  void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// g_free ignores null.
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
  void operator()(GError* e) const { if (e) g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Frees every string and then the array itself.
struct GStrvFree {
  void operator()(char** v) const { g_strfreev(v); }
};
using GStrvPtr = std::unique_ptr<char*, GStrvFree>;

}  // namespace ozm::shell
