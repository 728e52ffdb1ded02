#include "ui/MakeDialog.h"

#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "ui/Dialogs.h"

namespace krv {
namespace {

struct Editor {
  Widget dialog = nullptr;
  Widget code = nullptr;
  Widget makefile = nullptr;
  Widget compile = nullptr;
  MakeOptions* options = nullptr;
  std::optional<MakeChoice> choice;
  bool done = false;
};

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

// The dialog stays open while neither code nor a makefile would come out of the make.
void finish(Editor* e, MakeChoice choice) {
  bool code = XmToggleButtonGetState(e->code);
  bool makefile = XmToggleButtonGetState(e->makefile);
  if (!code && !makefile) {
    showError(e->dialog, "Make",
              "At least one of Analyze & generate code\nand Makefile must be set");
    return;
  }
  e->options->GenerateCode = code;
  e->options->GenerateMakefile = makefile;
  e->options->CompileAndLink = XmToggleButtonGetState(e->compile);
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
                                        const std::string& title) {
  Editor e;
  e.options = &options;
  XmString titleText = text(title.c_str()), makeText = text("Make"), fullText = text("Full Make"),
           cancelText = text("Cancel");
  Arg args[6];
  int n = 0;
  XtSetArg(args[n], XmNautoUnmanage, False), ++n;
  XtSetArg(args[n], XmNdialogTitle, titleText), ++n;
  XtSetArg(args[n], XmNokLabelString, makeText), ++n;
  XtSetArg(args[n], XmNhelpLabelString, fullText), ++n;
  XtSetArg(args[n], XmNcancelLabelString, cancelText), ++n;
  XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
  e.dialog = XmCreateTemplateDialog(parent, const_cast<char*>("makeDialog"), args, n);
  for (XmString s : {titleText, makeText, fullText, cancelText}) XmStringFree(s);
  Widget column = XtVaCreateManagedWidget("switches", xmRowColumnWidgetClass, e.dialog,
                                          XmNorientation, XmVERTICAL, nullptr);
  e.code = toggle(column, "generateCode", "Analyze & generate code", options.GenerateCode);
  e.makefile = toggle(column, "generateMakefile", "Makefile", options.GenerateMakefile);
  e.compile = toggle(column, "compileAndLink", "Compile & link", options.CompileAndLink);
  XtAddCallback(e.dialog, XmNokCallback, make, &e);
  XtAddCallback(e.dialog, XmNhelpCallback, fullMake, &e);
  XtAddCallback(e.dialog, XmNcancelCallback, cancel, &e);
  XtAddCallback(XtParent(e.dialog), XmNpopdownCallback, cancel, &e);
  XtManageChild(e.dialog);
  waitFor(parent, e.done);
  XtRemoveAllCallbacks(XtParent(e.dialog), XmNpopdownCallback);
  XtDestroyWidget(XtParent(e.dialog));
  return e.choice;
}

}  // namespace krv
