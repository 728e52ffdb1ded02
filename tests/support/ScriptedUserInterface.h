// A UserInterface for tests: answers from a script (by question id, else the next in order) and
// a record of everything the operations asked, showed and did to the windows.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "project/UserInterface.h"

namespace krv::test {

class ScriptedUserInterface final : public UserInterface {
 public:
  // The script. A question whose id is in byId gets that button every time; any other the next
  // of inOrder, or -1 (closed) when the script has run out.
  std::map<QuestionId, int> byId;
  std::deque<int> inOrder;
  std::deque<std::optional<std::string>> fileNames;  // askFileName's answers, in order
  std::optional<ViewOptions> editedView;             // editViewOptions's answer
  // fillForm's answers, in order: each fills the form in and returns the button, -1 to close.
  std::deque<std::function<int(Form&)>> formFills;

  // The record.
  std::vector<Question> asked;
  std::vector<std::string> fileDialogs;  // the titles of the file dialogs
  std::vector<std::string> errors;       // "title: text"
  std::vector<std::string> statuses;
  std::vector<std::string> texts;  // showText and showInformation: "title: text"
  std::vector<Form> forms;         // the forms shown, as they were offered
  // "raise", "menus", "view", "begin", "end" and "move" in the order they came.
  std::vector<std::string> events;
  WindowState state;  // what currentWindowState reports
  std::vector<WindowState> moved;

  std::vector<QuestionId> askedIds() const {
    std::vector<QuestionId> ids;
    for (const Question& q : asked) ids.push_back(q.id);
    return ids;
  }
  int count(const std::string& event) const {
    int n = 0;
    for (const std::string& e : events) n += e == event;
    return n;
  }

  int ask(const Question& question) override {
    asked.push_back(question);
    if (auto it = byId.find(question.id); it != byId.end()) return it->second;
    if (inOrder.empty()) return -1;
    int button = inOrder.front();
    inOrder.pop_front();
    return button;
  }
  std::optional<std::string> askFileName(const std::string& title, const std::string&,
                                         const std::string&) override {
    fileDialogs.push_back(title);
    if (fileNames.empty()) return std::nullopt;
    auto name = fileNames.front();
    fileNames.pop_front();
    return name;
  }
  std::optional<Form> fillForm(const Form& form, int* button) override {
    forms.push_back(form);
    if (formFills.empty()) return std::nullopt;
    Form filled = form;
    int chosen = formFills.front()(filled);
    formFills.pop_front();
    if (chosen < 0 || chosen + 1 >= static_cast<int>(form.buttons.size())) return std::nullopt;
    if (button) *button = chosen;
    return filled;
  }
  void showError(std::string_view title, std::string_view text) override {
    errors.push_back(std::string(title) + ": " + std::string(text));
  }
  void showStatus(std::string_view text) override { statuses.emplace_back(text); }
  void showText(std::string_view title, std::string_view text) override {
    texts.push_back(std::string(title) + ": " + std::string(text));
  }
  void showInformation(std::string_view title, std::string_view text) override {
    texts.push_back(std::string(title) + ": " + std::string(text));
  }
  void raise() override { events.emplace_back("raise"); }
  void menusChanged() override { events.emplace_back("menus"); }
  void viewOptionsChanged() override { events.emplace_back("view"); }
  void beginReplaceSystem() override { events.emplace_back("begin"); }
  void endReplaceSystem() override { events.emplace_back("end"); }
  std::optional<ViewOptions> editViewOptions(const ViewOptions&) override { return editedView; }
  WindowState currentWindowState() override { return state; }
  void moveWindows(const WindowState& s) override {
    events.emplace_back("move");
    moved.push_back(s);
  }
};

}  // namespace krv::test
