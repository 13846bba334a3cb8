// The man page and the bash completion name the verbs --help names, and the completion offers
// what each place on the command line takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli/verbs.h"
#include "testsupport/archive_files.h"
#include "testsupport/temp_dir.h"

namespace tarvex::cli {
namespace {

std::string TextOfFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> VerbNames() {
  std::vector<std::string> names;
  for (const TVerb* verb : AllVerbs()) names.emplace_back(verb->name);
  return names;
}

TEST(Documentation, TheManPageHasASectionPerVerbInHelpsOrder) {
  std::istringstream page(TextOfFile(std::string(TARVEX_SOURCE_DIR) + "/docs/man/tarvex.1"));
  std::vector<std::string> sections;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SS ")) sections.push_back(line.substr(4));
  }
  EXPECT_EQ(sections, VerbNames());
}

// Runs the completion in bash, with the two helpers of bash-completion it uses stubbed, and
// returns the offers separated by "|".
std::string Offers(const std::string& line) {
  const std::string script =
      "_init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]};"
      " words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; }\n"
      "_filedir() { COMPREPLY=(\"<files $*>\"); }\n"
      "PATH=\"$(dirname '" TARVEX_TOOL
      "'):$PATH\"\n"
      "source '" TARVEX_SOURCE_DIR
      "/docs/completion/tarvex.bash'\n"
      "COMP_WORDS=(" +
      line +
      ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "_tarvex; printf '%s|' \"${COMPREPLY[@]}\"\n";
  testing::TTempDir dir;
  const std::string file = dir.file("try.sh");
  testing::WriteFileBytes(file, testing::BytesOf(script));
  std::string offers;
  FILE* bash = ::popen(("bash " + file).c_str(), "r");
  if (bash == nullptr) return "no bash";
  char buffer[1024];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, bash)) > 0;) {
    offers.append(buffer, got);
  }
  ::pclose(bash);
  return offers;
}

TEST(Documentation, TheCompletionOffersVerbsOptionsAndEntryNames) {
  std::string verbs;
  for (const std::string& name : VerbNames()) verbs += name + "|";
  EXPECT_EQ(Offers("tarvex ''"), verbs + "--help|--version|");

  testing::TTempDir dir;
  const std::string archive = dir.file("WARCOMP.DIR");
  testing::WriteArchive(archive, {{"TITLE.BMP", {}}, {"TEXT.STR", {}}, {"A.DAT", {}}});
  const std::pair<std::string, std::string> cases[] = {
      {"tarvex ex", "extract|export|"},
      {"tarvex check --", "--json|--help|--|"},
      {"tarvex extract " + archive + " -o /tmp T", "TEXT.STR|TITLE.BMP|"},
      {"tarvex extract " + archive + " -o ''", "<files -d>|"},
      {"tarvex import " + archive + " A", "A.DAT|"},
      {"tarvex import " + archive + " A.DAT ''", "<files >|"},
      {"tarvex pack ''", "build|apply|"},
      {"tarvex pack build " + archive + " p.tup TI", "TITLE.BMP|"},
      {"tarvex pack apply " + archive + " ''", "<files >|"},
      {"tarvex compact ''", "<files @(dir|DIR)>|"},
  };
  for (const auto& [line, offers] : cases) EXPECT_EQ(Offers(line), offers) << line;
}

}  // namespace
}  // namespace tarvex::cli
