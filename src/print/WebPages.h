// The files of the HTML export. HTMLPage is the text of a page file (title, meta entries,
// heading, body, navigation); WebDocument is a text document's page, WebPage a drawn page
// with its image and expanded texts. FileElement writes a file in three steps (beginning,
// links, end) and reports each failing step; PageElement writes a page file with its
// navigation, TOCElement the table of contents.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace krv {

// text with &, <, > and " as character references.
std::string htmlEscape(std::string_view text);
// "<a href="target">text</a>" (text escaped).
std::string htmlLink(const std::string& target, std::string_view text);

class HTMLPage {
 public:
  virtual ~HTMLPage() = default;
  // An empty title is shown as "No title".
  void setTitle(std::string title) { title_ = std::move(title); }
  std::string title() const;
  void addMeta(std::string name, std::string content) {
    meta_.emplace_back(std::move(name), std::move(content));
  }
  // The file up to and including the body.
  std::string head() const;
  // The page's body between the heading and the navigation.
  virtual std::string body() const = 0;
  // The rest of the file after the navigation links.
  static std::string tail();

 private:
  std::string title_;
  std::vector<std::pair<std::string, std::string>> meta_;
};

class WebDocument final : public HTMLPage {
 public:
  explicit WebDocument(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::string body() const override;

 private:
  std::vector<std::string> lines_;
};

class WebPage final : public HTMLPage {
 public:
  WebPage(std::string image, std::string pageName)
      : image_(std::move(image)), pageName_(std::move(pageName)) {}
  void addExpandedText(std::string text) { expanded_.push_back(std::move(text)); }
  // Texts shown in a table, each in a cell of its own, instead of as paragraphs.
  void setTableTexts(bool table) { table_ = table; }
  std::string body() const override;

 private:
  std::string image_, pageName_;
  std::vector<std::string> expanded_;
  bool table_ = false;
};

// The navigation of a page: every link is a target file and its text; empty targets are left
// out.
struct PageLinks {
  std::string top;                         // the table of contents
  std::pair<std::string, std::string> up;  // parent's file and name
  std::pair<std::string, std::string> previous, next;
  std::vector<std::pair<std::string, std::string>> pages;  // the item's pages
  std::vector<std::pair<std::string, std::string>> down;   // the children
};

class FileElement {
 public:
  virtual ~FileElement() = default;
  // Writes the file; false when a step failed, with the "FileMaster:" text and the path in
  // *err.
  bool write(const std::string& path, std::string* err) const;

 protected:
  // The standard beginning: title, and ", page N" when number is above 0.
  static std::string beginning(const std::string& title, int number);
  virtual std::string beginningText() const = 0;
  virtual std::string linksText() const = 0;
  virtual std::string endText() const;
};

class PageElement final : public FileElement {
 public:
  PageElement(const HTMLPage& page, PageLinks links) : page_(page), links_(std::move(links)) {}
  // The navigation block.
  static std::string navigation(const PageLinks& links);

 protected:
  std::string beginningText() const override;
  std::string linksText() const override;
  std::string endText() const override;

 private:
  const HTMLPage& page_;
  PageLinks links_;
};

class TOCElement final : public FileElement {
 public:
  struct Entry {
    std::string file, name;
    int level = 0;
  };
  TOCElement(std::string title, std::vector<Entry> entries)
      : title_(std::move(title)), entries_(std::move(entries)) {}

 protected:
  std::string beginningText() const override { return beginning(title_, 0); }
  std::string linksText() const override;

 private:
  std::string title_;
  std::vector<Entry> entries_;
};

}  // namespace krv
