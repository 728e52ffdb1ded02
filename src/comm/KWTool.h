// Proxies of the other tools: a tool's type, its broker id while it runs (-1 while a start is
// pending, 0 when not running) and its name. Every proxy is in a process-wide list for its life.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "comm/ToolTypes.h"
#include "comm/ViroDezaduClient.h"

namespace krv {

class KWTool {
 public:
  explicit KWTool(int type, std::string name = {});
  virtual ~KWTool();
  KWTool(const KWTool&) = delete;
  KWTool& operator=(const KWTool&) = delete;

  // A message about this tool: the SESTART reply, SESTOPNOTIFY from it. True when handled.
  virtual bool handleToolMessage(const Message& m);

  int type() const { return type_; }
  int id() const { return id_; }
  void setId(int id) { id_ = id; }
  bool running() const { return id_ >= 1; }
  bool starting() const { return id_ == -1; }
  const std::string& name() const { return name_; }

  // Broadcasts SESTART with the type and startText; the reply arrives later.
  bool start(std::string_view startText = {});
  // SESTARTARG with the argument quoted; waits for the reply. *err gets the reason on failure.
  bool startWithArgument(std::string_view argument, std::string* err);
  // SEGETTOOLPID; exactly one running instance sets the id.
  bool getToolPid(std::string* err);
  bool sendRequest(int message, std::string_view body);
  bool sendNotification(int message, std::string_view body);

  static KWTool* findById(int id);
  static KWTool* findByType(int type);
  static const std::vector<KWTool*>& all();

 private:
  void startReplied(std::string_view body);

  int type_;
  int id_ = 0;
  std::string name_;
};

// The class tree of the proxies; each knows its tool type.
#define KRV_TOOL_CLASS(Name, Base, Type)                                                   \
  class Name : public Base {                                                               \
   public:                                                                                 \
    explicit Name(int type = Type, std::string name = {}) : Base(type, std::move(name)) {} \
  };

KRV_TOOL_CLASS(ViroDezadu, KWTool, 1000)
KRV_TOOL_CLASS(HelpTool, KWTool, 16000)
KRV_TOOL_CLASS(InfoTool, KWTool, 9000)
KRV_TOOL_CLASS(AnalyzerTool, KWTool, 19000)
KRV_TOOL_CLASS(OMInfoTool, KWTool, 36000)
KRV_TOOL_CLASS(GateTool, KWTool, 8000)
KRV_TOOL_CLASS(PreferenceTool, KWTool, 17000)
KRV_TOOL_CLASS(WordTool, KWTool, 56000)
KRV_TOOL_CLASS(GraphicTool, KWTool, 4000)
KRV_TOOL_CLASS(GraphicEndpointTool, GraphicTool, 4000)
KRV_TOOL_CLASS(SimulatorUITool, GraphicTool, 18000)
KRV_TOOL_CLASS(TypeViewerTool, GraphicTool, 13000)
KRV_TOOL_CLASS(XRefViewerTool, GraphicTool, 12000)
KRV_TOOL_CLASS(TrellisorTool, GraphicEndpointTool, 5000)
KRV_TOOL_CLASS(EditorTool, GraphicEndpointTool, 4000)
KRV_TOOL_CLASS(SDLEditorTool, EditorTool, 6000)
KRV_TOOL_CLASS(MipEditorTool, EditorTool, 35000)
KRV_TOOL_CLASS(MSCEditorTool, EditorTool, 7000)
KRV_TOOL_CLASS(TEditorTool, EditorTool, 38000)
KRV_TOOL_CLASS(VorkTool, EditorTool, 39000)

#undef KRV_TOOL_CLASS

}  // namespace krv
