// The files the Make dialog checks before a make: the template, the user's makefile and the user
// kernel directory, each only when the make options would use it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "project/MakeFiles.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// makeFilesProblem returns nothing or the first problem as three lines. For files these are the
// label, the name and the system error; for the kernel they are the name, "Not a valid kernel
// directory" and the error.
TEST(MakeFiles, EachFileTheMakeUsesMustBeThere) {
  test::ScratchDir dir;
  fs::create_directories(dir.file("kernels/demo"));
  fs::create_directories(dir.file("templates.tpm"));  // a directory, though named as a template
  test::writeText(dir.file("demo.tpm"), "all:\n");
  test::writeText(dir.file("Makefile.demo"), "all:\n");
  // Sets KRVMAKEDIR to the scratch directory for the case that names the makefile through
  // $KRVMAKEDIR.
  test::EnvVar home("KRVMAKEDIR", dir.path);
  struct Case {
    const char* what;
    std::function<void(MakeOptions&)> set;
    const char* problem;  // empty: none
  };
  // With default options no file is checked, and the template is checked only in template mode.
  const Case cases[] = {
      {"defaults", [](MakeOptions&) {}, ""},
      {"template there, relative to the system",
       [](MakeOptions& m) {
         m.MakefileMode = MakeDefs::kTemplateGenerate;
         m.UserTemplate = "demo.tpm";
       },
       ""},
      {"template missing",
       [](MakeOptions& m) {
         m.MakefileMode = MakeDefs::kTemplateGenerate;
         m.UserTemplate = "gone.tpm";
       },
       "Template file\ngone.tpm\nNo such file or directory"},
      {"template is a directory",
       [](MakeOptions& m) {
         m.MakefileMode = MakeDefs::kTemplateGenerate;
         m.UserTemplate = "templates.tpm";
       },
       "Template file\ntemplates.tpm\nIs a directory"},
      {"template not named", [](MakeOptions& m) { m.MakefileMode = MakeDefs::kTemplateGenerate; },
       "Template file\n\nNo file name given"},
      {"template missing but no makefile made",
       [](MakeOptions& m) {
         m.MakefileMode = MakeDefs::kTemplateGenerate;
         m.UserTemplate = "gone.tpm";
         // With no makefile generated, the missing template is not checked.
         m.GenerateMakefile = false;
       },
       ""},
      {"template missing but the makefile is generated",
       [](MakeOptions& m) { m.UserTemplate = "gone.tpm"; }, ""},
      {"own makefile there, through a $ reference",
       [](MakeOptions& m) {
         m.MakefileMode = MakeDefs::kUserDefined;
         // The $ reference is expanded from the environment variable set above.
         m.UserMakefile = "$KRVMAKEDIR/Makefile.demo";
       },
       ""},
      {"own makefile missing",
       [](MakeOptions& m) {
         m.MakefileMode = MakeDefs::kUserDefined;
         m.UserMakefile = "Makefile.gone";
       },
       "Makefile\nMakefile.gone\nNo such file or directory"},
      {"own makefile missing, neither made nor used",
       [](MakeOptions& m) {
         m.MakefileMode = MakeDefs::kUserDefined;
         m.UserMakefile = "Makefile.gone";
         // With the makefile neither generated nor used to compile and link, its absence is no
         // problem.
         m.GenerateMakefile = m.CompileAndLink = false;
       },
       ""},
      {"user kernel directory there",
       [](MakeOptions& m) {
         // The user kernel directory is checked only when the standard kernel is off.
         m.StandardKernel = false;
         m.UserKernel = "kernels/demo";
       },
       ""},
      {"user kernel is a file",
       [](MakeOptions& m) {
         m.StandardKernel = false;
         m.UserKernel = "demo.tpm";
       },
       "demo.tpm\nNot a valid kernel directory\nNot a directory"},
      {"user kernel missing",
       [](MakeOptions& m) {
         m.StandardKernel = false;
         m.UserKernel = "kernels/gone";
       },
       "kernels/gone\nNot a valid kernel directory\nNo such file or directory"},
      {"user kernel missing but the standard kernel is used",
       [](MakeOptions& m) { m.UserKernel = "kernels/gone"; }, ""},
      {"the template is reported before the kernel",
       [](MakeOptions& m) {
         m.MakefileMode = MakeDefs::kTemplateGenerate;
         m.UserTemplate = "gone.tpm";
         // Only the template problem is returned, although the kernel is checked too.
         m.StandardKernel = false;
       },
       "Template file\ngone.tpm\nNo such file or directory"},
  };
  // Relative names in the make options are taken from BaseDirectory.
  DirectoryOptions directories;
  directories.BaseDirectory = dir.path;
  for (const Case& c : cases) {
    MakeOptions m;
    c.set(m);
    std::optional<std::string> problem = makeFilesProblem(m, directories);
    EXPECT_EQ(problem.value_or(""), c.problem) << c.what;
  }
  // A relative name is joined to the base directory; an absolute one is returned as it is.
  EXPECT_EQ(makeFilePath("demo.tpm", directories), dir.file("demo.tpm"));
  EXPECT_EQ(makeFilePath("/abs/demo.tpm", directories), "/abs/demo.tpm");
}

}  // namespace
}  // namespace krv
