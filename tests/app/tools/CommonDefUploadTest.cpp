// The definition upload against the test Krym, with .g2_Server_lu packages built in the test:
// the rows and files a good package writes, refusals (packages over their size limits among
// them), and what a malformed package or a failed write leaves behind: nothing of its own, in
// the database or in the temp folder.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "../mainwindow/ShellProgram.h"
#include "app/tools/CommonDefUpload.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/xml/FileTestKit.h"
#include "platform/zip/ZipBuilder.h"
#include "support/KrymFixture.h"

namespace {

namespace fs = std::filesystem;

// The 28 elements of a definition, in their usual order, with the texts of a good one.
std::vector<std::pair<std::string, std::string>> GoodDefinition() {
  return {{"QUICK_DESC", "Operator's rounds from DeraRed"},
          {"COLLECTOR_CONTEXT", "K30418"},
          {"COLLECTOR_TYPE", "Server"},
          {"COLLECTOR_COM", "k30418.Collector"},
          {"BROWSER_IMPLEMENTED", "True"},
          {"UD_REQ1", "true"},
          {"UD_REQ2", "false"},
          {"UD_REQ3", "TRUE"},
          {"UD_REQ4", ""},
          {"UD_REQ5", "true"},
          {"UD_CAPTION1", "Route"},
          {"UD_CAPTION2", "Point"},
          {"UD_CAPTION3", ""},
          {"UD_CAPTION4", "Question"},
          {"UD_CAPTION5", ""},
          {"BROWSER_CHM_ARTICLE_ID", "12067"},
          {"BROWSER_REQ1", "true"},
          {"BROWSER_REQ2", ""},
          {"BROWSER_REQ3", ""},
          {"BROWSER_REQ4", ""},
          {"BROWSER_REQ5", "true"},
          {"BROWSER_CAPTION1", "Route"},
          {"BROWSER_CAPTION2", ""},
          {"BROWSER_CAPTION3", ""},
          {"BROWSER_CAPTION4", ""},
          {"BROWSER_CAPTION5", "Last"},
          {"COLLECTOR_DATEADJUST_IMPLEMENTED", "True"},
          {"COLLECTOR_DATEADJUST_CAPTION", ""}};
}

// Replaces only "&" and "<", which is all that element text needs; quotes and ">" pass through
// unchanged, so "Operator's" reaches the XML as written.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
  return out;
}

// A feature's children as (tag, text).
using Feature = std::vector<std::pair<std::string, std::string>>;

// Writes the elements in the order given, inside g2_server_lu. The g2_lu_f_lu block is written
// only when features holds a value: nullopt leaves it out entirely, while an empty vector writes
// it with no feature in it. Tag names are not escaped, so callers pass plain tags.
std::string DefinitionXml(const std::vector<std::pair<std::string, std::string>>& elements,
                          const std::optional<std::vector<Feature>>& features) {
  std::string xml = "<?xml version=\"1.0\"?>\n<definition>\n  <g2_server_lu>\n";
  for (const auto& [tag, text] : elements) xml += "    <" + tag + ">" + Escaped(text) + "</" + tag + ">\n";
  xml += "  </g2_server_lu>\n";
  if (features) {
    xml += "  <g2_lu_f_lu>\n";
    for (const Feature& f : *features) {
      xml += "    <feature>";
      for (const auto& [tag, text] : f) xml += "<" + tag + ">" + Escaped(text) + "</" + tag + ">";
      xml += "</feature>\n";
    }
    xml += "  </g2_lu_f_lu>\n";
  }
  return xml + "</definition>\n";
}

// Builds a feature with all three children. KEY_DESC is derived from the key, for example "A_KEY"
// gives "What A_KEY means", and FeatureRows checks against that text.
Feature GoodFeature(const std::string& key, const std::string& value) {
  return {{"KEYVALUE", key}, {"CURVALUE", value}, {"KEY_DESC", "What " + key + " means"}};
}

// Each test gets its own random collector key. All of its definition, feature and file rows hang
// off that key, so TearDown can find and delete them without touching other data.
class DefinitionUpload : public shelltest::ShellProgram {
 protected:
  void SetUp() override {
    ShellProgram::SetUp();
    ASSERT_TRUE(PointAtTestKrym());
    ASSERT_TRUE(testsupport::RequireDatabase(db_));
    std::random_device rd;
    // rd() % 2000000000u lies in 0..1999999999, so the key lies in 100000..2000099999. That is
    // always six to ten digits and stays below the 32-bit signed limit.
    collector_ = std::to_string(100000 + rd() % 2000000000u);
    // Follows the pattern key-locale-version, matching the default package's "EN" locale and
    // "1.0.8" version. FileRows and the file checks look rows up under this name.
    dirName_ = collector_ + "-EN-1.0.8";
  }
  void TearDown() override {
    // An ASSERT failing in SetUp returns before collector_ is set. The empty key then skips
    // deletes that would otherwise match "lu_id = " with nothing after it.
    if (!collector_.empty()) {
      Exec("delete from g2_server_lu where lu_id = " + collector_);
      Exec("delete from g2_lu_f_lu where lu_id = " + collector_);
      // The prefix match also removes file rows the test wrote under another locale or version of
      // the same key.
      Exec("delete from files where dirname like '" + collector_ + "-%'");
    }
    ShellProgram::TearDown();
  }

  // Writes a package of the given members (the usual six unless told otherwise), and the extra
  // entries after them.
  std::string Package(const std::string& definitionXml, std::map<std::string, std::string> change = {},
                      const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    // The map is keyed by member name, so members go into the zip in name order, and a change
    // entry replaces a default member or adds a new one. version ends in a lone "\n", while
    // collector and locale end in "\r\n".
    std::map<std::string, std::string> members = {
        {"collector", "\"" + collector_ + "\",\"K30418 Collector\"\r\n"},
        {"locale", "EN\r\n"},
        {"version", "\"1.0.8\"\n"},
        {"definition.xml", definitionXml},
        {"help.chm", help_},
        {"Browser.exe", browser_},
    };
    for (auto& [name, content] : change) members[name] = content;
    ZipBuilder zip;
    // A change of "<absent>" leaves that member out of the package.
    for (const auto& [name, content] : members)
      if (content != "<absent>") zip.Add(name, content);
    // Extra entries bypass the map, so they can repeat a name already in the package; the
    // duplicate-name test relies on this.
    for (const auto& [name, content] : extra) zip.Add(name, content);
    // The counter gives each package in a test its own file, for example definition-1 and then
    // definition-2, so a later package never overwrites one still in use.
    const std::string path = (folder_ / ("definition-" + std::to_string(++packages_) + ".g2_Server_lu")).string();
    // Uses EXPECT because ASSERT cannot return from a function that returns a value. A failed
    // write is reported and the path is still returned.
    EXPECT_TRUE(zip.Write(path)) << zip.error();
    return path;
  }

  // afterUnpacking runs after each unpacking (the definition files first, then the help and
  // browser files), with its count, 1 or 2.
  bool Upload(const std::string& package, std::function<void(int)> afterUnpacking = nullptr) {
    // The upload asks for its package through this callback. The callback records the title,
    // filter and folder it was asked with in asked_ and returns the package path; an empty path
    // stands for no package chosen.
    CommonDefUpload upload(
        [this, package](const std::string& title, const std::string& filter, const std::string& folder) {
          asked_ = {title, filter, folder};
          return package;
        });
    int unpackings = 0;
    // The counter lives on this frame, which is safe because the callback runs only inside
    // UploadCurrentDefinition below. It is incremented before each call, so afterUnpacking sees 1
    // and then 2.
    if (afterUnpacking) upload.AfterUnpacking([&] { afterUnpacking(++unpackings); });
    return upload.UploadCurrentDefinition();
  }

  // Each call opens its own connection as QALROOT. Checks therefore see only what the upload
  // committed, not anything on its own connection.
  void Exec(const std::string& sql) {
    platform::db::Connection cnn;
    cnn.Open(testsupport::KrymFixture::OleDbString(db_, "QALROOT"));
    cnn.Execute(sql);
  }
  // The rows of a query as "a|b|c" texts, NULL for Null.
  std::vector<std::string> Rows(const std::string& sql) {
    platform::db::Connection cnn;
    cnn.Open(testsupport::KrymFixture::OleDbString(db_, "QALROOT"));
    platform::db::Recordset rs;
    rs.Open(sql, cnn);
    std::vector<std::string> rows;
    for (; !rs.Eof(); rs.MoveNext()) {
      std::string row;
      for (int i = 0; i < rs.FieldCount(); ++i) {
        const core::Value v = rs.Fields(i).Value();
        // The first field gets no separator, so the fields a, b and null give "a|b|NULL". The
        // first test splits such a text on "|", which works for its numeric ids.
        row += (i ? "|" : "") + (v.IsNull() ? std::string("NULL") : v.Text());
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> FileRows() {
    // Matches the exact folder name and orders by filename, so BROWSER.EXE comes before HELP.CHM.
    return Rows("select dirname, filename from files where dirname = '" + dirName_ + "' order by filename");
  }
  std::vector<std::string> DefinitionRows() {
    return Rows("select lu_id from g2_server_lu where lu_id = " + collector_);
  }
  // Nothing of an upload stays in the temp folder, whichever way it ended.
  bool NothingUnpacked() const {
    const fs::path temp = folder_ / "temp";
    std::error_code ec;
    // The error_code forms do not throw. A temp folder that is missing and one that is empty both
    // count as nothing unpacked.
    return !fs::exists(temp, ec) || fs::is_empty(temp, ec);
  }
  std::vector<std::string> FeatureRows() {
    return Rows("select keyvalue, curvalue, key_desc from g2_lu_f_lu where lu_id = " + collector_ +
                " order by keyvalue");
  }

  testsupport::TestDatabase db_;
  std::string collector_, dirName_;
  std::vector<std::string> asked_;
  int packages_ = 0;
  // Both lengths are given explicitly because the texts hold NUL bytes, where a constructor taking
  // a plain C string would stop. The first test checks the stored browser against the 11 given
  // here.
  const std::string help_ = std::string("ITSF\0\x03help pages\xff", 17);
  const std::string browser_ = std::string("MZ\x90\0browser", 11);
};

}  // namespace

TEST_F(DefinitionUpload, AGoodPackageWritesTheDefinitionItsFeaturesAndBothFiles) {
  const std::string package = Package(DefinitionXml(
      GoodDefinition(), std::vector<Feature>{GoodFeature("A_KEY", "1"), GoodFeature("B_KEY", "it's two")}));
  // On failure the message prints every prompt shown, so the refusal that ended the upload is
  // visible.
  ASSERT_TRUE(Upload(package)) << ::testing::PrintToString(presenter.Prompts());
  EXPECT_TRUE(presenter.boxes.empty());
  // The chooser is asked with a fixed title, a filter for the package extension, and the program
  // folder as its starting place.
  EXPECT_EQ(asked_, (std::vector<std::string>{"Please Locate your new Definition File.",
                                              "G2_Server_LU Files |*.g2_Server_lu", folder_.string()}));
  EXPECT_EQ(LogLines().back(), "Upload Successful");

  // The files, byte for byte, under the definition's name.
  EXPECT_EQ(FileRows(), (std::vector<std::string>{dirName_ + "|BROWSER.EXE", dirName_ + "|HELP.CHM"}));
  // One row of four scalar subqueries brings back the two file ids and the definition row's two
  // file-id columns together, as "a|b|c|d".
  const auto ids =
      Rows("select (select id from files where dirname = '" + dirName_ +
           "' and filename = 'HELP.CHM'), (select id from files where dirname = '" + dirName_ +
           "' and filename = 'BROWSER.EXE'), (select chm_file_id from g2_server_lu where lu_id = " + collector_ +
           "), (select browser_plugin_file_id from g2_server_lu where lu_id = " + collector_ + ")");
  ASSERT_EQ(ids.size(), 1u);
  // Splits that one row back into its four ids.
  const std::vector<std::string> id = [&] {
    std::vector<std::string> parts;
    std::stringstream ss(ids[0]);
    for (std::string p; std::getline(ss, p, '|');) parts.push_back(p);
    return parts;
  }();
  ASSERT_EQ(id.size(), 4u);
  EXPECT_EQ(id[0], id[2]) << "the help file's id";
  EXPECT_EQ(id[1], id[3]) << "the browser's id";
  // Compares the help data as hex text, so its NUL and high bytes are checked exactly. The browser
  // is checked by length only, against browser_'s 11 bytes.
  EXPECT_EQ(Rows("select encode(filedata, 'hex') from files where id = " + id[0]),
            std::vector<std::string>{"49545346000368656c70207061676573ff"});
  EXPECT_EQ(Rows("select length(filedata) from files where id = " + id[1]), std::vector<std::string>{"11"});

  // The definition row, column by column.
  EXPECT_EQ(Rows("select lu_id, lu_version, lu_locale_id, quick_desc, collector_context, collector_type, "
                 "collector_com, browser_implemented, ud_req1, ud_req2, ud_req3, ud_req4, ud_req5, ud_caption1, "
                 "ud_caption2, ud_caption3, ud_caption4, ud_caption5, browser_chm_article_id, browser_req1, "
                 "browser_req2, browser_req5, browser_caption1, browser_caption2, browser_caption5, "
                 "collector_dateadjust_imp, collector_dateadjust_caption from g2_server_lu where lu_id = " +
                 collector_),
            std::vector<std::string>{collector_ +
                                     "|1.0.8|EN|Operator's rounds from DeraRed|K30418|Server|k30418.Collector|"
                                     "0|-1|0|0|0|-1|Route|Point|NULL|Question|NULL|12067|-1|0|-1|Route|NULL|Last|"
                                     "-1|"});
  // In the row checked above, lowercase "true" in the UD and BROWSER req fields becomes -1, while
  // "false", "TRUE" and empty become 0. Empty UD and browser captions become NULL, but the empty
  // date-adjust caption comes back as an empty text, and the date-adjust "True" as -1. Features
  // come back in keyvalue order with "it's two" intact.
  EXPECT_EQ(FeatureRows(), (std::vector<std::string>{"A_KEY|1|What A_KEY means", "B_KEY|it's two|What B_KEY means"}));

  EXPECT_TRUE(NothingUnpacked());

  // The same definition again is refused and writes nothing.
  presenter.boxes.clear();
  // Same key again, this time without features: it is refused before anything is written.
  EXPECT_FALSE(Upload(Package(DefinitionXml(GoodDefinition(), std::nullopt))));
  EXPECT_EQ(presenter.Prompts(), std::vector<std::string>{"Definition already exists. Operation Aborted."});
  EXPECT_EQ(presenter.boxes[0].style, 0);
  // Still the two file rows and two feature rows of the first upload, neither doubled nor removed.
  EXPECT_EQ(FileRows().size(), 2u);
  EXPECT_EQ(FeatureRows().size(), 2u);
  EXPECT_TRUE(NothingUnpacked());
}

TEST_F(DefinitionUpload, APackageWithoutFeaturesWritesTheDefinitionRowOnly) {
  // nullopt leaves the g2_lu_f_lu element out, which must still give a definition row with no
  // feature rows.
  ASSERT_TRUE(Upload(Package(DefinitionXml(GoodDefinition(), std::nullopt))));
  EXPECT_EQ(DefinitionRows(), std::vector<std::string>{collector_});
  EXPECT_TRUE(FeatureRows().empty());
}

TEST_F(DefinitionUpload, AMalformedDefinitionLeavesNoRowAndNoFileBehind) {
  // Removes or adds one element around the 28 of a good definition.
  std::vector<std::pair<std::string, std::string>> short27 = GoodDefinition(), long29 = GoodDefinition();
  short27.pop_back();
  long29.push_back({"EXTRA", "x"});
  const std::string tooLong(2001, 'x');  // longer than the column takes
  std::vector<std::pair<std::string, std::string>> oversized = GoodDefinition();
  oversized[0].second = tooLong;
  const char* badXml = "Could not read XML File. G2_Server_LU file is in an incorrect state.";
  // An empty box means a refusal by the database, whose text is checked only by its ending.
  const struct {
    const char* what;
    std::string xml;
    std::string box;  // the start of the one box shown
  } cases[] = {
      {"27 children", DefinitionXml(short27, std::nullopt), badXml},
      {"29 children", DefinitionXml(long29, std::nullopt), badXml},
      {"a feature with two children after a good one",
       DefinitionXml(GoodDefinition(),
                     std::vector<Feature>{GoodFeature("A_KEY", "1"), {{"KEYVALUE", "B"}, {"CURVALUE", "2"}}}),
       badXml},
      {"text that is not XML", "<definition><g2_server_lu>", badXml},
      {"a definition the database refuses", DefinitionXml(oversized, std::nullopt), ""},
      {"a feature the database refuses after the definition was written",
       DefinitionXml(GoodDefinition(), std::vector<Feature>{GoodFeature("A_KEY", "1"), GoodFeature(tooLong, "2")}), ""},
  };
  // Every case uses the same key in a new package file. Each must leave nothing behind, so the
  // next case starts with no rows.
  for (const auto& c : cases) {
    presenter.boxes.clear();
    EXPECT_FALSE(Upload(Package(c.xml))) << c.what;
    ASSERT_EQ(presenter.boxes.size(), 1u) << c.what << ::testing::PrintToString(presenter.Prompts());
    const std::string& prompt = presenter.boxes[0].prompt;
    if (c.box.empty()) {
      // A database refusal ends in this fixed text after a leading part the test does not fix.
      // Requiring the prompt to be longer than the tail makes sure that leading part exists.
      const std::string tail = " Could not insert recordes into g2_lu or g2_lu_f_lu.";
      EXPECT_TRUE(prompt.size() > tail.size() && prompt.compare(prompt.size() - tail.size(), tail.size(), tail) == 0)
          << c.what << ": " << prompt;
    } else {
      EXPECT_EQ(prompt, c.box) << c.what;
    }
    // The last case fails after the definition row was written, so its row must be gone as well.
    EXPECT_TRUE(DefinitionRows().empty()) << c.what;
    EXPECT_TRUE(FeatureRows().empty()) << c.what;
    EXPECT_TRUE(FileRows().empty()) << c.what;
    EXPECT_TRUE(NothingUnpacked()) << c.what;
  }
}

TEST_F(DefinitionUpload, PackagesAndKeysThatCannotBeReadEndTheUploadEarly) {
  const std::string xml = DefinitionXml(GoodDefinition(), std::nullopt);
  // The trailing space is part of the expected prompt.
  const char* keysBox = "There was an error Reading the collector, locale, or version definition files. ";
  const struct {
    const char* what;
    std::map<std::string, std::string> change;
    std::vector<std::string> boxes;
  } cases[] = {
      {"no browser program", {{"Browser.exe", "<absent>"}}, {}},
      {"no version member", {{"version", "<absent>"}}, {}},
      {"a collector that is no number", {{"collector", "abc\r\n"}}, {keysBox}},
      {"a version that climbs out of the temp folder", {{"version", "..\r\n"}}, {keysBox}},
      {"a locale with a folder in it", {{"locale", "EN/../../x"}}, {keysBox}},
  };
  // A missing browser or version member ends the upload with no box at all. A collector that is
  // not a number, or a version or locale holding a path, ends it with keysBox.
  for (const auto& c : cases) {
    presenter.boxes.clear();
    EXPECT_FALSE(Upload(Package(xml, c.change))) << c.what;
    // The whole prompt list is compared, so the empty lists demand that no box was shown.
    EXPECT_EQ(presenter.Prompts(), c.boxes) << c.what;
    EXPECT_TRUE(FileRows().empty()) << c.what;
    EXPECT_TRUE(DefinitionRows().empty()) << c.what;
    EXPECT_TRUE(NothingUnpacked()) << c.what;
  }

  // No package chosen: nothing is said here (the main window reports it).
  presenter.boxes.clear();
  // The chooser returns an empty path here, which stands for the user choosing nothing.
  EXPECT_FALSE(Upload(""));
  EXPECT_TRUE(presenter.boxes.empty());
}

// Members are held to limits of the program's own (1 MB for the key files, 256 MB for the help
// file): what a member declares is weighed before it is unpacked, and its bytes are counted as
// they are written, so a bomb of a few kB that lies about its size stops at the limit.
TEST_F(DefinitionUpload, APackageOverAMembersLimitIsRefusedAndLeavesNothingBehind) {
  const std::string xml = DefinitionXml(GoodDefinition(), std::nullopt);
  // Two MiB of zeros compresses to far less than the 64 KB the loop allows for the package.
  const std::string zeros(2 * 1024 * 1024, '\0');
  const struct {
    const char* what;
    std::map<std::string, std::string> change;
    const char* lie;         // the member whose declared size is made up, or nullptr
    std::uint32_t declared;  // what it declares then
    std::string box;
  } cases[] = {
      {"a bomb: a collector of compressed zeros declaring 20 bytes",
       {{"collector", collector_ + "\r\n" + zeros}},
       "collector",
       20,
       "The definition package was refused: its member 'collector' is larger than the limit of 1 MB."},
      {"a locale declaring more than its limit",
       {{"locale", "EN\r\n" + std::string(1024 * 1024, ' ')}},
       nullptr,
       0,
       "The definition package was refused: its member 'locale' is larger than the limit of 1 MB."},
      {"a help file declaring 300 MB",
       {},
       "help.chm",
       300u * 1024 * 1024,
       "The definition package was refused: its member 'help.chm' is larger than the limit of 256 MB."},
  };
  for (const auto& c : cases) {
    presenter.boxes.clear();
    const std::string package = Package(xml, c.change);
    // DeclareSize rewrites the size the package records for that member. The locale case keeps its
    // real size: "EN\r\n" plus 1048576 spaces is 1048580 bytes, four over 1 MiB.
    if (c.lie) {
      ASSERT_TRUE(ZipBuilder::DeclareSize(package, c.lie, c.declared)) << c.what;
    }
    // Keeping the package small shows the refusal comes from the member's size, not from the size
    // of the package.
    EXPECT_LT(fs::file_size(package), 64u * 1024) << c.what << ": a small package";
    EXPECT_FALSE(Upload(package)) << c.what;
    ASSERT_EQ(presenter.boxes.size(), 1u) << c.what << ::testing::PrintToString(presenter.Prompts());
    EXPECT_EQ(presenter.boxes[0].prompt, c.box) << c.what;
    EXPECT_EQ(presenter.boxes[0].style, 48) << c.what;
    EXPECT_TRUE(FileRows().empty()) << c.what;
    EXPECT_TRUE(DefinitionRows().empty()) << c.what;
    EXPECT_TRUE(NothingUnpacked()) << c.what;
  }

  // A good package after them goes in as usual.
  presenter.boxes.clear();
  // A good package after three refusals still succeeds, so no refusal left anything behind that
  // blocks this key.
  EXPECT_TRUE(Upload(Package(xml))) << ::testing::PrintToString(presenter.Prompts());
  EXPECT_EQ(FileRows().size(), 2u);
  EXPECT_TRUE(NothingUnpacked());
}

TEST_F(DefinitionUpload, TargetSettingsThatFailEndTheUploadBeforeThePackageIsAskedFor) {
  const std::string package = Package(DefinitionXml(GoodDefinition(), std::nullopt));
  // An empty provider setting is refused before any connection is tried.
  Set("VORNKRYM\\VORNKRYM_CONNECTION_PROVIDER", "");
  EXPECT_FALSE(Upload(package));
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].prompt, "Unable to init Vorn Krym Connection Manager");
  EXPECT_EQ(presenter.boxes[0].style, 48);

  // The test Krym is set again, now in a form whose connection the upload is expected to fail.
  ASSERT_TRUE(PointAtTestKrym(1));
  presenter.boxes.clear();
  EXPECT_FALSE(Upload(package));
  ASSERT_EQ(presenter.boxes.size(), 1u);
  // rfind with a start of 0 succeeds only at the very start, so this tests the prompt's prefix.
  EXPECT_EQ(presenter.boxes[0].prompt.rfind("Error :\r\n", 0), 0u) << presenter.boxes[0].prompt;
  EXPECT_EQ(presenter.boxes[0].title, "Failed to connect to Vorn Krym");
  EXPECT_EQ(presenter.boxes[0].style, 48);
  // asked_ is never cleared, so an empty asked_ here means neither upload reached the chooser.
  EXPECT_TRUE(asked_.empty()) << "no package was asked for";
  EXPECT_TRUE(DefinitionRows().empty());
}

// The files of an earlier package of the same key (its definition row since removed) stand in
// FILES; a refused upload gives them back exactly as they were, their time stamps to the
// microsecond, and deletes only the rows it made.
TEST_F(DefinitionUpload, ARefusedUploadLeavesTheFileRowsItFoundAsItFoundThem) {
  std::vector<std::pair<std::string, std::string>> short27 = GoodDefinition();
  short27.pop_back();
  const std::string refused = DefinitionXml(short27, std::nullopt);
  const std::string tooLong(2001, 'x');
  const std::string refusedByTheDatabase =
      DefinitionXml(GoodDefinition(), std::vector<Feature>{GoodFeature("A_KEY", "1"), GoodFeature(tooLong, "2")});
  // xml binds to refused and refusedByTheDatabase, which outlive the cases array.
  const struct {
    const char* what;
    const std::string& xml;
    const char* help;  // the time stamps of the rows that stand there before (nullptr: no row)
    const char* browser;
  } cases[] = {
      {"both rows there, a definition of 27 children", refused, "2025-03-04 05:06:07.123456",
       "2024-12-31 23:59:59.999999"},
      {"the help file's row only", refused, "2025-03-04 05:06:07.999999", nullptr},
      {"the browser's row only", refused, nullptr, "1899-12-29 06:00:00.000001"},
      {"both rows there, a feature the database refuses", refusedByTheDatabase, "2078-06-30 12:34:56.654321",
       "2025-03-04 05:06:07.000001"},
      {"whole seconds and milliseconds", refused, "2025-03-04 05:06:07.123", "2024-12-31 23:59:59"},
  };
  // The timestamp is shown to the microsecond, and coalesce turns a NULL user or NULL data into
  // the text NULL. Rows left behind then compare as plain texts.
  const std::string rowsSql =
      "select id, dirname, filename, coalesce(audituser, 'NULL'), "
      "to_char(audittimestamp, 'YYYY-MM-DD HH24:MI:SS.US'), "
      "coalesce(encode(filedata, 'hex'), 'NULL') from files where dirname = '" +
      dirName_ + "' order by filename";
  for (const auto& c : cases) {
    // Clears the rows of the previous case, so each case starts from only the rows it inserts.
    Exec("delete from files where dirname = '" + dirName_ + "'");
    // The help row has no user and four data bytes; the browser row has user 'earlier' and no
    // data. Each column's NULL case is thereby covered by one row or the other.
    if (c.help)
      Exec("insert into files (dirname, filename, audituser, audittimestamp, filedata) values ('" + dirName_ +
           "', 'HELP.CHM', null, '" + c.help + "', '\\x00ff0102'::bytea)");
    if (c.browser)
      Exec("insert into files (dirname, filename, audituser, audittimestamp, filedata) values ('" + dirName_ +
           "', 'BROWSER.EXE', 'earlier', '" + c.browser + "', null)");
    const std::vector<std::string> before = Rows(rowsSql);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(c.help != nullptr) + (c.browser != nullptr)) << c.what;
    for (const char* stamp : {c.help, c.browser}) {
      if (!stamp) continue;
      std::string shown = stamp;
      // Pads the stamp to the 26 characters the query prints. "2024-12-31 23:59:59" becomes
      // "2024-12-31 23:59:59.000000", and "2025-03-04 05:06:07.123" becomes "...07.123000".
      if (shown.size() == 19) shown += ".";
      shown.resize(26, '0');
      EXPECT_NE(::testing::PrintToString(before).find(shown), std::string::npos) << shown << " is what stands there";
    }

    presenter.boxes.clear();
    EXPECT_FALSE(Upload(Package(c.xml))) << c.what;
    EXPECT_EQ(presenter.boxes.size(), 1u) << c.what << ::testing::PrintToString(presenter.Prompts());
    // Equality includes id. The upload must therefore give back the rows it found, rather than
    // delete them and insert copies.
    EXPECT_EQ(Rows(rowsSql), before) << c.what;
    EXPECT_TRUE(DefinitionRows().empty()) << c.what;
    EXPECT_TRUE(FeatureRows().empty()) << c.what;
    EXPECT_TRUE(NothingUnpacked()) << c.what;
  }
}

// The upload's folders are the program folder's own: where temp, or a folder in it, is a link
// to a folder elsewhere, nothing is unpacked there and the clean-up removes nothing there.
TEST_F(DefinitionUpload, LinksInTheTempFolderAreNotFollowed) {
  // Covers the members unpacked straight into temp and the two files under EN/1.0.8, where the
  // second unpacking puts the help and browser files.
  const std::vector<std::string> sentinels = {"collector", "locale",      "version",           "definition.xml",
                                              "help.chm",  "Browser.exe", "EN/1.0.8/help.chm", "EN/1.0.8/Browser.exe"};
  const struct {
    const char* what;
    std::string link;  // below the program folder
  } cases[] = {
      {"temp a link", "temp"},
      {"the collector's folder a link", "temp/" + collector_},
  };
  for (const auto& c : cases) {
    const fs::path outside = folder_ / "outside";
    // remove_all on a link removes the link, not what it points to. Each case therefore starts
    // with a fresh outside folder and no temp.
    fs::remove_all(outside);
    fs::remove_all(folder_ / "temp");
    for (const std::string& name : sentinels) {
      fs::create_directories((outside / name).parent_path());
      std::ofstream(outside / name) << "keep " << name;
    }
    // In the first case the parent is folder_ itself. In the second, this creates a real temp
    // folder holding the link.
    fs::create_directories((folder_ / c.link).parent_path());
    fs::create_directory_symlink(outside, folder_ / c.link);

    presenter.boxes.clear();
    EXPECT_FALSE(Upload(Package(DefinitionXml(GoodDefinition(), std::nullopt)))) << c.what;
    // The refusal names the path of the link it met.
    EXPECT_EQ(presenter.Prompts(),
              std::vector<std::string>{"The definition package cannot be unpacked: " + (folder_ / c.link).string() +
                                       " is a link or a file, not a folder."})
        << c.what;
    EXPECT_TRUE(fs::is_symlink(folder_ / c.link)) << c.what;
    for (const std::string& name : sentinels) {
      std::ifstream in(outside / name);
      std::string text;
      std::getline(in, text);
      EXPECT_EQ(text, "keep " + name) << c.what;
    }
    std::size_t files = 0;
    // recursive_directory_iterator does not follow directory links by default. Exactly eight
    // regular files means nothing was added outside.
    for (const auto& entry : fs::recursive_directory_iterator(outside)) files += entry.is_regular_file();
    EXPECT_EQ(files, sentinels.size()) << c.what << ": nothing added outside";
    EXPECT_TRUE(FileRows().empty()) << c.what;
    EXPECT_TRUE(DefinitionRows().empty()) << c.what;
  }
  // Removes the link the last case left in the program folder; outside itself is not touched.
  fs::remove_all(folder_ / "temp");
}

TEST_F(DefinitionUpload, APackageWithTwoMembersOfOneNameIsRefusedNamingIt) {
  const std::string xml = DefinitionXml(GoodDefinition(), std::nullopt);
  const struct {
    const char* what;
    // The second member is passed as an extra entry, so it is added after the usual six.
    std::pair<std::string, std::string> second;
    const char* member;
  } cases[] = {
      {"a second definition in a folder", {"old/definition.xml", "<definition/>"}, "definition.xml"},
      {"a second help file in capitals", {"HELP.CHM", "other help"}, "help.chm"},
  };
  for (const auto& c : cases) {
    presenter.boxes.clear();
    EXPECT_FALSE(Upload(Package(xml, {}, {c.second}))) << c.what;
    ASSERT_EQ(presenter.boxes.size(), 1u) << c.what << ::testing::PrintToString(presenter.Prompts());
    // The refusal names the usual member both for a copy in a subfolder and for one differing only
    // in case.
    EXPECT_EQ(presenter.boxes[0].prompt, "The definition package was refused: it holds more than one member named '" +
                                             std::string(c.member) + "'.")
        << c.what;
    EXPECT_EQ(presenter.boxes[0].style, 48) << c.what;
    EXPECT_TRUE(FileRows().empty()) << c.what;
    EXPECT_TRUE(DefinitionRows().empty()) << c.what;
    EXPECT_TRUE(NothingUnpacked()) << c.what;
  }
}

// A member swapped, after it was unpacked, for a link to a file the upload must not read (or for
// another file) refuses the upload: nothing of that file reaches Krym, no row stays behind, and
// the file itself is left alone.
TEST_F(DefinitionUpload, AMemberSwappedAfterUnpackingIsRefusedAndNothingOfItsStandInIsRead) {
  // The file is readable only by its owner.
  const fs::path secret = folder_ / "secret.txt";
  const std::string secretText = "root:only:secret";
  std::ofstream(secret, std::ios::binary) << secretText;
  ::chmod(secret.c_str(), 0600);
  // The second unpacking puts the help and browser files under temp/key/locale/version. The first
  // puts definition.xml and collector straight into temp.
  const std::string keyFolder = "temp/" + collector_ + "/EN/1.0.8/";
  const struct {
    const char* what;
    int unpacking;       // after which unpacking the swap is made
    std::string member;  // below the program folder
    bool link;           // a link to the secret file, or the secret file itself moved in
  } cases[] = {
      {"help.chm a link", 2, keyFolder + "help.chm", true},
      {"Browser.exe a link", 2, keyFolder + "Browser.exe", true},
      {"help.chm another file", 2, keyFolder + "help.chm", false},
      {"definition.xml a link", 1, "temp/definition.xml", true},
      {"collector a link", 1, "temp/collector", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    presenter.boxes.clear();
    const fs::path member = folder_ / c.member;
    // The swap runs only after the chosen unpacking: it removes the unpacked member and puts the
    // link or the copy in its place.
    const bool uploaded = Upload(Package(DefinitionXml(GoodDefinition(), std::nullopt)), [&](int unpacking) {
      if (unpacking != c.unpacking) return;
      fs::remove(member);
      if (c.link) {
        fs::create_symlink(secret, member);
      } else {
        fs::copy_file(secret, member);
      }
    });
    EXPECT_FALSE(uploaded);
    EXPECT_EQ(presenter.Prompts(),
              std::vector<std::string>{"The definition package was refused: " + member.string() +
                                       " was replaced after it was unpacked. Nothing of what stands there now was "
                                       "read."});
    EXPECT_TRUE(FileRows().empty());
    EXPECT_TRUE(DefinitionRows().empty());
    // Searches every FILES row for the secret's bytes. coalesce makes a row with no data give
    // position 0 rather than NULL.
    EXPECT_TRUE(Rows("select id from files where position(convert_to('" + secretText +
                     "', 'UTF8') in coalesce(filedata, ''::bytea)) > 0")
                    .empty())
        << "the secret reached FILES";
    // The secret file must still hold its original text.
    EXPECT_EQ(ReadFile(secret.string()), secretText);
  }
  // Removes the temp folder and whatever the cases left in it.
  fs::remove_all(folder_ / "temp");
}
