#pragma once

#include <dlfcn.h>

#include <string>

namespace tarnwick::common {

// A library opened with lazy binding, closed when it goes out of scope.
class DynamicLibrary {
 public:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary() { Close(); }

  void Close() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }

  // The symbol, or the loader's error text: a pending text means failure
  // whatever dlsym returned.
  template <typename Function>
  Function* Symbol(const char* name, std::string& error) const {
    dlerror();
    void* address = dlsym(handle_, name);
    if (const char* text = dlerror()) {
      error = text;
      return nullptr;
    }
    error.clear();
    return reinterpret_cast<Function*>(address);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  }

 private:
  void* handle_;
};

}  // namespace tarnwick::common
