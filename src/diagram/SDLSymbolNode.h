// One symbol of an SDL page as the page reader finds it: kind, identifier, text and flags, the
// drawing attributes kept as read, and the symbols inside it in order.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace krv {

class SDLSymbolNode {
 public:
  SDLSymbolNode(int kind, std::int32_t identifier, bool graphical)
      : kind_(kind), identifier_(identifier), graphical_(graphical) {}
  virtual ~SDLSymbolNode() = default;
  SDLSymbolNode(const SDLSymbolNode&) = delete;
  SDLSymbolNode& operator=(const SDLSymbolNode&) = delete;

  // Appends child as the last child and returns it.
  virtual SDLSymbolNode* addChild(std::unique_ptr<SDLSymbolNode> child);

  int kind() const { return kind_; }
  std::int32_t identifier() const { return identifier_; }
  const std::string& text() const { return text_; }
  bool hasText() const { return hasText_; }
  bool referenceOnly() const { return referenceOnly_; }
  bool graphical() const { return graphical_; }
  SDLSymbolNode* parent() const { return parent_; }
  const std::vector<std::unique_ptr<SDLSymbolNode>>& children() const { return children_; }

  // Takes the first text offered; later ones are ignored.
  void offerText(std::string text);
  void setReferenceOnly(bool on) { referenceOnly_ = on; }

  struct DrawingAttribute {
    int tag = 0;
    std::vector<std::uint8_t> value;
  };
  // Keeps a drawing attribute (position, size, colours, points ...) as it was read.
  void keepDrawingAttribute(int tag, std::span<const std::uint8_t> value);
  const std::vector<DrawingAttribute>& drawingAttributes() const { return drawing_; }

  // Calls visit for every node below this one, depth first, parents before children.
  template <typename Visit>
  void visitDescendants(Visit&& visit) const {
    for (const auto& child : children_) {
      visit(*child);
      child->visitDescendants(visit);
    }
  }

 private:
  int kind_;
  std::int32_t identifier_;
  bool graphical_;
  bool hasText_ = false;
  bool referenceOnly_ = false;
  std::string text_;
  SDLSymbolNode* parent_ = nullptr;
  std::vector<std::unique_ptr<SDLSymbolNode>> children_;
  std::vector<DrawingAttribute> drawing_;
};

}  // namespace krv
