#include "app/LoadableModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#ifndef KRV_MODULE_RELDIR
#define KRV_MODULE_RELDIR "."
#endif

namespace krv {

std::string moduleDirectory() {
  std::error_code ec;
  // The real path, so that a symbolic link to the program in another directory still finds
  // the modules of its own installation.
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) return {};
  std::filesystem::path dir = exe.parent_path() / KRV_MODULE_RELDIR;
  return dir.lexically_normal().string();
}

LoadableModule::LoadableModule(std::string fileName) : fileName_(std::move(fileName)) {}

std::string LoadableModule::path() const {
  std::string dir = moduleDirectory();
  if (dir.empty()) return fileName_;
  if (dir.back() != '/') dir += '/';
  return dir + fileName_;
}

bool LoadableModule::load(std::string* err) {
  if (!tried_) {
    tried_ = true;
    std::string file = path();
    if (file.find('/') == std::string::npos) {
      // A bare name would make the loader search the library path.
      error_ = "Cannot load " + fileName_ + ": the program's own directory is unknown";
    } else {
      // RTLD_NOW: a module that does not fit this program fails here with the symbol it lacks,
      // not at some later call.
      handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle_) {
        const char* why = ::dlerror();
        std::string reason = why ? why : "unknown reason";
        // The loader's text mostly starts with the file already.
        error_ = "Cannot load " + (reason.starts_with(file) ? reason : file + ": " + reason);
      }
    }
  }
  if (!handle_ && err) *err = error_;
  return handle_ != nullptr;
}

void* LoadableModule::entry(const char* name, std::string* err) {
  if (!load(err)) return nullptr;
  ::dlerror();
  void* p = ::dlsym(handle_, name);
  if (!p && err) {
    const char* why = ::dlerror();
    *err = path() + ": no entry " + name + (why ? std::string(": ") + why : std::string());
  }
  return p;
}

}  // namespace krv
