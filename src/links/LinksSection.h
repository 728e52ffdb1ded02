// The [LINKS] section of the system file:
//   Endpoints="0 4 7"     positions (from 0, in tree order) of the documents carrying endpoints
//   File=links.sli        the link file, relative to the system file's directory when possible
#pragma once

#include <vector>

#include "links/LinkFile.h"
#include "links/LinkModel.h"
#include "model/KRVSystem.h"

namespace krv {

// The documents of system in the order that numbers them: every file node of the forest in
// preorder, roots in order (generated heading rows are not documents).
std::vector<OFileNode*> documentsInOrder(const KRVSystem& system);

// How the link file of system stores endpoint files: relative to the system's path base unless
// AbsolutePath is on.
EndpointPaths endpointPaths(const KRVSystem& system);

class LinksSection final : public SectionHandler {
 public:
  LinksSection(KRVSystem& system, LinkModel& model) : system_(system), model_(model) {}

  void readLine(std::string_view key, std::string_view value, KWOutputStream& warnings) override;
  void write(std::string& out) const override;
  // Only a system with a link file has the section.
  bool present() const override { return !model_.path().empty(); }

  // Marks the documents that "Endpoints=" listed; run once the whole system file is read.
  void markEndpointDocuments();

 private:
  KRVSystem& system_;
  LinkModel& model_;
  std::vector<size_t> pending_;
};

// Registers a LinksSection for model with system and returns it.
std::shared_ptr<LinksSection> installLinksSection(KRVSystem& system, LinkModel& model);

}  // namespace krv
