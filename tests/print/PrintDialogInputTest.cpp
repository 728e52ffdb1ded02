// The print dialog's text fields taken into the job: numbers where numbers belong, the scale's
// limits, the question for an empty scale, and fields whose switches are off left alone.
#include <gtest/gtest.h>

#include "print/PrintDialogInput.h"

namespace krv {
namespace {

// Each case starts from the fields shown for default options with both page switches off, makes
// one change, then checks the verdict and the exact message, so a wrong wording fails as surely as
// a wrong verdict.
TEST(PrintDialogInput, FieldsAreTakenOrRefusedByName) {
  struct Case {
    const char* what;
    std::function<void(PrintDialogInput&, PrintOptions&)> change;
    InputVerdict verdict;
    std::string message;
  } cases[] = {
      {"as shown", [](PrintDialogInput&, PrintOptions&) {}, InputVerdict::kTaken, ""},
      {"first page not a number",
       [](PrintDialogInput& in, PrintOptions& o) {
         // The page field is checked only because its switch is turned on here; the next case
         // shows the same bad text passing while the switch is off.
         o.FirstPage = true;
         in.firstPageNo = "one";
       },
       InputVerdict::kRefused, "First page number must be a number"},
      {"first page ignored while off",
       [](PrintDialogInput& in, PrintOptions&) { in.firstPageNo = "x"; }, InputVerdict::kTaken, ""},
      {"from not a number",
       [](PrintDialogInput& in, PrintOptions& o) {
         // Text that only starts with digits, such as "5a", is refused, so the whole field must be
         // a number.
         o.PrintFromTo = true;
         in.printFrom = "5a";
       },
       InputVerdict::kRefused, "From number must be a number"},
      {"to empty",
       [](PrintDialogInput& in, PrintOptions& o) {
         o.PrintFromTo = true;
         // A field of blanks only counts as not a number, like text that is wholly empty.
         in.printTo = " ";
       },
       InputVerdict::kRefused, "To number must be a number"},
      {"margin negative", [](PrintDialogInput& in, PrintOptions&) { in.marginLeft = "-1"; },
       InputVerdict::kRefused, "Left margin must be a number"},
      {"margin huge",
       [](PrintDialogInput& in, PrintOptions&) { in.marginUpper = "99999999999999"; },
       InputVerdict::kRefused, "Upper margin must be a number"},
      {"scale 800", [](PrintDialogInput& in, PrintOptions&) { in.scale = "800"; },
       InputVerdict::kRefused, "Scale must be a positive integer smaller than 800"},
      {"scale 799", [](PrintDialogInput& in, PrintOptions&) { in.scale = "799"; },
       InputVerdict::kTaken, ""},
      {"scale 0", [](PrintDialogInput& in, PrintOptions&) { in.scale = "0"; },
       InputVerdict::kRefused, "Scale must be a positive integer smaller than 800"},
      {"scale 12.5", [](PrintDialogInput& in, PrintOptions&) { in.scale = "12.5"; },
       InputVerdict::kRefused, "Scale must be a positive integer smaller than 800"},
      {"scale empty", [](PrintDialogInput& in, PrintOptions&) { in.scale = ""; },
       InputVerdict::kAskDefaultScale, "No scale value provided\nUse default value 100?"},
  };
  for (const Case& c : cases) {
    PrintOptions o;
    // Both switches are off so the page fields go unchecked unless a case turns a switch on
    // itself.
    o.FirstPage = o.PrintFromTo = false;
    // The fields come from the options, so the untouched "as shown" case checks that the dialog's
    // own rendering of the options is taken back without complaint.
    PrintDialogInput in = dialogInputFor(o);
    c.change(in, o);
    // The snapshot is taken after the change because a change may turn a switch on, and the
    // refused verdict must leave exactly that state.
    PrintOptions before = o;
    std::string message;
    EXPECT_EQ(applyPrintDialogInput(in, &o, &message), c.verdict) << c.what;
    // An empty string is the expected message whenever the fields are taken, so a taken case must
    // also leave the message untouched.
    EXPECT_EQ(message, c.message) << c.what;
    // Both a refusal and the question about the default scale must leave the options as they were,
    // with nothing partly applied.
    if (c.verdict != InputVerdict::kTaken) {
      EXPECT_TRUE(o == before) << c.what;
    }
  }
}

TEST(PrintDialogInput, TakenFieldsLandInTheJob) {
  PrintOptions o;
  o.FirstPage = o.PrintFromTo = true;
  // The expectations below fix the field order as first page, from, to, scale, upper, lower, left,
  // right; " 7" and "12 " become 7 and 12, so blanks around a number are accepted.
  PrintDialogInput in{" 7", "8", "12 ", "150", "20", "25", "15", "5"};
  std::string message;
  ASSERT_EQ(applyPrintDialogInput(in, &o, &message), InputVerdict::kTaken) << message;
  EXPECT_EQ(o.FirstPageNo, 7);
  EXPECT_EQ(o.PrintFrom, 8);
  EXPECT_EQ(o.PrintTo, 12);
  EXPECT_EQ(o.ScalePercent, 150);
  EXPECT_EQ(o.MarginUpper, 20);
  EXPECT_EQ(o.MarginLower, 25);
  EXPECT_EQ(o.MarginLeft, 15);
  EXPECT_EQ(o.MarginRight, 5);
}

}  // namespace
}  // namespace krv
