// Writes the manual page: the template dist/spindrel.6.in with its option
// list made from the text of --help, so the two name the same options.
//
//   spindrel_manpage TEMPLATE OUTPUT VERSION
//
// In the template, @VERSION@ becomes the version and @OPTIONS@ the options,
// each group of --help (a line such as "Running:") a subsection.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/options.h"

namespace {

// Text as troff shows it literally: backslashes, option dashes, and a line
// that would start with a control character.
std::string Escape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '-' || text[i - 1] == '\'' ||
                            text[i - 1] == '(' || (i + 1 < text.size() && text[i + 1] == '-'))) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// "--keys FILE": the option in bold, names of values in italics, literal
// values in bold.
std::string Synopsis(const std::string& text) {
  std::istringstream words(text);
  std::string word, out;
  bool first = true;
  std::string pending;  // a quoted value spans words
  while (words >> word) {
    if (!pending.empty() || word.front() == '\'') {
      if (!pending.empty()) pending += ' ';
      pending += word;
      if (pending.size() < 2 || pending.back() != '\'') continue;
      word = pending;
      pending.clear();
    }
    bool upper = false;
    for (char c : word) upper |= (c >= 'A' && c <= 'Z');
    const bool bold = first || !upper;
    if (!first) out += ' ';
    out += bold ? "\\fB" : "\\fI";
    out += Escape(word);
    out += "\\fR";
    first = false;
  }
  return out;
}

bool IsOptionLine(const std::string& line) { return line.rfind("  -", 0) == 0; }

bool IsContinuation(const std::string& line) { return line.size() > 10 && line.find_first_not_of(' ') >= 10; }

bool IsGroupHeading(const std::string& line) {
  return !line.empty() && line.back() == ':' && line.front() >= 'A' && line.front() <= 'Z' &&
         line.find("  ") == std::string::npos && line.size() < 30;
}

// The option entries of the usage text, with .SS for each group.
std::string OptionsSection(const std::string& usage) {
  std::istringstream in(usage);
  std::string line, out;
  bool inOption = false;
  bool inGroup = false;  // a group ends at a blank line
  while (std::getline(in, line)) {
    if (IsGroupHeading(line)) {
      out += ".SS " + line.substr(0, line.size() - 1) + "\n";
      inOption = false;
      inGroup = true;
    } else if (IsOptionLine(line)) {
      if (!inGroup && !out.empty()) out += ".SS Other\n";
      inGroup = true;
      const std::string body = line.substr(2);
      const auto gap = body.find("  ");
      const std::string synopsis = body.substr(0, gap);
      out += ".TP\n" + Synopsis(synopsis) + "\n";
      if (gap != std::string::npos) {
        const auto start = body.find_first_not_of(' ', gap);
        if (start != std::string::npos) out += Escape(body.substr(start)) + "\n";
      }
      inOption = true;
    } else if (inOption && IsContinuation(line)) {
      out += Escape(line.substr(line.find_first_not_of(' '))) + "\n";
    } else {
      inOption = false;
      if (line.empty()) inGroup = false;
    }
  }
  return out;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: spindrel_manpage TEMPLATE OUTPUT VERSION\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "spindrel_manpage: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string page(std::istreambuf_iterator<char>(in), {});
  if (page.find("@OPTIONS@") == std::string::npos) {
    std::fprintf(stderr, "spindrel_manpage: %s has no @OPTIONS@\n", argv[1]);
    return 1;
  }
  ReplaceAll(page, "@OPTIONS@\n", OptionsSection(spindrel::app::UsageText()));
  ReplaceAll(page, "@VERSION@", argv[3]);
  std::ofstream out(argv[2], std::ios::binary);
  out << page;
  out.close();
  if (!out) {
    std::fprintf(stderr, "spindrel_manpage: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
