// The installed program's texts agree with the program: the manual page names
// the options and exit codes --help names, --version names the version, and
// the desktop entry starts the program with options it takes.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "app/cli/options.h"
#include "tests/support/run_program.h"

namespace spindrel::testing {
namespace {

std::set<std::string> Matches(const std::string& text, const std::regex& re, int group = 1) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    found.insert((*it)[group]);
  }
  return found;
}

// The manual page as text: troff's escaped dashes as plain ones.
std::string ManualPage() {
  std::string page = ReadFileText(SPINDREL_MANPAGE);
  for (auto at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) page.erase(at, 1);
  return page;
}

// One section of the page, from its .SH line to the next.
std::string Section(const std::string& page, const std::string& name) {
  const auto start = page.find(".SH " + name + "\n");
  if (start == std::string::npos) return {};
  const auto end = page.find("\n.SH ", start + 1);
  return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string Help() {
  TempDir dir;
  const ProgramResult r = RunSpindrel("--help", dir.path());
  EXPECT_EQ(r.exitCode, 0);
  return r.out;
}

const std::regex kOptionName(R"((--[a-z][a-z0-9-]*))");

TEST(ManualPage, DescribesTheOptionsHelpLists) {
  const std::string help = Help();
  const std::string page = ManualPage();
  ASSERT_FALSE(page.empty()) << SPINDREL_MANPAGE;
  // The option entries: lines of --help that start with an option, tags of
  // the page's OPTIONS section.
  const auto helpEntries = Matches(help, std::regex(R"((^|\n)  (--[a-z][a-z0-9-]*))"), 2);
  const auto pageEntries = Matches(Section(page, "OPTIONS"), std::regex(R"(\.TP\n\\fB(--[a-z][a-z0-9-]*))"));
  EXPECT_GE(helpEntries.size(), 10u) << help;
  EXPECT_EQ(pageEntries, helpEntries);
  // And any option the page mentions anywhere is one --help names.
  EXPECT_EQ(Matches(page, kOptionName), Matches(help, kOptionName));
}

TEST(ManualPage, NamesTheExitCodesHelpNames) {
  const std::string help = Help();
  const auto start = help.find("Exit status:");
  ASSERT_NE(start, std::string::npos);
  const auto helpCodes = Matches(help.substr(start), std::regex(R"(\b(\d+)\b)"));
  std::set<std::string> pageCodes;
  const std::string exitStatus = Section(ManualPage(), "EXIT STATUS");
  // The tag lines, e.g. ".B 124" or "\fB130\fR, \fB143".
  for (const std::string& tag : Matches(exitStatus, std::regex(R"(\.TP\n([^\n]*))"))) {
    const auto codes = Matches(tag, std::regex(R"((\d+))"));
    pageCodes.insert(codes.begin(), codes.end());
  }
  EXPECT_EQ(pageCodes, helpCodes);
  EXPECT_TRUE(helpCodes.contains("124") && helpCodes.contains("255")) << help.substr(start);
}

TEST(ManualPage, CarriesTheProgramsVersion) {
  EXPECT_NE(ReadFileText(SPINDREL_MANPAGE).find(".TH SPINDREL 6 \"\" \"spindrel " SPINDREL_VERSION "\""),
            std::string::npos);
}

TEST(Version, NamesTheVersionAndTheCommit) {
  TempDir dir;
  const ProgramResult r = RunSpindrel("--version", dir.path());
  EXPECT_EQ(r.exitCode, 0);
  // The commit is left out when the program was built outside a git checkout.
  EXPECT_TRUE(
      std::regex_match(r.out, std::regex("spindrel " SPINDREL_VERSION R"(( \(commit [0-9a-f]{7,}(-dirty)?\))?\n)")))
      << r.out;
}

TEST(DesktopEntry, StartsTheProgramWithOptionsItTakes) {
  const std::string entry = ReadFileText(SPINDREL_DESKTOP_ENTRY);
  std::smatch exec;
  ASSERT_TRUE(std::regex_search(entry, exec, std::regex(R"(\nExec=([^\n]*)\n)")));
  std::istringstream words(exec[1].str());
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  ASSERT_EQ(args.at(0), "spindrel");
  EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
            (std::vector<std::string>{"--cache-dir", "@user-cache"}));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  app::Options options;
  std::string error;
  EXPECT_TRUE(app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error)) << error;
  EXPECT_EQ(options.cacheDir, "@user-cache");
  EXPECT_NE(entry.find("\nCategories=Game;\n"), std::string::npos);
}

}  // namespace
}  // namespace spindrel::testing
