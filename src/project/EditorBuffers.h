// The editor buffers Trellisor knows of: which buffer holds which document node, and how the
// editors' notifications (load, dirty, save, unload, names and reference symbols) keep the tree
// in step with them. Nodes are found from the tree whenever asked, never kept, so a node that
// leaves the tree (or a system that is replaced) cannot leave a buffer pointing at nothing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/NodeKinds.h"

namespace krv {

class CurrentSystem;

class EditorBuffers {
 public:
  struct Buffer {
    int editor = 0;  // the broker id of the editor that holds it
    std::string file;
    int type = 0;
    std::string name;
    OpenDocument document;
  };

  // Connected again by itself whenever current's system is replaced.
  explicit EditorBuffers(CurrentSystem& current);
  ~EditorBuffers();
  EditorBuffers(const EditorBuffers&) = delete;
  EditorBuffers& operator=(const EditorBuffers&) = delete;

  // An editor holds a document in buffer: the node of that file, else an unconnected node of
  // that type and name, is connected to it. An id that is already known is loaded anew.
  void loaded(int editor, int buffer, const std::string& file, int type, const std::string& name);
  void unloaded(int buffer);
  // Every buffer of an editor that has ended.
  void editorGone(int editor);
  void setModified(int buffer, bool modified);
  // The buffer was written to file: the node takes the file, its time stamp and a clean state.
  void saved(int buffer, const std::string& file);
  // The document was renamed in its editor: its node follows.
  void renamed(int buffer, const std::string& name);
  // A reference symbol was added to the buffer's diagram: its node gets the child document
  // (unconnected until its own editor saves it) unless it has one of that type and name.
  void referenceAdded(int buffer, int type, const std::string& name);
  // ... and removed: the child is kept (its file may hold work) but marked unreferenced.
  void referenceRemoved(int buffer, int type, const std::string& name);

  // After the system was replaced: each buffer is connected again by its file, type and name.
  void reconnectAll();
  // Connects buffer to node, replacing what the buffer was connected to; the buffer must be known.
  void connect(int buffer, OFileNode& node);

  const Buffer* find(int buffer) const;
  // The nodes connected to buffer, in tree order.
  std::vector<OFileNode*> nodesOf(int buffer) const;
  // The buffer connected to node; 0 when none.
  int bufferOf(const OFileNode& node) const;
  const std::map<int, std::unique_ptr<Buffer>>& all() const { return buffers_; }

  // Told after every change of a node's state, so that a window shows it.
  using ChangeListener = std::function<void(KRVNode& node)>;
  void setChangeListener(ChangeListener listener) { listener_ = std::move(listener); }

  // The notification bodies, read by these layouts ('i' int, 's' string).
  static constexpr const char* kLoadLayout = "isis";   // buffer, file, type, name
  static constexpr const char* kBufferLayout = "i";    // buffer
  static constexpr const char* kSaveLayout = "is";     // buffer, file
  static constexpr const char* kNameLayout = "is";     // buffer, new name
  static constexpr const char* kSymbolLayout = "iis";  // buffer, type, name

 private:
  void disconnectAll(int buffer);
  void changed(KRVNode& node);

  CurrentSystem& current_;
  std::map<int, std::unique_ptr<Buffer>> buffers_;
  ChangeListener listener_;
  int replacedListener_ = 0;
};

// The same file: both made absolute against base, "." and ".." resolved.
bool sameFile(const std::string& a, const std::string& b, const std::string& base);

}  // namespace krv
