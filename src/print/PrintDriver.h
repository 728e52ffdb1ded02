// The print run: checks the job, numbers the pages, draws every item page by page between its
// header and footer into the drawable of the job's format, and sends the result on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options/PrintOptions.h"
#include "print/HFInfo.h"
#include "print/PrintDrawableFactory.h"
#include "print/PrintReporter.h"
#include "print/PrintServer.h"

namespace krv {

using PrintItems = std::vector<std::unique_ptr<PrintServer>>;

// The paper a job prints on, from its format, size, margins and orientation.
PaperSetup paperFor(const PrintOptions& options);

class PrintDriver {
 public:
  explicit PrintDriver(const PrintOptions& options,
                       const PrintDrawableFactory& factory = PrintDrawableFactory::instance());
  virtual ~PrintDriver() = default;

  // The checks that come before any output, in their order: selection, destination, page
  // numbers, margins and scale, header and footer files. False with the first failing
  // check's message.
  [[nodiscard]] bool check(std::size_t itemCount, std::string* err);
  // Checks, then prints items to the destination. False with the message that stopped it.
  [[nodiscard]] bool run(PrintItems& items, PrintReporter& reporter, std::string* err);

  const PrintOptions& options() const { return options_; }
  int totalPages() const { return totalPages_; }
  // What the drawable wrote (formats that write to memory); empty before a run.
  const std::string& output() const;

 protected:
  // The texts the run reports; a subclass may name the items its own way.
  virtual std::string progressText(const PrintServer& item, const PageLabel& page) const;

 private:
  bool checkDestination(std::string* err);
  bool checkNumbers(std::string* err) const;
  bool checkPaper(std::string* err) const;
  bool readHeaderFooter(bool header, std::string* err);
  bool paginate(PrintItems& items, std::string* err);
  bool printItems(PrintItems& items, PrintReporter& reporter, std::string* err);
  // The items the contents list, with the number of their first page.
  std::vector<std::pair<const PrintServer*, int>> contentsEntries(const PrintItems& items) const;
  void printContents(const PrintItems& items);
  void printPage(PrintServer* item, int index, const PageLabel& label, bool firstPage,
                 int pageCount);
  void drawMarkers(const PageLabel& label, int index, int pageCount);
  bool inRange(int number) const;
  bool deliver(std::string* err);
  HFFields fieldsFor(const PrintServer* item, int index, const PageLabel& label) const;

  PrintOptions options_;
  const PrintDrawableFactory& factory_;
  std::unique_ptr<PrintDrawable> drawable_;
  HFInfo header_, footer_;
  bool hasHeader_ = false, hasFooter_ = false;
  PrintArea area_;
  int headerSpace_ = 0, footerSpace_ = 0;
  int firstNumber_ = 1;
  int totalPages_ = 0;
  int contentsPages_ = 0;
  std::string date_;
};

}  // namespace krv
