// The DeraRed source window: filling from the K30418 keys, the apply with its per-field warnings
// and refills, the logbook id, save, and the connection test against the test cluster.
#include <QCheckBox>
#include <QRadioButton>
#include <fstream>

#include "ConfigFormsFixture.h"
#include "app/config/CustomConfig.h"
#include "foundation/CommonGlobalsSettings.h"
#include "foundation/QALLoggerTXT.h"
#include "support/jet/JetFileWriter.h"

namespace configforms {
namespace {

// The title every per-field warning carries; the confirmation boxes below carry an empty title
// instead.
constexpr const char* kTitle = "K30418 Source configuration";
// The one box a successful apply ends with; the tests compare the whole recorded list against it,
// so any extra warning fails them.
const RecordedBox kApplied{"Settings applied.", 64, ""};

// Fixture for the source form; its helpers reach the type radio buttons and the notes check box by
// object name, so a renamed widget breaks them here.
class SourceForm : public ConfigForms {
 protected:
  // Checked on apply, this choice is stored as SourceDBType "2" (see the apply test).
  static QRadioButton* SqlServer(const QWidget& f) { return Child<QRadioButton>(f, "optDBType0"); }
  // Checked on apply, this choice is stored as SourceDBType "3".
  static QRadioButton* Access(const QWidget& f) { return Child<QRadioButton>(f, "optDBType1"); }
  static QCheckBox* Notes(const QWidget& f) { return Child<QCheckBox>(f, "chkLogNotes"); }

  // A login that the boxes can be checked against.
  void StoreLogin() {
    // Each key gets a value of its own so a box filled from the wrong key shows in the
    // comparisons.
    Set("K30418\\SourceDS", "stored-ds");
    Set("K30418\\SourceProvider", "stored-provider");
    Set("K30418\\SourceDB", "stored-db");
    Set("K30418\\SourceUserID", "stored-user");
    Set("K30418\\SourcePassword", "stored-password");
    // The two timeouts differ (15 and 30) so swapped timeout boxes are caught.
    Set("K30418\\SourceCnnTimeout", "15");
    Set("K30418\\SourceCmdTimeout", "30");
    // A non-empty customization, so the Access test can show that a blank box leaves it as stored.
    Set("K30418\\SourceCustomization", "Port=1;");
  }
  // The boxes of the test cluster's DeraRed database, in the SQL Server shape.
  void TypeTestCluster(const QWidget& f, const testsupport::TestDatabase& db) {
    // Shared by both connection tests; the failure test overwrites the password after it.
    SqlServer(f)->setChecked(true);
    Type(f, "txtProvider", "PostgreSQL Unicode");
    Type(f, "txtSourceDS", db.host);
    Type(f, "txtDb", "DERARED");
    Type(f, "txtUser", testsupport::TestDatabase::KrymUser());
    Type(f, "txtPass", testsupport::TestDatabase::KrymPassword());
    Type(f, "txtCustomizations", "Port=" + std::to_string(db.port) + ";");
  }
};

TEST_F(SourceForm, RefreshShowsTheStoredValues) {
  StoreLogin();
  struct Case {
    const char* type;
    bool sqlServer;
    const char* notes;
    bool notesChecked;
    const char* logbook;
    const char* logbookShown;
  };
  // Type "2" selects SQL Server and any other value, the empty one included, selects Access; notes
  // are checked for "true" and "TRUE" but not "yes"; the logbook id is shown as stored, untrimmed,
  // except that an empty one shows as "0".
  for (const Case& c : {Case{"2", true, "true", true, "12", "12"}, Case{"3", false, "FALSE", false, "", "0"},
                        Case{"4", false, "yes", false, " 7 ", " 7 "}, Case{"", false, "TRUE", true, "x", "x"}}) {
    Set("K30418\\SourceDBType", c.type);
    Set("K30418\\AddNotesToLogbook", c.notes);
    Set("K30418\\LogbookId", c.logbook);
    // A new form per case, built after the keys are set, so it fills from this case's values.
    CustomConfig form(Icons());
    EXPECT_EQ(SqlServer(form)->isChecked(), c.sqlServer) << c.type;
    EXPECT_EQ(Access(form)->isChecked(), !c.sqlServer) << c.type;
    EXPECT_EQ(Notes(form)->isChecked(), c.notesChecked) << c.notes;
    EXPECT_EQ(Text(form, "txtLogBookId"), c.logbookShown);
    EXPECT_EQ(Text(form, "txtSourceDS"), "stored-ds");
    EXPECT_EQ(Text(form, "txtProvider"), "stored-provider");
    EXPECT_EQ(Text(form, "txtDb"), "stored-db");
    EXPECT_EQ(Text(form, "txtUser"), "stored-user");
    EXPECT_EQ(Text(form, "txtPass"), "stored-password");
    EXPECT_EQ(Text(form, "txtCnnTimeout"), "15");
    EXPECT_EQ(Text(form, "txtCommandTimeout"), "30");
    EXPECT_EQ(Text(form, "txtCustomizations"), "Port=1;");
  }
  // Filling the form never shows a box, whatever the stored values.
  EXPECT_TRUE(Boxes().empty());
  CustomConfig form(Icons());
  // The password box masks its text and the schema box stays hidden on this form.
  EXPECT_EQ(Child(form, "txtPass")->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(Child(form, "txtSchema")->isHidden());
}

TEST_F(SourceForm, ApplyWritesTrimmedTextsConfirmsAndAlwaysHidesTheDateDialog) {
  StoreLogin();
  CustomConfig form(Icons());
  SqlServer(form)->setChecked(true);
  Type(form, "txtSourceDS", "  server\\derared ");
  Type(form, "txtProvider", " SQLOLEDB ");
  Type(form, "txtDb", " DERA ");
  Type(form, "txtUser", " op ");
  Type(form, "txtPass", " secret ");
  Type(form, "txtCustomizations", " Encrypt=no; ");
  Notes(form)->setChecked(true);
  // HIDE_UI is reset to FALSE before each press so each apply is seen setting it to TRUE.
  for (int i = 0; i < 2; ++i) {  // a second apply writes the same and hides the dialog again
    Set("OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI", "FALSE");
    windowchecks::Press(form, "check");
    EXPECT_EQ(Get("OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI"), "TRUE");
  }
  // Two presses give two confirmations and no warning, since every required box holds text.
  EXPECT_EQ(Boxes(), (std::vector<RecordedBox>{kApplied, kApplied}));
  EXPECT_EQ(Get("K30418\\SourceDBType"), "2");
  // Only leading and trailing spaces go; the backslash inside the value is kept.
  EXPECT_EQ(Get("K30418\\SourceDS"), "server\\derared");
  EXPECT_EQ(Get("K30418\\SourceProvider"), "SQLOLEDB");
  EXPECT_EQ(Get("K30418\\SourceDB"), "DERA");
  EXPECT_EQ(Get("K30418\\SourceUserID"), "op");
  EXPECT_EQ(Get("K30418\\SourcePassword"), "secret");
  EXPECT_EQ(Get("K30418\\SourceCustomization"), "Encrypt=no;");
  // A checked notes box is stored as "TRUE" in capitals.
  EXPECT_EQ(Get("K30418\\AddNotesToLogbook"), "TRUE");
}

TEST_F(SourceForm, WithAccessTheLoginBoxesMayBeEmptyAndKeepTheirKeys) {
  StoreLogin();
  CustomConfig form(Icons());
  Access(form)->setChecked(true);
  // Blanks in the login boxes raise no warning with Access, and the keys keep their stored values
  // rather than being cleared.
  for (const char* box : {"txtDb", "txtUser", "txtPass", "txtCustomizations"}) Type(form, box, "  ");
  windowchecks::Press(form, "check");
  EXPECT_EQ(Boxes(), std::vector<RecordedBox>{kApplied});
  EXPECT_EQ(Get("K30418\\SourceDBType"), "3");
  EXPECT_EQ(Get("K30418\\SourceDB"), "stored-db");
  EXPECT_EQ(Get("K30418\\SourceUserID"), "stored-user");
  EXPECT_EQ(Get("K30418\\SourcePassword"), "stored-password");
  EXPECT_EQ(Get("K30418\\SourceCustomization"), "Port=1;");  // an empty box never clears it
}

TEST_F(SourceForm, EmptyRequiredBoxesWarnInOrderAndGetTheirStoredValuesBack) {
  StoreLogin();
  CustomConfig form(Icons());
  SqlServer(form)->setChecked(true);
  // The warnings come in this order, and boxes[i] lines up with stored[i] below.
  const char* boxes[] = {"txtSourceDS",   "txtProvider",      "txtDb", "txtUser", "txtPass",
                         "txtCnnTimeout", "txtCommandTimeout"};
  // A single space counts as empty, so the apply trims before it checks.
  for (const char* box : boxes) Type(form, box, " ");
  windowchecks::Press(form, "check");
  const std::vector<RecordedBox> expected = {
      {"Data source value cannot be empty, will use previous value", 48, kTitle},
      {"Provider value cannot be empty, will use previous value", 48, kTitle},
      {"Database value cannot be empty, will use previous value", 48, kTitle},
      {"Username value cannot be empty, will use previous value", 48, kTitle},
      {"Password value cannot be empty, will use previous value", 48, kTitle},
      {"Connection timeout value cannot be empty, will use previous value", 48, kTitle},
      {"Command timeout value cannot be empty, will use previous value", 48, kTitle},
      kApplied};
  // All seven warnings come before the one confirmation; the apply still finishes.
  EXPECT_EQ(Boxes(), expected);
  const char* stored[] = {"stored-ds", "stored-provider", "stored-db", "stored-user", "stored-password", "15", "30"};
  // Each blank box is refilled from its key, and the stored data source is unchanged.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Text(form, boxes[i]), stored[i]) << boxes[i];
  EXPECT_EQ(Get("K30418\\SourceDS"), "stored-ds");
}

TEST_F(SourceForm, AnEmptyConnectionTimeoutRefillsOnlyItsOwnBox) {
  StoreLogin();
  CustomConfig form(Icons());
  Type(form, "txtPass", "typed-password");
  // Only the emptied timeout box is refilled; the password typed into its box stays as typed.
  Type(form, "txtCnnTimeout", "");
  windowchecks::Press(form, "check");
  EXPECT_EQ(Text(form, "txtCnnTimeout"), "15");
  EXPECT_EQ(Text(form, "txtPass"), "typed-password");
}

TEST_F(SourceForm, TimeoutsAreStoredAsTypedAndTheReaderNamesAnUnusableOne) {
  StoreLogin();
  struct Case {
    const char* typed;
    const char* stored;
  };
  // The apply does not check timeouts: it only trims them (" 20 " becomes "20") and stores text,
  // fractions, negatives and large values as typed, with no warning.
  for (const Case& c :
       {Case{"abc", "abc"}, Case{"12.5", "12.5"}, Case{" 20 ", "20"}, Case{"-3", "-3"}, Case{"40000", "40000"}}) {
    CustomConfig form(Icons());
    // Recorded boxes are cleared per case so each comparison sees only that case's apply.
    ForgetBoxes();
    Type(form, "txtCnnTimeout", c.typed);
    Type(form, "txtCommandTimeout", c.typed);
    windowchecks::Press(form, "check");
    EXPECT_EQ(Get("K30418\\SourceCnnTimeout"), c.stored) << c.typed;
    EXPECT_EQ(Get("K30418\\SourceCmdTimeout"), c.stored) << c.typed;
    EXPECT_EQ(Boxes(), std::vector<RecordedBox>{kApplied}) << c.typed;
  }
  // "abc" is what the import's reader of the setting then refuses, naming the key.
  Set("K30418\\SourceCnnTimeout", "abc");
  try {
    // Reading a timeout of "abc" raises core::RuntimeError number 13, its description naming the
    // key in capitals.
    CommonGlobals::IntegerSetting("K30418\\SourceCnnTimeout");
    FAIL() << "no error for a timeout of abc";
  } catch (const core::RuntimeError& e) {
    EXPECT_EQ(e.Number(), 13);
    EXPECT_NE(e.Description().find("K30418\\SOURCECNNTIMEOUT"), std::string::npos) << e.Description();
  }
}

TEST_F(SourceForm, TheLogbookIdIsStoredAsTypedWhenItIsANumberElseAsZero) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // A number is stored as typed, spaces included (" 7 " stays " 7 "); text, empty and blank all
  // store "0".
  for (const Case& c : {Case{"abc", "0"}, Case{" 7 ", " 7 "}, Case{"", "0"}, Case{"   ", "0"}, Case{"12", "12"}}) {
    CustomConfig form(Icons());
    Type(form, "txtLogBookId", c.typed);
    windowchecks::Press(form, "check");
    EXPECT_EQ(Get("K30418\\LogbookId"), c.stored) << "'" << c.typed << "'";
  }
}

TEST_F(SourceForm, SaveAppliesAndWritesTheFile) {
  CustomConfig form(Icons());
  Type(form, "txtSourceDS", "/data/derared.mdb");
  windowchecks::Press(form, "save");
  // Save shows its own confirmation instead of kApplied.
  EXPECT_EQ(Boxes(), (std::vector<RecordedBox>{{"Saved successfully", 64, ""}}));
  // The saved file holds the typed data source in a SOURCEDS element.
  EXPECT_NE(ConfigFileText().find("<SOURCEDS>/data/derared.mdb</SOURCEDS>"), std::string::npos);
}

TEST_F(SourceForm, TheTestConnectsWithTheBoxesAsTypedWithoutSavingThem) {
  testsupport::TestDatabase db;
  // Without the test cluster the test stops here.
  ASSERT_TRUE(testsupport::RequireDatabase(db));
  objects_->logger->Verbosity(3);
  CustomConfig form(Icons());
  TypeTestCluster(form, db);
  windowchecks::Click(form, "btnTest");
  EXPECT_EQ(Boxes(), (std::vector<RecordedBox>{{"Source connection attempt was successful", 0, ""}}));
  // Testing the connection leaves the configuration unchanged.
  EXPECT_FALSE(Config().ChangeWasMade());
  ASSERT_FALSE(activity_.lines.empty());
  // The last activity line is the connection string built from the boxes, with the password shown
  // as eight stars and the customization text appended last.
  EXPECT_EQ(activity_.lines.back(),
            "Testing connection: objConn.ConnectionString: Provider=PostgreSQL Unicode;Persist Security Info=False;"
            "Data Source=" +
                db.host +
                ";Initial Catalog=DERARED;User ID=QALDBA;Password=********;OLE DB Services =-2;Application Name=30418;"
                "Port=" +
                std::to_string(db.port) + ";");
}

TEST_F(SourceForm, AFailedTestReportsNumberAndDescription) {
  testsupport::TestDatabase db;
  ASSERT_TRUE(testsupport::RequireDatabase(db));
  CustomConfig form(Icons());
  TypeTestCluster(form, db);
  Type(form, "txtPass", "wrong");
  windowchecks::Click(form, "btnTest");
  ASSERT_EQ(Boxes().size(), 1u);
  // A failed test's prompt starts with the fixed text, then the number and description joined by "
  // - ".
  EXPECT_EQ(Boxes()[0].prompt.rfind("Could not connect, test failed: ", 0), 0u) << Boxes()[0].prompt;
  EXPECT_NE(Boxes()[0].prompt.find(" - "), std::string::npos);

  ForgetBoxes();
  TypeTestCluster(form, db);
  Type(form, "txtCommandTimeout", "abc");
  std::string errText;
  // Called directly, TestConnection returns false and fills errText; a command timeout of "abc"
  // gives "13 - Type mismatch", the number the setting reader raises.
  EXPECT_FALSE(form.TestConnection(errText));
  EXPECT_EQ(errText, "13 - Type mismatch");
}

// With "MS Access" the test opens the file the data source names, as the source reader will, and
// says what is wrong with it: no file there, a path only Windows resolves, no Access file.
TEST_F(SourceForm, TheTestOpensAnAccessFileAndNamesWhatIsWrongWithIt) {
  // A Jet file with two tables, written so the successful case has a real Access file to open.
  const std::string mdb = (folder_ / "derared.mdb").string();
  jettest::WriteJetFile(mdb, {jettest::TransactionTable(), jettest::QuestionTable()});
  const std::string notAccess = (folder_ / "notes.txt").string();
  // 4096 bytes of 'x': a file with neither the Jet nor the ACE signature.
  std::ofstream(notAccess) << std::string(4096, 'x');
  CustomConfig form(Icons());
  Access(form)->setChecked(true);
  // The type and provider stay the same for every case; only the data source changes.
  Type(form, "txtProvider", "Microsoft.Jet.OLEDB.4.0");
  const struct {
    std::string dataSource;
    std::string box;
  } cases[] = {
      {mdb, "Source connection attempt was successful"},
      {(folder_ / "gone.mdb").string(),
       "Could not connect, test failed: 3024 - The Access file \"" + (folder_ / "gone.mdb").string() +
           "\" does not exist."},
      {"e:\\derared\\myDERARED.mdb",
       "Could not connect, test failed: 3044 - The Access file \"e:\\derared\\myDERARED.mdb\" is named by a Windows "
       "path; the file must be on a local path or a mounted share."},
      {notAccess, "Could not connect, test failed: 3343 - The file \"" + notAccess +
                      "\" is not an Access database: it has neither the Jet nor the ACE signature."},
  };
  for (const auto& c : cases) {
    ForgetBoxes();
    Type(form, "txtSourceDS", c.dataSource);
    windowchecks::Click(form, "btnTest");
    // Every result, success or failure, is one box of style 0 with an empty title.
    EXPECT_EQ(Boxes(), (std::vector<RecordedBox>{{c.box, 0, ""}})) << c.dataSource;
  }
  // None of the four tests changed the configuration.
  EXPECT_FALSE(Config().ChangeWasMade());
}

}  // namespace
}  // namespace configforms
