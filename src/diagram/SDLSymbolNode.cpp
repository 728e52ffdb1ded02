/*
 * Builds a symbol tree: added children get their parent link set, text is kept only from the first
 * offer, and drawing attributes are copied.
 */
#include "diagram/SDLSymbolNode.h"

namespace krv {

SDLSymbolNode* SDLSymbolNode::addChild(std::unique_ptr<SDLSymbolNode> child) {
  // Set before the move, since child is empty afterwards.
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

void SDLSymbolNode::offerText(std::string text) {
  if (hasText_) return;
  text_ = std::move(text);
  hasText_ = true;
}

void SDLSymbolNode::keepDrawingAttribute(int tag, std::span<const std::uint8_t> value) {
  drawing_.push_back({tag, {value.begin(), value.end()}});
}

}  // namespace krv
