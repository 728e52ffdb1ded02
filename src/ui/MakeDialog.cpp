/*
 * Runs a modal make dialog with toggles for code, makefile and compile, a radio box that chooses
 * how the makefile comes about, and file rows whose "..." buttons open a file selection dialog.
 * runMakeDialog builds the widgets into one Editor that every callback shares, then waits in
 * waitFor until a callback sets done. Make and Full Make check the choices with makeFilesProblem
 * and write them back into the caller's options and directories only when there is no problem.
 * Cancel, or the shell popping down, ends the dialog with no choice, and the widgets are destroyed
 * before the choice returns.
 */
#include "ui/MakeDialog.h"

#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "project/MakeFiles.h"
#include "ui/Dialogs.h"

namespace krv {
namespace {

// Declared ahead so that a FileField can point back to the editor whose dialog and directories
// browse needs.
struct Editor;

// A text field with its "..." button, which chooses the name in a file selection dialog.
struct FileField {
  Editor* editor = nullptr;
  Widget row = nullptr;
  Widget text = nullptr;
  // Both are set by runMakeDialog after fileRow; until then the title is empty and the pattern
  // matches any name.
  const char* title = "";
  const char* pattern = "*";
  // When set, the selection chooses a directory and trailing slashes are trimmed from the chosen
  // name.
  bool directory = false;
};

struct Editor {
  Widget dialog = nullptr;
  Widget code = nullptr;
  Widget makefile = nullptr;
  Widget compile = nullptr;
  Widget modes[3] = {};  // generate, from a template, the user's own
  Widget standardKernel = nullptr;
  FileField target, templateFile, userMakefile, kernel;
  MakeOptions* options = nullptr;
  DirectoryOptions* directories = nullptr;
  // Stays empty until Make or Full Make passes finish, so Cancel makes runMakeDialog return no
  // choice.
  std::optional<MakeChoice> choice;
  // Set by finish on success or by cancel; waitFor returns once it is true.
  bool done = false;
};

// Indexed like Editor::modes and the labels in runMakeDialog: toggle i stands for kModeCodes[i],
// both when it is set from MakefileMode and when finish reads it back.
constexpr int kModeCodes[3] = {MakeDefs::kGenerate, MakeDefs::kTemplateGenerate,
                               MakeDefs::kUserDefined};

XmString text(const char* s) {
  return XmStringGenerate(const_cast<char*>(s), nullptr, XmCHARSET_TEXT, nullptr);
}

Widget toggle(Widget parent, const char* name, const char* label, bool state) {
  XmString s = text(label);
  Widget w = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s,
                                     XmNset, state ? XmSET : XmUNSET, nullptr);
  XmStringFree(s);
  return w;
}

std::string fieldText(Widget w) {
  // The returned string is a copy that must be freed; a null result gives an empty string.
  char* t = XmTextFieldGetString(w);
  std::string s = t ? t : "";
  XtFree(t);
  return s;
}

// The parts of the dialog that the make would not use are greyed out.
void updateSensitivity(Editor* e) {
  bool makefile = XmToggleButtonGetState(e->makefile);
  // The template row needs both the Makefile toggle and the template mode, while the own-makefile
  // row follows only its mode, whatever the Makefile toggle says.
  XtSetSensitive(e->templateFile.row, makefile && XmToggleButtonGetState(e->modes[1]));
  XtSetSensitive(e->userMakefile.row, XmToggleButtonGetState(e->modes[2]));
  XtSetSensitive(e->kernel.row, !XmToggleButtonGetState(e->standardKernel));
}

void changed(Widget, XtPointer data, XtPointer) { updateSensitivity(static_cast<Editor*>(data)); }

void browse(Widget, XtPointer data, XtPointer) {
  auto* f = static_cast<FileField*>(data);
  // The dialog starts where the name in the field points, else in the system's directory.
  std::string current = fieldText(f->text);
  std::string start = f->editor->directories->absoluteDirectory("");
  // A name that is a directory opens there; any other name, including one that does not exist,
  // opens in its parent.
  if (!current.empty()) {
    std::filesystem::path p = makeFilePath(current, *f->editor->directories);
    std::error_code ec;
    start = std::filesystem::is_directory(p, ec) ? p.string() : p.parent_path().string();
  }
  std::optional<std::string> chosen =
      askFileName(f->editor->dialog, f->title, start, f->pattern, f->directory);
  if (!chosen) return;
  // For a directory, trailing slashes are dropped but a lone "/" is kept: "/tmp/out//" becomes
  // "/tmp/out".
  std::string name = *chosen;
  while (f->directory && name.size() > 1 && name.back() == '/') name.pop_back();
  XmTextFieldSetString(f->text, name.data());
}

void fileRow(Widget parent, FileField& f, Editor* e, const char* name, const char* label,
             const std::string& value) {
  f.editor = e;
  f.row = XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNorientation,
                                  XmHORIZONTAL, nullptr);
  XmString s = text(label);
  // A fixed width of 130 that ignores the text lines up the text fields of all rows.
  XtVaCreateManagedWidget("label", xmLabelWidgetClass, f.row, XmNlabelString, s, XmNalignment,
                          XmALIGNMENT_BEGINNING, XmNrecomputeSize, False, XmNwidth, 130, nullptr);
  XmStringFree(s);
  f.text = XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, f.row, XmNcolumns, 36, nullptr);
  XmTextFieldSetString(f.text, const_cast<char*>(value.c_str()));
  XmString dots = text("...");
  Widget button = XtVaCreateManagedWidget("browse", xmPushButtonWidgetClass, f.row, XmNlabelString,
                                          dots, nullptr);
  XmStringFree(dots);
  // The callback gets the address of the FileField inside the Editor, which outlives the dialog's
  // widgets.
  XtAddCallback(button, XmNactivateCallback, browse, &f);
}

// The dialog stays open while neither code nor a makefile would come out of the make, or while
// a file the make would use cannot be used.
void finish(Editor* e, MakeChoice choice) {
  bool code = XmToggleButtonGetState(e->code);
  bool makefile = XmToggleButtonGetState(e->makefile);
  if (!code && !makefile) {
    showError(e->dialog, "Make",
              "At least one of Analyze & generate code\nand Makefile must be set");
    return;
  }
  // Works on copies so that a refused choice leaves the caller's options and directories
  // untouched.
  MakeOptions m = *e->options;
  m.GenerateCode = code;
  m.GenerateMakefile = makefile;
  m.CompileAndLink = XmToggleButtonGetState(e->compile);
  // If no mode toggle is set, MakefileMode keeps the value the options had.
  for (int i = 0; i < 3; ++i)
    if (XmToggleButtonGetState(e->modes[i])) m.MakefileMode = kModeCodes[i];
  m.UserTemplate = fieldText(e->templateFile.text);
  m.UserMakefile = fieldText(e->userMakefile.text);
  m.StandardKernel = XmToggleButtonGetState(e->standardKernel);
  m.UserKernel = fieldText(e->kernel.text);
  DirectoryOptions d = *e->directories;
  d.TargetDirectory = fieldText(e->target.text);
  if (std::optional<std::string> problem = makeFilesProblem(m, d)) {
    showError(e->dialog, "Make", *problem);
    return;
  }
  *e->options = m;
  *e->directories = d;
  e->choice = choice;
  e->done = true;
}

void make(Widget, XtPointer data, XtPointer) {
  finish(static_cast<Editor*>(data), MakeChoice::kMake);
}
void fullMake(Widget, XtPointer data, XtPointer) {
  finish(static_cast<Editor*>(data), MakeChoice::kFullMake);
}
void cancel(Widget, XtPointer data, XtPointer) { static_cast<Editor*>(data)->done = true; }

}  // namespace

std::optional<MakeChoice> runMakeDialog(Widget parent, MakeOptions& options,
                                        DirectoryOptions& directories, const std::string& title) {
  // The Editor is on the heap because every callback holds e.get(); it is freed only after the
  // widgets are destroyed.
  auto e = std::make_unique<Editor>();
  e->options = &options;
  e->directories = &directories;
  XmString titleText = text(title.c_str()), makeText = text("Make"), fullText = text("Full Make"),
           cancelText = text("Cancel");
  Arg args[6];
  int n = 0;
  // With automatic unmanaging off, a button press does not close the dialog, so finish can refuse
  // a choice and keep it open.
  XtSetArg(args[n], XmNautoUnmanage, False), ++n;
  XtSetArg(args[n], XmNdialogTitle, titleText), ++n;
  XtSetArg(args[n], XmNokLabelString, makeText), ++n;
  // Full Make sits on the help button, which is why the help callback runs fullMake.
  XtSetArg(args[n], XmNhelpLabelString, fullText), ++n;
  XtSetArg(args[n], XmNcancelLabelString, cancelText), ++n;
  XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
  e->dialog = XmCreateTemplateDialog(parent, const_cast<char*>("makeDialog"), args, n);
  for (XmString s : {titleText, makeText, fullText, cancelText}) XmStringFree(s);
  Widget column = XtVaCreateManagedWidget("switches", xmRowColumnWidgetClass, e->dialog,
                                          XmNorientation, XmVERTICAL, nullptr);
  e->code = toggle(column, "generateCode", "Analyze & generate code", options.GenerateCode);
  e->makefile = toggle(column, "generateMakefile", "Makefile", options.GenerateMakefile);
  e->compile = toggle(column, "compileAndLink", "Compile & link", options.CompileAndLink);
  fileRow(column, e->target, e.get(), "target", "Target directory:", directories.TargetDirectory);
  e->target.title = "Select Target Directory";
  e->target.directory = true;

  // The radio box allows only one makefile mode at a time.
  Widget modes = XmCreateRadioBox(column, const_cast<char*>("makefileMode"), nullptr, 0);
  const char* modeLabels[3] = {"Generate makefile", "Generate makefile from template",
                               "Use own makefile"};
  const char* modeNames[3] = {"generate", "templateGenerate", "userDefined"};
  for (int i = 0; i < 3; ++i) {
    e->modes[i] = toggle(modes, modeNames[i], modeLabels[i], options.MakefileMode == kModeCodes[i]);
    XtAddCallback(e->modes[i], XmNvalueChangedCallback, changed, e.get());
  }
  XtManageChild(modes);
  fileRow(column, e->templateFile, e.get(), "template", "Template file:", options.UserTemplate);
  e->templateFile.title = "Select Template File";
  e->templateFile.pattern = "*.tpm";
  fileRow(column, e->userMakefile, e.get(), "makefile", "Makefile:", options.UserMakefile);
  e->userMakefile.title = "Select Makefile";
  e->standardKernel = toggle(column, "standardKernel", "Standard kernel", options.StandardKernel);
  fileRow(column, e->kernel, e.get(), "kernel", "Kernel directory:", options.UserKernel);
  e->kernel.title = "Select Kernel Directory";
  e->kernel.directory = true;
  // Only these toggles and the modes change which rows are greyed; the code and compile toggles
  // affect none.
  XtAddCallback(e->makefile, XmNvalueChangedCallback, changed, e.get());
  XtAddCallback(e->standardKernel, XmNvalueChangedCallback, changed, e.get());
  // Run once by hand so the first look matches the initial options.
  updateSensitivity(e.get());

  XtAddCallback(e->dialog, XmNokCallback, make, e.get());
  XtAddCallback(e->dialog, XmNhelpCallback, fullMake, e.get());
  XtAddCallback(e->dialog, XmNcancelCallback, cancel, e.get());
  // Closing the window from the window manager pops the shell down, which counts as Cancel.
  XtAddCallback(XtParent(e->dialog), XmNpopdownCallback, cancel, e.get());
  XtManageChild(e->dialog);
  waitFor(parent, e->done);
  // Removed first so that the destroy below cannot reach cancel again.
  XtRemoveAllCallbacks(XtParent(e->dialog), XmNpopdownCallback);
  // The template dialog sits in its own dialog shell; destroying the shell takes the dialog and
  // all its rows with it.
  XtDestroyWidget(XtParent(e->dialog));
  return e->choice;
}

}  // namespace krv
