// HTML export of a system of 1,000 pages (100 diagrams of 10 pages, each page a few dozen
// symbols with their texts) through the print driver, against a floor measured in the same
// run: drawing the same pages into images and encoding them as PNG files, with no driver, no
// page files and no navigation. Reports the share of the export's time spent encoding and
// writing the PNG files (png_share_percent).
// Target: the export costs at most twice the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "RatioReporter.h"
#include "print/PrintDriver.h"
#include "print/WebDrawable.h"
#include "print/cairo/CairoImageDrawable.h"

namespace {

constexpr int kItems = 100, kPagesPerItem = 10;

class DiagramPages final : public krv::PrintServer {
 public:
  explicit DiagramPages(int n) : name_("Block" + std::to_string(n)) { setTreeDepth(n % 3); }
  std::string itemName() const override { return name_; }
  bool paginate(const krv::PrintArea&, std::string*) override { return true; }
  int pageCount() const override { return kPagesPerItem; }
  void printPage(krv::PrintDrawable& out, int index, const krv::PrintArea& area) override {
    draw(out, index, area);
  }
  static void draw(krv::PrintDrawable& out, int index, const krv::PrintArea& area) {
    out.setPen(krv::Pen{3, krv::kBlack, 0});
    out.rectangle(krv::PrintRect{0, 0, area.width, area.height}, krv::FillMode::kOutline,
                  krv::kWhite);
    out.setFont(krv::FontSpec{"Helvetica", 35});
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 4; ++col) {
        int x = 100 + col * 450, y = 200 + row * 320;
        krv::PrintRect box{x, y, 300, 150};
        out.rectangle(box, krv::FillMode::kFillAndOutline, krv::Rgb{1, 1, 0.85});
        out.text(x + 20, y + 60, "state" + std::to_string(index * 32 + row * 4 + col), box);
        out.line(x + 150, y + 150, x + 150, y + 320);
      }
  }

 private:
  std::string name_;
};

krv::PrintOptions job(const std::string& dir) {
  krv::PrintOptions o;
  o.PaperFormat = "A4";
  o.MarginUpper = o.MarginLower = o.MarginLeft = o.MarginRight = 10;
  o.ScalePercent = 100;
  o.PrintFromTo = false;
  o.PrintToFile = true;
  o.DestinationFormat = krv::kFormatHTML;
  o.OutputFile = dir;
  o.HeaderFileOn = o.FooterFileOn = false;
  o.TableOfContents = false;
  return o;
}

class Quiet final : public krv::PrintReporter {
 public:
  void status(const std::string&) override {}
  void progress(const std::string&) override {}
};

std::string scratch(const char* name) {
  std::string dir = (std::filesystem::temp_directory_path() / name).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void BM_DrawAndEncodeFloor(benchmark::State& state) {
  std::string dir = scratch("krv-export-floor");
  krv::PrintArea area;
  krv::PaperSetup paper;
  area.width = paper.printableWidth();
  area.height = paper.printableHeight();
  for (auto _ : state) {
    krv::CairoImageDrawable image;
    std::string err;
    (void)image.beginDocument(krv::DocumentInfo{"floor", paper}, &err);
    for (int p = 0; p < kItems * kPagesPerItem; ++p) {
      image.beginPage(krv::PageLabel{p + 1, false});
      image.pageFrame(false);
      DiagramPages::draw(image, p % kPagesPerItem, area);
      (void)image.writePng(dir + "/p" + std::to_string(p) + ".png", &err);
    }
  }
  std::filesystem::remove_all(dir);
}

void BM_ExportHTML(benchmark::State& state) {
  std::string dir = scratch("krv-export-html");
  for (auto _ : state) {
    krv::PrintItems items;
    for (int i = 0; i < kItems; ++i) items.push_back(std::make_unique<DiagramPages>(i));
    krv::PrintDriver driver(job(dir));
    Quiet quiet;
    std::string err;
    if (!driver.run(items, quiet, &err)) state.SkipWithError(err.c_str());
  }
  // The encoding time is measured inside the drawable; a second run gives it on its own.
  {
    krv::WebDrawable web(dir);
    krv::PrintArea area;
    krv::PaperSetup paper;
    area.width = paper.printableWidth();
    area.height = paper.printableHeight();
    std::string err;
    auto start = std::chrono::steady_clock::now();
    (void)web.beginDocument(krv::DocumentInfo{"share", paper}, &err);
    for (int i = 0; i < kItems; ++i) {
      web.describeItem(krv::PrintItemInfo{"Block" + std::to_string(i), 0, false, {}});
      (void)web.beginItem("Block", &err);
      for (int p = 0; p < kPagesPerItem; ++p) {
        web.beginPage(krv::PageLabel{p + 1, false});
        web.pageFrame(false);
        DiagramPages::draw(web, p, area);
        web.endPage();
      }
      (void)web.endItem(&err);
    }
    (void)web.endDocument(&err);
    double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double encoding = web.encodingSeconds();
    state.counters["png_share_percent"] = all > 0 ? 100.0 * encoding / all : 0;
  }
  state.counters["pages"] = kItems * kPagesPerItem;
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_DrawAndEncodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHTML)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The cairo drawing is linked in here; trellisor loads it with its window module.
  krv::installCairoImages();
  return krv::bench::runWithRatios(argc, argv, {{"BM_ExportHTML", "BM_DrawAndEncodeFloor", 2.0}});
}
