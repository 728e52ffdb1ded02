#include "app/GraphicsApplication.h"

#include <string_view>
#include <vector>

namespace krv {

bool GraphicsApplication::initialize(int argc, char** argv) {
  if (argc > kMaxArguments)
    fatalError("Too many command line options. Please use less than 48 options.");
  std::vector<char*> kept;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "-nographics") {
      noGraphics_ = true;
      continue;
    }
    kept.push_back(argv[i]);
  }
  if (!noGraphics_ && !backend_ && loadGraphics_ && !loadGraphics_(*this, &graphicsLoadError_)) {
    if (graphicsLoadError_.empty()) graphicsLoadError_ = "the window code could not be loaded";
    appLog().print(graphicsLoadError_ + "\n");
  }
  if (!noGraphics_ && backend_) {
    int n = static_cast<int>(kept.size());
    kept.push_back(nullptr);
    std::string err;
    // The toolkit takes its own options (-display, -geometry, -xrm ...) off the line.
    if (backend_->open(&n, kept.data(), &err)) {
      setLoop(backend_->makeLoop());
      graphics_ = true;
    } else {
      appLog().print(err);
    }
    kept.resize(static_cast<size_t>(n));
  }
  args_.assign(kept.begin(), kept.end());
  // Only a display that was asked for and could not be had is worth a word.
  if (!graphics_ && !noGraphics_) appLog().print("Failed to initialize graphics\n");
  if (connectFlag()) {
    std::string err;
    // Asked to work with the other tools, a tool that cannot reach them stops here.
    if (!connectToBroker(&err) && !err.empty()) fatalError(err);
    if (viroDezaduId() > 0 && !viroDezaduConnected())
      fatalError("can't add virodezadu input for select");
  }
  return true;
}

void GraphicsApplication::afterLoop() {
  if (graphics_ && backend_) backend_->close();
  graphics_ = false;
}

void GraphicsApplication::AppHandleHelp() {
  writeAppLog("GraphicsApplication::AppHandleHelp: Unhandled help\n");
}

}  // namespace krv
