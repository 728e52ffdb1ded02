// The Analyze dialog's form: every switch reaches its own option, numbers out of range are
// refused with a reason and nothing changes, and the dialog asks again with what was typed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "project/AnalyzeDialog.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

// Returns the index of the first field with that label; without a match it records a non-fatal
// failure and returns 0, so the test goes on, acting on the first field.
size_t fieldIndex(const Form& form, const std::string& label) {
  for (size_t i = 0; i < form.fields.size(); ++i)
    if (form.fields[i].label == label) return i;
  ADD_FAILURE() << "no field " << label;
  return 0;
}

// Every toggle, flipped on its own, must change the options, and no two toggles may give the same
// result; more than twenty toggles are expected.
TEST(AnalyzeDialog, UntouchedFormChangesNothingAndEachSwitchChangesItsOwnKey) {
  AnalyzeOptions original;
  // Filter is on and has a command, so the form shows the command and applying the untouched form
  // keeps it on.
  original.FilterCommand = "sed -e s/a/b/";
  original.Filter = true;
  Form form = analyzeForm(original, "Analyze Demo");
  EXPECT_EQ(form.title, "Analyze Demo");
  EXPECT_EQ(form.buttons, (std::vector<std::string>{"Analyze", "Apply", "Cancel"}));

  AnalyzeOptions same = original;
  ASSERT_EQ(applyAnalyzeForm(form, same), "");
  EXPECT_EQ(same, original);

  std::vector<std::pair<std::string, AnalyzeOptions>> flips;
  for (size_t i = 0; i < form.fields.size(); ++i) {
    if (form.fields[i].kind != FormField::Kind::kToggle) continue;
    Form flipped = form;
    flipped.fields[i].on = !flipped.fields[i].on;
    AnalyzeOptions changed = original;
    ASSERT_EQ(applyAnalyzeForm(flipped, changed), "") << form.fields[i].label;
    EXPECT_FALSE(changed == original) << form.fields[i].label << " changed nothing";
    flips.emplace_back(form.fields[i].label, changed);
  }
  ASSERT_GT(flips.size(), 20u);
  for (size_t a = 0; a < flips.size(); ++a)
    for (size_t b = a + 1; b < flips.size(); ++b)
      EXPECT_FALSE(flips[a].second == flips[b].second)
          << flips[a].first << " and " << flips[b].first << " change the same option";
}

TEST(AnalyzeDialog, NumbersOutsideTheirRangeAreRefusedAndNothingChanges) {
  struct Case {
    const char* field;
    const char* typed;
    const char* error;  // empty: accepted
    // Points at the option whose value the case checks after applying the form.
    int AnalyzeOptions::*member;
    int expected;
  };
  // Options start at their defaults, so a refused case expects the default value: 30 for the error
  // limit, 0 for the expression limit.
  const Case cases[] = {
      {"Error limit", "45", "", &AnalyzeOptions::ErrorLimit, 45},
      {"Error limit", " 0 ", "", &AnalyzeOptions::ErrorLimit, 0},
      {"Error limit", "1001", "The error limit \"1001\" is not a whole number from 0 to 1000.",
       &AnalyzeOptions::ErrorLimit, 30},
      {"Error limit", "", "The error limit \"\" is not a whole number from 0 to 1000.",
       &AnalyzeOptions::ErrorLimit, 30},
      {"Expression limit", "100", "", &AnalyzeOptions::ExpressionLimit, 100},
      {"Expression limit", "-1", "The expression limit \"-1\" is not a whole number from 0 to 100.",
       &AnalyzeOptions::ExpressionLimit, 0},
      {"Expression limit", "12a",
       "The expression limit \"12a\" is not a whole number from 0 to 100.",
       &AnalyzeOptions::ExpressionLimit, 0},
  };
  for (const Case& c : cases) {
    AnalyzeOptions options;
    Form form = analyzeForm(options, "Analyze");
    // Every case also sets the synonym file, so a refusal can be seen to drop even a field that
    // was right.
    form.fields[fieldIndex(form, "Synonym file")].text = "demo.syn";
    form.fields[fieldIndex(form, c.field)].text = c.typed;
    EXPECT_EQ(applyAnalyzeForm(form, options), c.error) << c.field << " " << c.typed;
    EXPECT_EQ(options.*c.member, c.expected) << c.field << " " << c.typed;
    // A refused form takes nothing, not even the fields that were right.
    EXPECT_EQ(options.SynonymFileName, *c.error ? "" : "demo.syn") << c.typed;
  }
}

TEST(AnalyzeDialog, CommandAndFileSwitchTheirOptionsOn) {
  AnalyzeOptions options;
  Form form = analyzeForm(options, "Analyze");
  form.fields[fieldIndex(form, "Filter command")].text = "demo-filter";
  form.fields[fieldIndex(form, "ASN.1 keyword file")].text = "demo.kw";
  // Choice index 2 of that field must give the custom coder buffer.
  form.fields[fieldIndex(form, "Coder buffer in SDL")].chosen = 2;
  ASSERT_EQ(applyAnalyzeForm(form, options), "");
  EXPECT_TRUE(options.Filter);
  EXPECT_TRUE(options.ASN1KeywordFile);
  EXPECT_EQ(options.CoderBufferInSDL, AnalyzeOptions::kCustomCoderBuf);

  // Emptying the command turns the filter off again, so the switch follows the command field.
  form.fields[fieldIndex(form, "Filter command")].text = "";
  ASSERT_EQ(applyAnalyzeForm(form, options), "");
  EXPECT_FALSE(options.Filter);
}

// Each scripted fill edits the shown form and returns the index of the button pressed, 0 Analyze,
// 1 Apply and 2 Cancel, as listed in the form's buttons.
TEST(AnalyzeDialog, AsksAgainWithWhatWasTypedUntilAcceptedOrCancelled) {
  test::ScriptedUserInterface ui;
  AnalyzeOptions options;
  ui.formFills.push_back([](Form& f) {
    f.fields[fieldIndex(f, "Error limit")].text = "5000";
    f.fields[fieldIndex(f, "Synonym file")].text = "demo.syn";
    return 0;
  });
  ui.formFills.push_back([](Form& f) {
    f.fields[fieldIndex(f, "Error limit")].text = "50";
    return 1;
  });
  // The first form, with 5000, is refused and shown again with the typed synonym file kept; the
  // second form presses Apply and is taken.
  auto choice = runAnalyzeDialog(ui, options, "Analyze Demo");
  ASSERT_TRUE(choice);
  EXPECT_EQ(*choice, AnalyzeChoice::kApply);
  ASSERT_EQ(ui.errors.size(), 1u);
  // The error is reported with the dialog's title in front of the form's reason.
  EXPECT_EQ(ui.errors[0],
            "Analyze Demo: The error limit \"5000\" is not a whole number from 0 to 1000.");
  ASSERT_EQ(ui.forms.size(), 2u);
  EXPECT_EQ(ui.forms[1].fields[fieldIndex(ui.forms[1], "Synonym file")].text, "demo.syn");
  EXPECT_EQ(options.ErrorLimit, 50);
  EXPECT_EQ(options.SynonymFileName, "demo.syn");

  ui.formFills.push_back([](Form& f) {
    f.fields[fieldIndex(f, "Error limit")].text = "7";
    return 2;  // Cancel
  });
  // Cancel returns no choice and leaves the options as they were, even though the error limit was
  // typed.
  EXPECT_FALSE(runAnalyzeDialog(ui, options, "Analyze Demo"));
  EXPECT_EQ(options.ErrorLimit, 50);
  // Without a person nothing is asked and nothing changes.
  EXPECT_FALSE(runAnalyzeDialog(ui, options, "Analyze Demo"));
  EXPECT_EQ(options.ErrorLimit, 50);
}

}  // namespace
}  // namespace krv
