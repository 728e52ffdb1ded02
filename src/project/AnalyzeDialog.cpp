/*
 * Turns AnalyzeOptions into a generic Form and reads a filled Form back, with no toolkit involved.
 * Three tables, kSwitches, kNumbers and kTexts, pair each label with a pointer to a member of
 * AnalyzeOptions. analyzeForm walks them in order and then adds one choice field for the coder
 * buffer. applyAnalyzeForm reads the fields by position in that same order, so the tables' order
 * is the only link between a field and its option. runAnalyzeDialog loops over the two until the
 * numbers are accepted or the form is not filled.
 */
#include "project/AnalyzeDialog.h"

#include <array>

#include "project/ViewOptionsInput.h"

namespace krv {
namespace {

// A toggle field bound through a member pointer, so one loop both fills and reads every switch.
struct Switch {
  const char* label;
  bool AnalyzeOptions::*field;
};

// In the order a user reads them: what the analysis does, then what it warns about, then how
// the Analyzer itself runs.
constexpr std::array kSwitches{
    Switch{"Syntax check", &AnalyzeOptions::SyntaxControl},
    Switch{"Semantic check", &AnalyzeOptions::SemanticControl},
    Switch{"Reference check", &AnalyzeOptions::ReferenceControl},
    Switch{"Expand include directives in PR", &AnalyzeOptions::ExpandPR},
    Switch{"Macro expansion", &AnalyzeOptions::MacroExpansion},
    Switch{"Cross references", &AnalyzeOptions::XRef},
    Switch{"Predefined cross references", &AnalyzeOptions::SetPredefinedXRef},
    Switch{"Case sensitive SDL", &AnalyzeOptions::CaseSensitiveSDL},
    Switch{"SDL keyword file", &AnalyzeOptions::SDLKeywordFile},
    Switch{"Upper case keywords in pretty printing", &AnalyzeOptions::UpperCase},
    Switch{"Allow implicit type conversion", &AnalyzeOptions::AllowImplicitTypeConv},
    Switch{"Include KRV references", &AnalyzeOptions::IncludeKrvRef},
    Switch{"Ignore hidden symbols", &AnalyzeOptions::IgnoreHidden},
    Switch{"Instance file", &AnalyzeOptions::InstanceFile},
    Switch{"Include optional fields", &AnalyzeOptions::IncludeOptionalFields},
    Switch{"ASN.1 parameters", &AnalyzeOptions::ASN1Parameter},
    Switch{"Warn: optional parameters", &AnalyzeOptions::OptionalParamControl},
    Switch{"Warn: output", &AnalyzeOptions::OutputControl},
    Switch{"Warn: missing else answer", &AnalyzeOptions::MissingElseControl},
    Switch{"Warn: missing answer values", &AnalyzeOptions::MissingAnswerValuesControl},
    Switch{"Warn: parameter mismatch", &AnalyzeOptions::ParameterMismatchControl},
    Switch{"Warn: external type free function", &AnalyzeOptions::ExternalTypeFreeControl},
    Switch{"Warn: trailing parameters", &AnalyzeOptions::TrailingParamControl},
    Switch{"Warn: usage", &AnalyzeOptions::UsageControl},
    Switch{"Ignore warnings", &AnalyzeOptions::IgnoreWarnings},
    Switch{"Echo Analyzer commands", &AnalyzeOptions::EchoAnalyzerCommands},
    Switch{"Terminate the Analyzer after the job", &AnalyzeOptions::TerminateAnalyzer},
};

struct Number {
  const char* label;
  const char* what;  // as an error text names it
  // min and max are the accepted range given to readWholeNumberInput; for example, an error limit
  // of 1001 is refused.
  int AnalyzeOptions::*field;
  int min;
  int max;
};

constexpr std::array kNumbers{
    Number{"Error limit", "error limit", &AnalyzeOptions::ErrorLimit, 0, 1000},
    Number{"Expression limit", "expression limit", &AnalyzeOptions::ExpressionLimit, 0, 100},
};

struct Text {
  const char* label;
  std::string AnalyzeOptions::*field;
  // Marks the field as taking a file name.
  bool fileName;
};

constexpr std::array kTexts{
    Text{"Filter command", &AnalyzeOptions::FilterCommand, false},
    Text{"Synonym file", &AnalyzeOptions::SynonymFileName, true},
    Text{"ASN.1 keyword file", &AnalyzeOptions::ASN1KeywordFileName, true},
    Text{"Ignore warnings log", &AnalyzeOptions::IgnoreWarningsLog, true},
};

constexpr const char* kCoderBufferLabel = "Coder buffer in SDL";

}  // namespace

Form analyzeForm(const AnalyzeOptions& options, const std::string& title) {
  Form form;
  form.title = title;
  form.buttons = {"Analyze", "Apply", "Cancel"};
  form.columns = 2;
  // Field order here is switches, numbers, texts and then the coder choice. applyAnalyzeForm
  // counts fields in the same order, so anything added must go into a table rather than between
  // these loops.
  for (const Switch& s : kSwitches) {
    FormField f;
    f.kind = FormField::Kind::kToggle;
    f.label = s.label;
    f.on = options.*s.field;
    form.fields.push_back(std::move(f));
  }
  for (const Number& n : kNumbers) {
    FormField f;
    f.label = n.label;
    f.text = std::to_string(options.*n.field);
    form.fields.push_back(std::move(f));
  }
  for (const Text& t : kTexts) {
    FormField f;
    f.label = t.label;
    f.text = options.*t.field;
    f.fileName = t.fileName;
    form.fields.push_back(std::move(f));
  }
  FormField coder;
  coder.kind = FormField::Kind::kChoice;
  coder.label = kCoderBufferLabel;
  for (const EnumName& e : AnalyzeOptions::kCoderBufferNames.names())
    coder.choices.emplace_back(e.name);
  // A code not among the names leaves the first choice selected.
  coder.chosen = 0;
  for (size_t i = 0; i < AnalyzeOptions::kCoderBufferNames.names().size(); ++i)
    if (AnalyzeOptions::kCoderBufferNames.names()[i].code == options.CoderBufferInSDL)
      coder.chosen = static_cast<int>(i);
  form.fields.push_back(std::move(coder));
  return form;
}

std::string applyAnalyzeForm(const Form& form, AnalyzeOptions& options) {
  // The count is switches, numbers, texts plus the single coder choice. A form of another shape is
  // refused before any field is read.
  if (form.fields.size() != kSwitches.size() + kNumbers.size() + kTexts.size() + 1)
    return "The Analyze dialog does not match the analysis options";
  // All edits go into a copy, so a refused number leaves options exactly as they were.
  AnalyzeOptions edited = options;
  size_t i = 0;
  for (const Switch& s : kSwitches) edited.*s.field = form.fields[i++].on;
  for (const Number& n : kNumbers) {
    std::string err =
        readWholeNumberInput(form.fields[i++].text, n.what, n.min, n.max, &(edited.*n.field));
    if (!err.empty()) return err;
  }
  for (const Text& t : kTexts) edited.*t.field = form.fields[i++].text;
  const auto names = AnalyzeOptions::kCoderBufferNames.names();
  int chosen = form.fields[i].chosen;
  // An out-of-range choice keeps the earlier coder buffer setting.
  if (chosen >= 0 && static_cast<size_t>(chosen) < names.size())
    edited.CoderBufferInSDL = names[static_cast<size_t>(chosen)].code;
  // A command or a file given is what switches them on, as the preferences do.
  edited.Filter = !edited.FilterCommand.empty();
  edited.ASN1KeywordFile = !edited.ASN1KeywordFileName.empty();
  // Options are replaced only here, after every field has been read.
  options = edited;
  return {};
}

std::optional<AnalyzeChoice> runAnalyzeDialog(UserInterface& ui, AnalyzeOptions& options,
                                              const std::string& title) {
  Form form = analyzeForm(options, title);
  for (;;) {
    int button = -1;
    std::optional<Form> filled = ui.fillForm(form, &button);
    // A form that was not filled ends the dialog with nullopt and options unchanged.
    if (!filled) return std::nullopt;
    std::string err = applyAnalyzeForm(*filled, options);
    // Button 0, Analyze, asks for a run; any other button that returns a filled form counts as
    // Apply. In both cases options already hold the edits.
    if (err.empty()) return button == 0 ? AnalyzeChoice::kAnalyze : AnalyzeChoice::kApply;
    ui.showError(title, err);
    // Asked again with what the user typed, so nothing has to be typed twice.
    form = *filled;
  }
}

}  // namespace krv
