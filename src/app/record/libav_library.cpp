/*
 * Loads the three FFmpeg libraries with dlopen and resolves each function named in
 * SPINDREL_LIBAV_FUNCTIONS into one Libav table. The first call to LoadLibav does the work inside
 * a function-local static. Every later call gets the same table, or the same error, without trying
 * again.
 */
#include "app/record/libav_library.h"

#include <dlfcn.h>

namespace spindrel::app {
namespace {

#define SPINDREL_STRING(x) #x
// Builds a soname such as "libavformat.so.N", with N the major version the headers define. Here
// the argument is not an operand of #, so it is expanded before SPINDREL_STRING quotes it.
#define SPINDREL_SONAME(lib, major) "lib" lib ".so." SPINDREL_STRING(major)

struct Loaded {
  Libav functions;
  std::string error;
  bool ok = false;
};

Loaded Load() {
  Loaded out;
  // libavformat brings the other two as its own dependencies; the names are
  // looked up in each.
  const char* const names[] = {SPINDREL_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
                               SPINDREL_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
                               SPINDREL_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR)};
  void* handles[3] = {};
  for (int i = 0; i < 3; ++i) {
    // RTLD_NOW makes unresolved dependencies fail here rather than at a later call. RTLD_LOCAL
    // keeps the symbols out of the global scope, which is why they are looked up per handle.
    handles[i] = ::dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
    if (handles[i] == nullptr) {
      out.error = std::string("videos need FFmpeg's libraries (Debian packages libavformat") +
                  SPINDREL_STRING(LIBAVFORMAT_VERSION_MAJOR) + ", libavcodec" +
                  SPINDREL_STRING(LIBAVCODEC_VERSION_MAJOR) + ", libavutil" + SPINDREL_STRING(LIBAVUTIL_VERSION_MAJOR) +
                  "): " + ::dlerror();
      return out;
    }
  }
  // Tries avformat, then avcodec, then avutil, and takes the first handle that has the name.
  const auto find = [&](const char* name) -> void* {
    for (void* h : handles) {
      if (void* f = ::dlsym(h, name)) return f;
    }
    return nullptr;
  };
// Casts to the exact pointer type of the function declared in the headers. The first missing name
// stops the load and is named in the error.
#define SPINDREL_LIBAV_RESOLVE(name)                                                        \
  out.functions.name = reinterpret_cast<decltype(&::name)>(find(#name));                    \
  if (out.functions.name == nullptr) {                                                      \
    out.error = std::string("FFmpeg's libraries have no ") + #name + " (another version?)"; \
    return out;                                                                             \
  }
  SPINDREL_LIBAV_FUNCTIONS(SPINDREL_LIBAV_RESOLVE)
#undef SPINDREL_LIBAV_RESOLVE
  out.ok = true;
  return out;
}

}  // namespace

const Libav* LoadLibav(std::string& error) {
  // The static is initialized once, and a failure is kept too. This means a missing library is
  // reported the same way on every call.
  static const Loaded loaded = Load();  // the handles stay open for the process
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace spindrel::app
