// Code that only some runs need (the windows, the drawing of page images) is kept in a module
// beside the program and loaded on first use, so that a batch run does not load the X, Motif
// and cairo libraries. The module takes the program's own copies of everything else: it is
// linked without them and they are exported from the executable.
#pragma once

#include <string>

namespace krv {

class LoadableModule {
 public:
  // fileName is looked up in moduleDirectory() only.
  explicit LoadableModule(std::string fileName);
  LoadableModule(const LoadableModule&) = delete;
  LoadableModule& operator=(const LoadableModule&) = delete;

  // Loads the module the first time; later calls give the first outcome. False with a message
  // naming the file and the loader's reason.
  [[nodiscard]] bool load(std::string* err);
  // An entry point of the loaded module, null with the reason.
  void* entry(const char* name, std::string* err);

  // The full name of the module's file.
  std::string path() const;

 private:
  std::string fileName_;
  void* handle_ = nullptr;
  bool tried_ = false;
  std::string error_;
};

// Where the modules are: fixed relative to the executable's real location when the program was
// configured (the same for the build tree and an installation), never the current directory or
// a search path a user could point elsewhere.
std::string moduleDirectory();

}  // namespace krv
