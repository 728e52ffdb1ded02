// Page images of the HTML export: a WebImageDrawable draws one page into an image in memory at
// screen resolution and writes it as a PNG file. The drawing needs cairo and its font stack,
// which trellisor loads only when an export draws pictures: the drawing comes from a factory
// that the code holding it installs (the window module, or a test binary linking it).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "print/PrintDrawable.h"

namespace krv {

class WebImageDrawable : public PrintDrawable {
 public:
  // Pixels per tenth of a millimetre: 96 dots per inch.
  static constexpr double kScale = 96.0 / 254.0;

  // A white image of the printable area's size begins with every page.
  void endPage() override {}
  const std::string& output() const override { return none_; }

  virtual int width() const = 0;
  virtual int height() const = 0;
  // Writes the page drawn last as a PNG file; false with the reason.
  [[nodiscard]] virtual bool writePng(const std::string& path, std::string* err) const = 0;

  // A drawing of page images, or null with *err when this process cannot draw them.
  static std::unique_ptr<WebImageDrawable> make(std::string* err);

 private:
  std::string none_;
};

using WebImageFactory = std::function<std::unique_ptr<WebImageDrawable>()>;
// Installed by the code that draws the images.
void setWebImageFactory(WebImageFactory factory);
// Asked once, when an image is wanted and no factory is installed: loads the code that draws
// them, which installs its factory. False with the reason when it cannot be loaded.
using WebImageLoader = std::function<bool(std::string* err)>;
void setWebImageLoader(WebImageLoader loader);

// One PNG file of a page: RGB, 8 bits a channel.
class WebImage {
 public:
  // rows are width pixels of 32 bits (0x00RRGGBB) each, stride bytes apart.
  static bool write(const std::string& path, const unsigned char* pixels, int width, int height,
                    int stride, std::string* err);
};

}  // namespace krv
