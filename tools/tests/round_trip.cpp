// Round trips through the tool in-process: outline and JSON to a stream and
// back, standard output, the limits of both forms, display widths, and the
// version macros against the project's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "forms.h"
#include "tool.h"
#include "utf8.h"
#include "wvtreen.h"

namespace wvtree {
namespace {

namespace fs = std::filesystem;

// Sends outlines and JSON through the build and export verbs and compares what comes back with the
// expected text. build_and_export is the common path: it writes the source, builds a stream beside
// it and exports that, leaving the stream for further exports in the same test. Inputs that must
// be refused go through tool() directly, because the helper expects its build to succeed. The last
// two tests need no files and check the width functions and the version macros by themselves.
struct Result {
  int status;
  std::string out, err;
};

// A scratch directory per test, removed afterwards.
class RoundTrip : public ::testing::Test {
protected:
  // The directory name joins process id and test name, so tests do not share files. It is emptied
  // first because a run that was cut short may have left one under the same name.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("wvtree_round_trip_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string &name) const { return (dir / name).string(); }
  // Binary mode keeps the byte order mark and the "\r\n" of the test texts as written. The stream
  // closes at the end of the statement, before the tool opens the file.
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  // A file that cannot be opened reads as an empty string.
  std::string read(const std::string &name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  Result tool(const std::vector<std::string> &args) const {
    std::ostringstream out, err;
    int status = run(args, out, err);
    return {status, out.str(), err.str()};
  }
  // Builds text (named name) into a stream and exports it as form.
  Result build_and_export(const std::string &name, const std::string &text, const std::string &form) {
    write(name, text);
    Result built = tool({"build", path(name), "-o", path(name + ".wvt")});
    // A fatal assertion cannot be used in a function that returns a value, so after a failed build
    // the export still runs and the caller sees its status.
    EXPECT_EQ(built.status, kExitOk) << built.err;
    return tool({"export", path(name + ".wvt"), form});
  }

  fs::path dir;
};

// Only the edges of a line are cleaned: "//" opens a comment at the start of a line, but after "-
// Chives" it belongs to the title, as do the double spaces around it.
constexpr char kMessyOutline[] = "\xEF\xBB\xBF// A comment, blanks and indentation, all dropped.\n"
                                 "=   Garden  \n"
                                 "\n"
                                 "# Beds\n"
                                 "##\tHerbs, and more\n"
                                 "    -  Basil\n"
                                 "\t- Chives  //  not a comment\n"
                                 "## Empty\n"
                                 "# Shed\n"
                                 "## Tools\n"
                                 "- Rake\r\n";

// One space after each marker, no indentation and plain newlines. "Empty" stays although it has no
// items.
constexpr char kCanonicalOutline[] = "= Garden\n"
                                     "# Beds\n"
                                     "## Herbs, and more\n"
                                     "- Basil\n"
                                     "- Chives  //  not a comment\n"
                                     "## Empty\n"
                                     "# Shed\n"
                                     "## Tools\n"
                                     "- Rake\n";

// The first pass shows the clean-up, the second that the clean form is a fixed point and gives no
// warning.
TEST_F(RoundTrip, OutlineComesBackCanonicalAndThenUnchanged) {
  Result first = build_and_export("messy.outline", kMessyOutline, "--outline");
  ASSERT_EQ(first.status, kExitOk) << first.err;
  EXPECT_EQ(first.out, kCanonicalOutline);
  Result second = build_and_export("canonical.outline", first.out, "--outline");
  EXPECT_EQ(second.out, kCanonicalOutline);
  EXPECT_EQ(second.err, "");
}

// Garden is level 3, so its headings are levels 2 and 1 and the items level 0. In the compact text
// "Empty" has no children member and still comes back as a heading, since its depth decides that.
TEST_F(RoundTrip, JsonComesBackTheSameAndAnyLayoutGivesThatForm) {
  Result json = build_and_export("garden.outline", kCanonicalOutline, "--json");
  ASSERT_EQ(json.status, kExitOk) << json.err;
  Result again = build_and_export("garden.json", json.out, "--json");
  EXPECT_EQ(again.out, json.out);
  // The same tree written on one line, with the members in another order.
  std::string compact =
      R"({"children":[{"title":"Beds","children":[{"children":[{"title":"Basil"},)"
      R"({"title":"Chives  //  not a comment"}],"title":"Herbs, and more"},{"title":"Empty"}]},)"
      R"({"title":"Shed","children":[{"title":"Tools","children":[{"title":"Rake"}]}]}],)"
      R"("level":3,"title":"Garden","format":"wvtree tree 1"})";
  EXPECT_EQ(build_and_export("compact.json", compact, "--json").out, json.out);
  EXPECT_EQ(build_and_export("compact2.json", compact, "--outline").out, kCanonicalOutline);
}

// Plans is level 4, which puts Someday at 3 and Maybe at 2. No branch reaches level 1, and the
// outline has no place for the level number, so that export must fail and print nothing.
TEST_F(RoundTrip, OnlyJsonKeepsARootAboveItsDeepestBranch) {
  std::string json = "{\"format\": \"wvtree tree 1\", \"title\": \"Plans\", \"level\": 4,\n"
                     " \"children\": [{\"title\": \"Someday\", \"children\": [{\"title\": \"Maybe\"}]}]}";
  Result back = build_and_export("plans.json", json, "--json");
  ASSERT_EQ(back.status, kExitOk) << back.err;
  EXPECT_NE(back.out.find("\"level\": 4"), std::string::npos);
  Result outline = tool({"export", path("plans.json.wvt"), "--outline"});
  EXPECT_EQ(outline.status, kExitBad);
  EXPECT_NE(outline.err.find("no branch of level 1"), std::string::npos) << outline.err;
  EXPECT_EQ(outline.out, "");
}

TEST_F(RoundTrip, StandardOutputHoldsTheStreamAloneAndTitlesGoWhereTold) {
  write("garden.outline", kCanonicalOutline);
  ASSERT_EQ(tool({"build", path("garden.outline"), "-o", path("file.wvt")}).status, kExitOk);
  // Moves into the scratch directory so that a file wrongly created as "-" would land where the
  // checks below look for it.
  fs::current_path(dir);
  Result piped = tool({"build", "garden.outline", "-o", "-"});
  EXPECT_EQ(piped.status, kExitOk) << piped.err;
  EXPECT_EQ(piped.out, read("file.wvt"));
  EXPECT_FALSE(fs::exists(dir / "-"));
  EXPECT_FALSE(fs::exists(dir / "-.titles"));
  Result titled = tool({"build", "garden.outline", "-o", "-", "--titles", "piped.titles"});
  EXPECT_EQ(titled.out, read("file.wvt"));
  // The named titles file must equal the one that the first build put beside its stream.
  EXPECT_EQ(read("piped.titles"), read("file.wvt.titles"));
  EXPECT_EQ(tool({"export", "file.wvt", "--outline", "-o", "back.outline"}).status, kExitOk);
  EXPECT_EQ(read("back.outline"), kCanonicalOutline);
  // The working directory belongs to the whole process, so it is moved out before TearDown deletes
  // this one.
  fs::current_path(dir.parent_path());
}

// An outline or JSON form whose one child list holds 65536 items.
std::string crowded_outline() {
  std::string text = "= Root\n# Big\n";
  for (int i = 0; i < 65536; ++i) text += "- p\n";
  return text;
}
std::string crowded_json() {
  // Level 2 for the root makes "Big" level 1 and its children pages.
  std::string text = R"({"format": "wvtree tree 1", "title": "Root", "level": 2, "children": [)"
                     R"({"title": "Big", "children": [)";
  for (int i = 0; i < 65536; ++i) text += std::string(i ? "," : "") + R"({"title": "p"})";
  return text + "]}]}";
}

TEST_F(RoundTrip, ReadErrorsNameTheirLineOrNode) {
  struct Case {
    std::string name, text, message;
  };
  // Columns count from 1: in the second line of utf8.json, ten characters stand before the R, so
  // the bad byte is at 12. The tab in tabbed.json is a JSON escape, so the control character
  // appears only once the string is decoded.
  const std::vector<Case> cases = {
      {"crowded.outline", crowded_outline(),
       ":65538: more than 65535 items under the heading 'Big' (line 2, depth 1)"},
      {"crowded.json", crowded_json(), ": children[0]: 'Big' holds 65536 children"},
      {"utf8.json", "{\"format\": \"wvtree tree 1\",\n\"title\": \"R\xC0\xAF\", \"level\": 1}",
       ":2: invalid UTF-8 (byte 0xc0 at column 12)"},
      {"surrogate.outline", "= Root\n- ok\n- \xED\xA0\x80\n", ":3: invalid UTF-8 (byte 0xed at column 3)"},
      {"deep.json", std::string(50, '[') + std::string(50, ']'), "nested more than 40 deep"},
      {"format.json", R"({"format": "wvtree tree 2", "title": "R", "level": 1})",
       "\"format\" must be \"wvtree tree 1\""},
      {"level.json", R"({"format": "wvtree tree 1", "title": "R", "level": 0})",
       "must be a whole number from 1 to 7"},
      {"tabbed.json", "{\"format\": \"wvtree tree 1\", \"title\": \"a\\tb\", \"level\": 1}",
       "title holds a control character"},
      {"overflow.json", "{\"format\": \"wvtree tree 1\",\n\"title\": \"R\", \"level\": 1e999}",
       ":2: number overflow parsing '1e999'"},
      {"array.json", "{\"format\": \"wvtree tree 1\", \"title\": \"R\", \"level\": 1, \"children\": [3]}",
       "children[0]: a node is an object"},
  };
  for (const Case &c : cases) {
    write(c.name, c.text);
    // The cases share one output name, so a stream left behind by one would also fail those after
    // it.
    Result r = tool({"build", path(c.name), "-o", path("out.wvt")});
    EXPECT_EQ(r.status, kExitBad) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.wvt")) << c.name;
  }
}

TEST(DisplayWidth, CountsColumnsAndCutsWholeCharacters) {
  struct Case {
    std::string text;
    size_t columns; // its display width
    size_t room;    // the width it is cut to
    std::string cut;
  };
  // The ellipsis takes one column of the room: "Basil" cut to 4 keeps three letters. For "ab" and
  // a wide character in a room of 4, three columns remain for text, the wide one would need a
  // fourth, and the result is 3 wide.
  const std::vector<Case> cases = {
      {"Basil", 5, 5, "Basil"},
      {"Basil", 5, 4, "Bas\u2026"},
      {"Caf\xC3\xA9", 4, 4, "Caf\xC3\xA9"},                     // precomposed
      {"Cafe\xCC\x81", 4, 4, "Cafe\xCC\x81"},                   // a combining accent takes no column
      {"Cafe\xCC\x81s", 5, 5, "Cafe\xCC\x81s"},                 // fits whole
      {"Cafe\xCC\x81s", 5, 4, "Caf\u2026"},                     // the accented letter goes with its mark
      {"\xE5\xA4\xA7\xE6\xA0\xB9", 4, 3, "\xE5\xA4\xA7\u2026"}, // two wide characters
      {"ab\xE5\xA4\xA7x", 5, 4, "ab\u2026"},                    // a wide one that does not fit
  };
  for (const Case &c : cases) {
    EXPECT_EQ(display_width(c.text), c.columns) << c.text;
    std::string cut = cut_to_width(c.text, c.room);
    EXPECT_EQ(cut, c.cut) << c.text;
    // At most, not exactly, because a wide character that is dropped can leave a column unused.
    EXPECT_LE(display_width(cut), c.room) << c.text;
    // Padding counts columns, not bytes: a cut that is 3 wide for a room of 4 gains three columns
    // to reach 6.
    EXPECT_EQ(display_width(pad_to_width(cut, c.room + 2)), c.room + 2) << c.text;
  }
}

// The numbers and the string are separate macros, so each is held against the project version;
// changing only one of them fails here.
TEST(Version, MacrosMatchTheProjectVersion) {
  std::string parts = std::to_string(WVTREEN_VERSION_MAJOR) + "." + std::to_string(WVTREEN_VERSION_MINOR) +
                      "." + std::to_string(WVTREEN_VERSION_PATCH);
  EXPECT_EQ(parts, WVTREE_PROJECT_VERSION);
  // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
  EXPECT_STREQ(WVTREEN_VERSION_STRING, WVTREE_PROJECT_VERSION);
}

} // namespace
} // namespace wvtree
