// The man page and the bash completion name the verbs --help names, and the completion offers
// what each place on the command line takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// `text` in single quotes, for a bash script.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What bash prints running `script` in `folder`, with the tool first on its PATH.
std::string BashOutput(const std::string& folder, const std::string& script) {
  testing::TTempDir dir;
  const std::string file = dir.file("try.sh");
  testing::WriteFileBytes(
      file, testing::BytesOf("cd " + Quoted(folder) + " || exit\nPATH=" +
                             Quoted(std::filesystem::path(TARVEX_TOOL).parent_path().string()) +
                             ":\"$PATH\"\n" + script));
  std::string output;
  FILE* bash = ::popen(("bash " + Quoted(file)).c_str(), "r");
  if (bash == nullptr) return "no bash";
  char buffer[1024];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, bash)) > 0;) {
    output.append(buffer, got);
  }
  ::pclose(bash);
  return output;
}

// Runs the completion in bash, with the two helpers of bash-completion it uses stubbed, on the
// words `words` (a bash array's body), and prints the offers, each followed by `separator`.
std::string Completion(const std::string& folder, const std::string& words,
                       const std::string& separator) {
  return BashOutput(
      folder,
      "_init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]};"
      " words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; }\n"
      "_filedir() { COMPREPLY=(\"<files $*>\"); }\n"
      "source '" TARVEX_SOURCE_DIR
      "/docs/completion/tarvex.bash'\n"
      "COMP_WORDS=(" +
          words +
          ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
          "_tarvex; ((${#COMPREPLY[@]} == 0)) || printf '%s" +
          separator + "' \"${COMPREPLY[@]}\"\n");
}

// The offers for `line`, separated by "|".
std::string Offers(const std::string& line) {
  testing::TTempDir dir;
  return Completion(dir.path(), line, "|");
}

TEST(Documentation, TheCompletionOffersVerbsOptionsAndEntryNames) {
  std::string verbs;
  for (const std::string& name : VerbNames()) verbs += name + "|";
  EXPECT_EQ(Offers("tarvex ''"), verbs + "help|--help|--version|");
  EXPECT_EQ(Offers("tarvex help ''"), verbs);

  testing::TTempDir dir;
  const std::string archive = dir.file("WARCOMP.DIR");
  testing::WriteArchive(archive, {{"TITLE.BMP", {}}, {"TEXT.STR", {}}, {"A.DAT", {}}});
  const std::pair<std::string, std::string> cases[] = {
      {"tarvex ex", "extract|export|"},
      {"tarvex help ex", "extract|export|"},
      {"tarvex check --", "--json|--quiet|--verbose|--help|--|"},
      {"tarvex compact a -", "-o|--force|--no-clobber|--dry-run|--quiet|--verbose|--help|--|"},
      {"tarvex extract " + archive + " -o /tmp T", "TEXT.STR|TITLE.BMP|"},
      {"tarvex extract " + archive + " -o ''", "<files -d>|"},
      {"tarvex import " + archive + " A", "A.DAT|"},
      {"tarvex import " + archive + " --name T", "TEXT.STR|TITLE.BMP|"},
      {"tarvex import " + archive + " --name A.DAT ''", "<files >|"},
      {"tarvex extract " + archive + " --",
       "--force|--no-clobber|--name|--index|--ignore-case|--quiet|--verbose|--help|--|"},
      {"tarvex import " + archive + " A.DAT ''", "<files >|"},
      {"tarvex delete " + archive + " T", "TEXT.STR|TITLE.BMP|"},
      {"tarvex rename " + archive + " A", "A.DAT|"},
      {"tarvex rename " + archive + " A.DAT ''", ""},
      {"tarvex move " + archive + " A.DAT ''", ""},
      {"tarvex add " + archive + " ''", "<files >|"},
      {"tarvex add " + archive + " --", "--name|--dry-run|--quiet|--verbose|--help|--|"},
      {"tarvex pack ''", "build|apply|"},
      {"tarvex pack build " + archive + " p.tup TI", "TITLE.BMP|"},
      {"tarvex pack apply " + archive + " ''", "<files >|"},
      {"tarvex compact ''", "<files @(dir|DIR)>|"},
  };
  for (const auto& [line, offers] : cases) EXPECT_EQ(Offers(line), offers) << line;
}

// The word readline leaves on the line when the completion offers `offer` alone, where it keeps
// `kept` of the word typed (up to a quote left open, if any): it drops that quote when the offer
// starts with it, and closes it after the offer unless the line then ends in it.
std::string Completed(std::string kept, const std::string& offer) {
  if (kept.empty()) return offer;
  const char quote = kept.back();
  if (offer.starts_with(quote)) kept.pop_back();
  std::string word = kept + offer;
  if (!word.ends_with(quote)) word += quote;
  return word;
}

// The names are the archive's bytes: completing them runs nothing, and the word completed, as
// readline leaves it on the line, selects that entry when the shell hands it to extract.
TEST(Documentation, TheCompletionQuotesEntryNamesAndExpandsNothing) {
  testing::TTempDir dir;
  const std::string archive = dir.file("WARNAMES.DIR");
  // "1" comes first, so that the index 1 names another entry.
  const std::vector<std::string> names = {"1",
                                          "$(touch PWNED)",
                                          "`touch PWNED`",
                                          "TWO WORDS.DAT",
                                          "it's \"quoted\"",
                                          "*.DAT",
                                          "LINE\nBREAK.DAT",
                                          "CAF\xC9.DAT",
                                          "CAF\xC3\x89.DAT",
                                          "BACK\\SLASH",
                                          "A:B=C@D.DAT",
                                          "HI!",
                                          "NAME'"};
  std::vector<TNewEntry> entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    entries.push_back({names[i], testing::BytesOf("bytes of entry " + std::to_string(i))});
  }
  testing::WriteArchive(archive, entries);

  struct TCase {
    std::size_t entry;
    std::string typed;
    // What readline keeps of the typed word: up to a quote left open.
    std::string kept;
  };
  const TCase cases[] = {
      {0, "1", ""},
      {0, "'1", "'"},
      {1, "\\$", ""},
      {1, "\"$(", "\""},
      {2, "'`", "'"},
      {2, "\\`t", ""},
      {3, "TWO\\ W", ""},
      {3, "TW'O W", "TW'"},
      {3, "TWO\\ WORDS.DAT'", "TWO\\ WORDS.DAT'"},
      {4, "it", ""},
      {4, "\"it's \\\"", "\""},
      {5, "*", ""},
      {6, "LINE", ""},
      {6, "'LINE\\x0", "'"},
      {7, "CAF\\\\xC9", ""},
      {8, "\"CAF\\xC3", "\""},
      {9, "BACK", ""},
      {10, "A", ""},
      {11, "HI", ""},
      {11, "\"H", "\""},
      {11, "HI\"", "HI\""},
      {12, "'NA", "'"},
      {12, "NAME'", "NAME'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string offers = Completion(
        dir.path(), "tarvex extract " + Quoted(archive) + " -o - " + Quoted(c.typed), "\n");
    const auto count = std::count(offers.begin(), offers.end(), '\n');
    EXPECT_EQ(count, 1) << offers;
    if (count != 1) continue;
    const std::string word = Completed(c.kept, offers.substr(0, offers.size() - 1));
    EXPECT_EQ(BashOutput(dir.path(), "tarvex extract " + Quoted(archive) + " -o - " + word),
              "bytes of entry " + std::to_string(c.entry))
        << word;
  }

  // Nothing typed offers every name once; a pattern typed is matched as its own text.
  const std::string every =
      Completion(dir.path(), "tarvex extract " + Quoted(archive) + " -o - ''", "\n");
  EXPECT_EQ(std::count(every.begin(), every.end(), '\n'), std::ssize(names)) << every;
  EXPECT_EQ(Completion(dir.path(), "tarvex extract " + Quoted(archive) + " -o - '[A-Z]'", "|"), "");
  EXPECT_EQ(Completion(dir.path(), "tarvex extract " + Quoted(archive) + " -o - '?'", "|"), "");

  std::vector<std::string> files;
  for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
    files.push_back(file.path().filename().string());
  }
  EXPECT_EQ(files, std::vector<std::string>{"WARNAMES.DIR"});
}

}  // namespace
}  // namespace tarvex::cli
