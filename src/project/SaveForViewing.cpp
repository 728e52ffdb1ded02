// Save for Viewing: the system file and copies of its documents in one directory, read-only,
// so that the copy can be handed out and opened without touching the originals.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

#include "app/AtomicFile.h"
#include "app/StringCatalog.h"
#include "model/SystemFileWriter.h"
#include "model/SystemPaths.h"
#include "project/CurrentSystem.h"
#include "project/QuestionDriver.h"

namespace krv {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kReadOnly = S_IRUSR | S_IRGRP | S_IROTH;

// A name in directory that no earlier copy took: "a.ssy", then "a_2.ssy", "a_3.ssy" ...
std::string freeName(const std::string& file, std::set<std::string>& taken) {
  fs::path p(file);
  std::string stem = p.stem().string(), ext = p.extension().string();
  std::string name = p.filename().string();
  for (int n = 2; !taken.insert(name).second; ++n) name = stem + "_" + std::to_string(n) + ext;
  return name;
}

bool copyReadOnly(const std::string& from, const std::string& to, std::string* err) {
  std::string contents;
  if (!readWholeFile(from, &contents, err)) return false;
  if (!writeFileAtomically(to, contents, err)) return false;
  if (::chmod(to.c_str(), kReadOnly) != 0) {
    *err = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  return true;
}

// Points every document at its copy while the system file text is made, and back afterwards.
class Redirect {
 public:
  void point(OFileNode& node, std::string to) {
    saved_.emplace(&node, node.fileName());
    node.setFileName(std::move(to));
  }
  void point(GroupRecord& group, std::string to) {
    savedGroups_.emplace(&group, group.path);
    group.path = std::move(to);
  }
  ~Redirect() {
    for (auto& [node, name] : saved_) node->setFileName(name);
    for (auto& [group, path] : savedGroups_) group->path = path;
  }

 private:
  std::map<OFileNode*, std::string> saved_;
  std::map<GroupRecord*, std::string> savedGroups_;
};

}  // namespace

SaveResult CurrentSystem::saveForViewing(const std::string& directory, UserInterface& ui,
                                         std::string* err) {
  if (askUser(ui, QuestionId::kSaveForViewing) != Answer::kYes) return SaveResult::kCancelled;
  std::error_code ec;
  const std::string target = fs::absolute(directory, ec).lexically_normal().string();
  fs::create_directories(target, ec);
  if (!fs::is_directory(target, ec)) {
    *err = std::string(texts::kCouldNotCreateDirectory);
    return SaveResult::kFailed;
  }
  const std::string systemName =
      systemFileName().empty() ? "untitled.krv" : fs::path(systemFileName()).filename().string();
  std::set<std::string> taken{systemName};
  Redirect redirect;
  system_->walk([&](KRVNode& node) {
    if (!node.isFileNode()) return true;
    auto& file = static_cast<OFileNode&>(node);
    std::string from = expandDollarPath(file.fileName());
    if (from.empty()) return true;
    std::string to = (fs::path(target) / freeName(from, taken)).string(), reason;
    if (!copyReadOnly(from, to, &reason)) {
      log().print(substituteArgs(texts::kCanNotSave, {to, reason}) + "\n");
      return true;
    }
    redirect.point(file, to);
    return true;
  });
  KRVSystem& system = *system_;
  std::vector<KRVNode*> groupTops;
  system.walk([&](KRVNode& node) {
    if (node.group()) groupTops.push_back(&node);
    return true;
  });
  for (KRVNode* top : groupTops) {
    GroupRecord& group = *top->group();
    std::string to = (fs::path(target) / freeName(expandDollarPath(group.path), taken)).string();
    redirect.point(group, to);
  }
  // The copy's group files and system file name the copies relative to the copy's own place,
  // so both are made while the system carries the copy's name.
  const std::string copyPath = (fs::path(target) / systemName).string();
  class Renamed {
   public:
    Renamed(KRVSystem& s, const std::string& name) : s_(s), original_(s.systemFileName()) {
      s_.setSystemFileName(name);
    }
    ~Renamed() { s_.setSystemFileName(original_); }

   private:
    KRVSystem& s_;
    std::string original_;
  } renamed(system, copyPath);
  auto writeReadOnly = [&](const std::string& to, const std::string& text) {
    std::string reason;
    if (writeFileAtomically(to, text, &reason) && ::chmod(to.c_str(), kReadOnly) == 0) return true;
    if (reason.empty()) reason = std::error_code(errno, std::generic_category()).message();
    *err = substituteArgs(texts::kCanNotSave, {to, reason});
    return false;
  };
  for (KRVNode* top : groupTops)
    if (!writeReadOnly(top->group()->path, writeGroupFile(system, *top)))
      return SaveResult::kFailed;
  if (!writeReadOnly(copyPath, writeSystemFile(system))) return SaveResult::kFailed;
  return SaveResult::kSaved;
}

}  // namespace krv
