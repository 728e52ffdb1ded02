// FrameMaker interchange output (MIF 4.00): MIFDrawable writes every printed page as an
// anchored frame of one document, a text document as paragraphs of its text flow;
// MIFDirDrawable writes one such document per printed item into a directory;
// MIFFrameMakerDrawable writes the document to its file and hands it to the FrameMaker
// import program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "print/ExportSupport.h"
#include "print/PrintDrawable.h"

namespace krv {

class MIFDrawable : public PrintDrawable {
 public:
  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string* err) override;
  void beginPage(const PageLabel& label) override;
  void pageFrame(bool frame) override;
  void endPage() override;
  void beginArea(int x, int y) override { origin_.push(x, y); }
  void endArea() override { origin_.pop(); }
  void line(int x1, int y1, int x2, int y2) override;
  void arc(int cx, int cy, int rx, int ry, int startAngle, int endAngle, FillMode mode,
           Rgb brush) override;
  void rectangle(const PrintRect& r, FillMode mode, Rgb brush) override;
  void polygon(std::span<const PrintPoint> points, FillMode mode, Rgb brush) override;
  void text(int x, int y, std::string_view text, const PrintRect& box) override;
  void setPen(const Pen& pen) override { pen_ = pen; }
  void setFont(const FontSpec& font) override { font_ = font; }
  void shadedBox(const PrintRect& r, Shade shade) override;
  void pageReference(std::string_view text, ReferenceDirection direction, int x, int y) override;
  bool includeEPS(const std::string& path, int x, int y, std::string* err) override;
  bool textLines(std::span<const std::string> lines) override;
  void expandedText(std::string_view text) override { expanded_.emplace_back(text); }
  bool showsExpandedTexts() const override { return true; }
  const std::string& output() const override { return out_; }

  int framesWritten() const { return frames_; }

  // Tenths of a millimetre as millimetres with one decimal: 1234 is "123.4".
  static std::string millimetres(int tenths);
  // text as the inside of a MIF string: ` ' > and \ escaped, other bytes outside printable
  // ASCII as hexadecimal codes.
  static std::string escape(std::string_view text);
  // The nearest of the eight named colours.
  static std::string colourName(Rgb colour);
  // The "<PenWidth ...>" and dash pattern statements of a pen.
  static std::string penStatements(const Pen& pen);
  // The "<Font ...>" statement of a font.
  static std::string fontStatement(const FontSpec& font);

 protected:
  std::string out_;

 private:
  std::string point(int x, int y) const;
  std::string fill(FillMode mode, Rgb brush) const;
  void closedShape(const std::string& head, FillMode mode, Rgb brush);
  bool fail(std::string* err) const;

  ExportTempFile flow_;  // the text flow's paragraphs, in page order
  std::string createFailure_;
  DrawOrigin origin_;
  Pen pen_;
  int frameId_ = 1, groupId_ = 1, frames_ = 0;
  int width_ = 0, height_ = 0;  // of the printable area
  std::string page_;            // the objects of the page being drawn
  std::optional<std::vector<std::string>> pageText_;
  std::vector<std::string> expanded_;
};

class MIFDirDrawable final : public MIFDrawable {
 public:
  // directory receives "<item>.mif" for every item.
  explicit MIFDirDrawable(std::string directory) : directory_(std::move(directory)) {}
  bool beginDocument(const DocumentInfo& info, std::string* err) override;
  bool endDocument(std::string* err) override;
  bool beginItem(std::string_view name, std::string* err) override;
  bool endItem(std::string* err) override;
  bool writesOwnFiles() const override { return true; }

 private:
  std::string directory_;
  DocumentInfo info_;
  std::vector<std::string> used_;
  std::string itemFile_;
  bool itemOpen_ = false;
};

class MIFFrameMakerDrawable final : public MIFDrawable {
 public:
  // file receives the MIF document; command is the FrameMaker command the import program runs.
  MIFFrameMakerDrawable(std::string file, std::string command)
      : file_(std::move(file)), command_(std::move(command)) {}
  // Takes the FrameMaker command of the job.
  void configure(const PrintOptions& job) override;
  bool endDocument(std::string* err) override;
  bool writesOwnFiles() const override { return true; }

  // The import program: "krvfmimp" in $quorvanixbin, else in $quorvanix/bin; empty when it is
  // not there or cannot be run.
  static std::string converterProgram();

 private:
  std::string file_, command_;
};

}  // namespace krv
