// The command line in-process: each verb's help against its declaration,
// the errors the parser gives, and the JSON forms of show and stats against
// their text forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "cli.h"
#include "tool.h"

namespace wvtree {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Calls run() with argument lists and judges it by the exit status and the two captured streams.
// Apart from the parser errors, the tests compare outputs with each other rather than with stored
// text: help with the parameters that params_of finds in the app, one spelling with another, JSON
// with the text lines. The Sample tests work on a stream that SetUp builds from the demo outline,
// and a failed build there keeps their bodies from running. The text checks rely on column
// positions and separators, so a change to that layout has to be followed here.
struct Result {
  int status;
  std::string out, err;
};

// The arguments start at the verb, with no program name before it. Fresh streams for each call
// keep the output of one command out of the next.
Result tool(const std::vector<std::string> &args) {
  std::ostringstream out, err;
  int status = run(args, out, err);
  return {status, out.str(), err.str()};
}

// A final newline adds no empty line, so "a\nb\n" gives two entries, but a blank line in the
// middle is kept as an empty string. The row count in the show test depends on this.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs of blanks and newlines count as one separator, so indentation gives no empty word. Blank
// text gives an empty vector, so a caller that takes element 0 must know there is a word.
std::vector<std::string> words_of(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The usage line of a help text: everything before its first blank line.
std::string usage_of(const std::string &help) { return help.substr(0, help.find("\n\n")); }

TEST(CommandLine, HelpShowsWhatEachVerbDeclares) {
  for (const VerbDecl &decl : verbs()) {
    Values values;
    std::unique_ptr<CLI::App> app = make_app(decl, values);
    Result help = tool({decl.name, "--help"});
    ASSERT_EQ(help.status, kExitOk) << decl.name;
    EXPECT_EQ(tool({"help", decl.name}).out, help.out) << decl.name;
    std::string usage = usage_of(help.out);
    std::set<std::string> flags;
    for (const Param &p : params_of(*app)) {
      // The two leading spaces and the trailing one make this match a whole entry of the option
      // list: a flag that merely begins with the same letters, or a mention inside a sentence,
      // does not count.
      std::string head = "  " + p.names + (p.placeholder.empty() ? "" : " " + p.placeholder) + " ";
      EXPECT_NE(help.out.find(head), std::string::npos) << decl.name << ": " << p.names << " undescribed";
      // Looking for the first word alone keeps the check independent of how the rest is wrapped.
      // It needs a description with at least one word.
      EXPECT_NE(help.out.find(words_of(p.description)[0]), std::string::npos) << decl.name << ": " << p.names;
      for (const std::string &flag : p.flags) flags.insert(flag);
      // Operands have no flags, so emptiness is tested before back(). The help flag need not be in
      // the usage line, but it is already in the set, so the loop below accepts it there.
      if (p.flags.empty() || p.flags.back() != "--help") {
        std::string name = p.operand ? p.names : p.flags[0];
        EXPECT_NE(usage.find(name), std::string::npos) << decl.name << ": " << name << " not in " << usage;
      }
    }
    // Nothing in the usage line that the verb does not declare.
    for (std::string word : words_of(usage)) {
      word = word.substr(word.find_first_not_of("[("));
      if (!word.starts_with("-")) continue;
      // Cuts what usage notation leaves behind a flag: "[--json]" has become "--json]" above and
      // is looked up as "--json". Without such a character the whole word is used.
      EXPECT_TRUE(flags.count(word.substr(0, word.find_first_of("]).")))) << decl.name << ": " << word;
    }
    EXPECT_NE(tool({"--help"}).out.find("  " + decl.name + " "), std::string::npos) << decl.name;
  }
}

// Errors of the parser itself, beyond the golden cases: each names the
// option and what it takes, with the usage status.
TEST(CommandLine, ParserErrorsNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> said;
  };
  const std::vector<Case> cases = {
      {{"show", "x.wvt", "--range", "5"}, {"--range", "LOW HIGH"}},
      {{"show", "x.wvt", "--range", "1", "4294967296"}, {"--range", "0 to 4294967295", "4294967296"}},
      {{"show", "x.wvt", "--per-row=abc"}, {"--per-row", "1 to 65535", "abc"}},
      {{"show", "x.wvt", "--hide", "1,x"}, {"--hide", "0 to 7", "'x'"}},
      {{"show", "x.wvt", "--top"}, {"--top"}},
      {{"build", "x.outline"}, {"--output"}},
      {{"text", "x.wvt", "Beds"}, {"TEMPLATE"}},
      {{"pos", "x.wvt", "Beds", "--at", "3"}, {"--at", "NODE"}},
      {{"stats", "--", "-x.wvt", "more"}, {"'more'"}},
  };
  for (const Case &c : cases) {
    // The test creates none of the files named above, so the usage status shows that the arguments
    // are judged before a file is opened.
    Result r = tool(c.args);
    EXPECT_EQ(r.status, kExitUsage) << c.args[2] << ": " << r.err;
    EXPECT_TRUE(r.err.starts_with("wvtree " + c.args[0] + ": ")) << r.err;
    for (const std::string &s : c.said) EXPECT_NE(r.err.find(s), std::string::npos) << s << " in " << r.err;
  }
}

// The bundled sample notebook, built in a scratch directory.
class Sample : public ::testing::Test {
protected:
  // The process id keeps test processes running side by side apart. The temporary ofstream closes
  // at the end of its statement, so the outline is complete before build reads it.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("wvtree_command_line_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(path("book.outline")) << tool({"demo", "--outline"}).out;
    ASSERT_EQ(tool({"build", path("book.outline"), "-o", path("book.wvt")}).status, kExitOk);
  }
  // Runs even when the assertion in SetUp fails, so the directory goes in that case too.
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string &name) const { return (dir / name).string(); }
  fs::path dir;
};

// Ways of writing one command line that must give one result.
TEST_F(Sample, SpellingsOfOneCommandLineAgree) {
  const std::string book = path("book.wvt");
  // Repeating --hide or --collapse adds to the list, while a repeated --range replaces the earlier
  // one: 0 9 followed by 0 99 equals 0 99 alone. After "--" the next word is an operand.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> same = {
      {{"show", book, "--hide", "0", "--hide", "2"}, {"show", book, "--hide", "0,2"}},
      {{"show", book, "--per-row=3"}, {"show", "--per-row", "3", book}},
      {{"show", book, "--range", "0", "9", "--range", "0", "99"}, {"show", book, "--range", "0", "99"}},
      {{"show", book, "--collapse", "Birds", "--collapse", "Plants"},
       {"show", book, "--collapse", "Birds,Plants"}},
      {{"export", book, "--json", "--output", "-"}, {"export", book, "--json"}},
      {{"stats", "--", book}, {"stats", book}},
  };
  for (const auto &[one, other] : same) {
    Result a = tool(one), b = tool(other);
    EXPECT_EQ(a.status, kExitOk) << one[2] << ": " << a.err;
    EXPECT_EQ(a.out, b.out) << one[2];
    EXPECT_EQ(a.err, b.err) << one[2];
  }
}

TEST_F(Sample, ShowGivesTheRowsOfTheText) {
  // A range too narrow for the rows, and a collapsed branch.
  std::vector<std::string> args = {"show", path("book.wvt"), "--range", "0", "20", "--collapse", "Birds"};
  Result text = tool(args);
  args.push_back("--json");
  Result json = tool(args);
  ASSERT_EQ(json.status, kExitOk) << json.err;
  EXPECT_EQ(json.err, text.err); // the warning stays
  Json doc = Json::parse(json.out);
  EXPECT_EQ(doc["range"], Json({{"low", 0}, {"high", 20}}));
  std::vector<std::string> lines = lines_of(text.out);
  // Fatal, because the loop uses one index for both lists.
  ASSERT_EQ(doc["rows"].size(), lines.size());
  bool folded = false, outside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Json &row = doc["rows"][i];
    std::vector<std::string> words = words_of(lines[i]);
    // The mark is attached to the position: with --range 0 20, position 20 reads "20" and 21 would
    // read "21!".
    bool marked = words[0].ends_with("!");
    EXPECT_EQ(std::to_string(row["position"].get<uint32_t>()) + (marked ? "!" : ""), words[0]) << lines[i];
    EXPECT_EQ(row["outside"].get<bool>(), marked) << lines[i];
    EXPECT_EQ(row["outside"].get<bool>(), row["position"].get<uint32_t>() > 20) << lines[i];
    outside |= marked;
    // A row with pages is checked by the first 12 bytes of each title and then left, since the
    // title and state checks below are for branch rows.
    if (row.contains("pages")) {
      // Each page in its column; a long title is cut to fit it.
      for (const Json &page : row["pages"])
        EXPECT_NE(lines[i].find(page["title"].get<std::string>().substr(0, 12)), std::string::npos)
            << lines[i];
      continue;
    }
    EXPECT_NE(lines[i].find(row["title"].get<std::string>()), std::string::npos) << lines[i];
    // Comparing two booleans also demands that the mark is absent from a branch that is not
    // collapsed.
    EXPECT_EQ(row["state"] == "collapsed", lines[i].find("\u25b8") != std::string::npos) << lines[i];
    if (row["state"] == "collapsed") {
      folded = true;
      EXPECT_NE(lines[i].find("(" + std::to_string(row["foldedPages"].get<uint32_t>()) + " pages)"),
                std::string::npos);
    }
  }
  // Without these two, a sample with no collapsed or out-of-range row would pass with those checks
  // never exercised.
  EXPECT_TRUE(folded);
  EXPECT_TRUE(outside);
}

TEST_F(Sample, StatsGivesTheCountsOfTheText) {
  Result text = tool({"stats", path("book.wvt")});
  Result json = tool({"stats", path("book.wvt"), "--json"});
  ASSERT_EQ(json.status, kExitOk) << json.err;
  Json doc = Json::parse(json.out);
  std::map<std::string, std::string> rows; // name -> value, as the text gives them
  // The name column is 20 characters wide, and its padding stays in the key. A line shorter than
  // that would make substr throw; a row that is absent later reads as an empty value and fails its
  // comparison.
  for (const std::string &line : lines_of(text.out)) rows[line.substr(0, 20)] = line.substr(20);
  EXPECT_EQ(std::to_string(doc["nodes"].get<size_t>()), rows["nodes               "]);
  EXPECT_EQ(std::to_string(doc["bytes"].get<size_t>()), rows["bytes               "]);
  EXPECT_EQ("node 1 (" + doc["top"]["title"].get<std::string>() + ")", rows["top                 "]);
  size_t sum = 0;
  for (const Json &level : doc["levels"]) {
    std::string name = "level " + std::to_string(level["level"].get<int>());
    // Pads the name to the key width: "level 3" has 7 characters and gets 13 spaces.
    EXPECT_EQ(std::to_string(level["nodes"].get<size_t>()), rows[name + std::string(20 - name.size(), ' ')]);
    sum += level["nodes"].get<size_t>();
  }
  // Each node belongs to one level, so the levels must add up to the total.
  EXPECT_EQ(sum, doc["nodes"].get<size_t>());
  EXPECT_EQ(doc["depth"]["levels"].get<size_t>(), doc["levels"].size());
  const Json &widest = doc["largestChildList"];
  EXPECT_TRUE(rows["largest child list  "].starts_with(std::to_string(widest["children"].get<size_t>()) +
                                                       ", node " +
                                                       std::to_string(widest["node"].get<uint32_t>())));
}

} // namespace
} // namespace wvtree
