// The import screen's rules, and whole imports from files to the stored claim.
#include "conversion_fixture.h"
#include "core/store/client_tables.h"
#include "core/transfer/import_screen.h"
#include "core/transfer/transfer_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>

namespace {
using namespace conversion_fixture;
using core::clients::ChgsControl;
using core::store::ClientData;
using core::transfer::ImportControl;
using core::transfer::ImportScreen;
using testing_support::TempDir;

// The source directory macro must expand to a string literal, since the path is joined by the
// preprocessor's literal concatenation. The trailing slash lets a test append a bare file name.
const std::string kData = APPRAISAL_SOURCE_DIR "/tests/data/transfer/";

// The stream is a temporary, so it is flushed and closed when the statement ends and the file is
// complete before an import opens it. Binary mode keeps the "\r\n" and the single pound sign bytes
// exactly as given.
void write(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Stands in for the program around an import: context() hands out callbacks that answer the
// dialogs and record what they were told, and the tests compare those records with the stored
// tables. Members are destroyed in reverse order, so `data` goes before `dir`, and the tables are
// released while their folder still exists.
struct ImportFixture : ::testing::Test, Converting {
  TempDir dir;
  std::unique_ptr<core::store::ClientData> data;
  // Pairs of client id and list number, in the order the host was told to make them current. A new
  // list 3 of client 4 arrives as {4, 3}.
  std::vector<std::pair<std::int64_t, std::int64_t>> shown;
  // Counts the host's second callback. It stays 0 for a complete claim of this release and becomes
  // 1 when the claim is left for the user to fill in.
  int edits = 0;
  // One entry for each report shown, as title, colon and text. The callback's middle argument is
  // dropped.
  std::vector<std::string> reports;
  std::string typedPolicy = "NEW-POL";
  std::vector<std::pair<std::int64_t, std::int64_t>> shownAtPolicy; // what the client screen showed under the policy dialog
  // Number of client records at the moment the policy dialog opened; 1 for a first client proves
  // that it was stored before the question.
  std::size_t storedAtPolicy = 0;
  std::function<void(core::clients::ChgsScreen &)> chgs; // before Save; types not chosen become 3

  // The tables have to be created before ClientData is constructed on the same folder.
  void SetUp() override {
    core::store::createClientTables(dir.folder());
    data = std::make_unique<core::store::ClientData>(dir.folder());
  }
  // The defaults, id 0 with blank name and policy, describe a host without a current client. The
  // callbacks capture `this`, so a context must not outlive its fixture. Name and policy are
  // padded to 55 and 14 characters before they reach the host.
  core::transfer::ImportContext context(std::int64_t clientId = 0, std::string name = "", std::string policy = "") {
    core::transfer::ImportHost host{clientId, pad(name, 55), pad(policy, 14),
                                    [this](std::int64_t c, std::int64_t l) { shown.emplace_back(c, l); },
                                    [this] { ++edits; }};
    return {data->tables(), dir.folder(),
            {catalog, *vx_nstat, core::shell::stateNames(*vx_nstat),
             [this](core::clients::ChgsScreen &d) {
               EXPECT_FALSE(ui.workShowing); // the notice does not stand over the dialog
               if (chgs) chgs(d);
               // Runs after the test's own hook and fills in a type only where the box is still
               // empty, so values from the file or from the hook survive. Choices count from 0 and
               // stored types from 1: index 2 is type 3, and the index 3 chosen in the Florida
               // test is stored as 4.
               if (d.text(ChgsControl::cmbConINSType).empty()) d.choose(ChgsControl::cmbConINSType, 2);
               if (d.text(ChgsControl::CmbFGInsType).empty()) d.choose(ChgsControl::CmbFGInsType, 2);
               d.press(ChgsControl::CmdClose);
             }},
            [this](core::clients::PolScreen &d) {
              // The dialog runs in the middle of the import, and `shown` keeps growing afterwards.
              // The copy and the count must therefore be taken here, before the press lets the
              // import go on.
              shownAtPolicy = shown;
              storedAtPolicy = data->client->count();
              d.setText(typedPolicy);
              d.press();
            },
            [this](const std::string &title, const std::string &, const std::string &info) { reports.push_back(title + ":" + info); },
            host};
  }
  // Appends a client under an id chosen by the test and returns that id, so it can be passed
  // straight on to context(). It adds no claim, so a test that needs an earlier list appends the
  // header itself.
  std::int64_t addClient(std::int64_t id, std::string name, std::string policy) {
    tables::Record r = data->client->blank();
    r.setNum("client_id", id);
    r.set("name", name);
    r.set("policy", policy);
    data->client->append(r);
    return id;
  }
  // Runs the screen: choose the source, locate `file`, choose type and detail, press Import.
  bool runImport(core::transfer::ImportContext &ctx, int source, const std::string &file, int type, int detail = 2) {
    // The file must be queued before the source button is pressed, because that press is what asks
    // for a location.
    ui.located.push_back(file);
    // importi() hands the open screen to this callback, which plays the user. The result is true
    // for an import given up and false for one that ran to its end, even if nothing qualified.
    const bool canceled = core::transfer::importi(ctx, ui, [&](ImportScreen &s) {
      EXPECT_EQ(ui.topic, "IMPORT");
      // Tests number sources, types and details from 1, the option groups from 0. Source 4, last
      // year's plant list, is therefore button 3.
      s.choose(ImportControl::opgLb_impsrc8, source - 1);
      s.press(ImportControl::cmgLb_source);
      s.choose(ImportControl::opgLb_imptype, type - 1);
      s.choose(ImportControl::opgLb_detail, detail - 1);
      s.press(ImportControl::cmdImport);
      // A refused file or a declined question leaves the screen open. Cancel then closes it, and
      // runImport() returns true.
      if (!s.closed()) s.press(ImportControl::cmdCancel);
    });
    // The help topic must be back at the overview however the import ended.
    EXPECT_EQ(ui.topic, "OVERVIEW");
    return canceled;
  }
  // Reads the stored line items as full records in scan order, which is why tests can index them.
  // Returning true from the callback keeps the scan going to the last record.
  std::vector<tables::Record> lines() {
    std::vector<tables::Record> out;
    data->ap_listm->scan([&](const tables::RecordView &r) {
      out.push_back(data->ap_listm->read(r.recno()));
      return true;
    });
    return out;
  }
};

TEST_F(ImportFixture, LocateFileRefusesTheWrongKindAMissingFileAndAnUnknownName) {
  // The extensions differ in case on purpose: "a.XC4" and "b.xp4" must both be recognized.
  const std::string claim = dir.file("a.XC4"), list = dir.file("b.xp4"), other = dir.file("c.txt");
  write(claim, "0,\"\",\"Green Acres\"\r\n");
  write(list, "0,\"\",\"Grower \xA3Joe\xA3\"\r\n"); // a double quote travels as the pound sign
  write(other, "x\r\n");
  struct Case {
    int source;
    std::string file, alert, impclient;
  };
  // When the kind is wrong, the alert names what the file really is and not what was asked for: a
  // claim file located under source 2 is announced as a claim file. The missing file is reported
  // with its path in capitals.
  const Case cases[] = {
      {2, claim, "Wrong source, choose ;Claim file of this release;2008", ""},
      {1, list, "Wrong source, choose ;Grower's plant list program;2008", ""},
      {3, claim, "Wrong source, choose ;Claim file of this release;2008", ""},
      {1, other, "Unrecognized file type.", ""},
      {1, dir.file("gone.XC4"), "File " + tables::text::upper(dir.file("gone.XC4")) + "not found!", ""},
      {1, claim, "", "Green Acres"},
      {2, list, "", "Grower \"Joe\""},
  };
  auto ctx = context();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    ui.alerts.clear();
    // A new screen for each case starts with empty fields, so a file accepted earlier cannot hide
    // a refusal.
    ImportScreen s(ctx, ui);
    s.choose(ImportControl::opgLb_impsrc8, c.source - 1);
    ui.located.push_back(c.file);
    s.press(ImportControl::cmgLb_source);
    EXPECT_EQ(ui.locatePrompts.back(), "Locate file. ");
    EXPECT_EQ(ui.alerts, c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert});
    // A refusal must leave both the file box and the client name empty, or a later Import could
    // run with a file that was turned down.
    EXPECT_EQ(s.sourcfile, c.alert.empty() ? c.file : "");
    EXPECT_EQ(s.impclient, c.impclient);
  }
}

TEST_F(ImportFixture, AFileThatNeverEndsIsNamedAndCostsNoMoreThanALine) {
  // The page map is a Linux file that yields an enormous run of binary data, which makes it a
  // handy endless input. Systems without it skip the test.
  if (!std::filesystem::exists("/proc/self/pagemap")) GTEST_SKIP() << "no /proc/self/pagemap here";
  // The link supplies the extension, so the file passes as a claim file by its name.
  const std::string link = dir.file("endless.XC4");
  std::filesystem::create_symlink("/proc/self/pagemap", link);
  auto ctx = context();
  ImportScreen s(ctx, ui);
  ui.located.push_back(link);
  s.press(ImportControl::cmgLb_source); // reads a line's length at most, not gigabytes
  // Locating accepts the file and merely finds no client name in it. The refusal comes later, when
  // the whole file is read.
  EXPECT_EQ(s.sourcfile, link);
  EXPECT_EQ(s.impclient, "");
  const core::transfer::ReadResult r = core::transfer::readTransferFile(link, core::transfer::Kind::xc4);
  EXPECT_FALSE(r.accepted);
  // rfind with position 0 tests for a prefix: the message must begin with the path, whatever
  // reason follows.
  EXPECT_EQ(r.message.rfind("Cannot read " + link + ":;", 0), 0u) << r.message;
  // The standard library's own exception text must not reach the user.
  EXPECT_EQ(r.message.find("basic_filebuf"), std::string::npos) << r.message;
}

TEST_F(ImportFixture, TheScreensChoicesAndItsImportCommand) {
  const std::string claim = dir.file("a.xc4");
  write(claim, "0,\"\",\"Green Acres\"\r\n");
  auto none = context();
  ImportScreen alone(none, ui);
  alone.choose(ImportControl::opgLb_imptype, 1); // no current client: refused
  // lb_imptype counts from 1, so 1 is still the first option, a new client. Had button 1 been
  // accepted, the value would be 2.
  EXPECT_EQ(alone.lb_imptype, 1);
  alone.press(ImportControl::cmdImport);
  EXPECT_EQ(ui.notices, std::vector<std::string>{"NO FILE HAS BEEN SELECTED"});
  EXPECT_FALSE(alone.closed());

  // The current client's name differs from the "Green Acres" in the file, which is what makes the
  // screen ask before importing into that client.
  auto ctx = context(5, "Other Client", "P");
  ImportScreen s(ctx, ui);
  ui.located.push_back(claim);
  s.press(ImportControl::cmgLb_source);
  s.choose(ImportControl::opgLb_impsrc8, 2); // XC3: the name does not end so, the box is cleared
  EXPECT_EQ(s.sourcfile, "");
  // Going back to the first source does not bring the cleared file back; it has to be located
  // again.
  s.choose(ImportControl::opgLb_impsrc8, 0);
  ui.located.push_back(claim);
  s.press(ImportControl::cmgLb_source);
  s.choose(ImportControl::opgLb_impsrc8, 0); // the same source again keeps it
  EXPECT_EQ(s.sourcfile, claim);
  s.choose(ImportControl::opgLb_imptype, 1);
  // Answers are used in order: the first press gets No and leaves the screen open, the second gets
  // Yes and closes it.
  ui.answers = {false, true};
  s.press(ImportControl::cmdImport);
  EXPECT_FALSE(s.closed());
  s.press(ImportControl::cmdImport);
  EXPECT_TRUE(s.closed());
  EXPECT_EQ(s.lb_choice, 1);
  // The same question is expected twice, once for each press, so a No is not remembered.
  EXPECT_EQ(ui.questions, std::vector<std::string>(2, "Do you really want to create a list for;Other Client;from;Green Acres?"));

  ImportScreen c(ctx, ui);
  c.press(ImportControl::cmdCancel);
  EXPECT_TRUE(c.closed() && c.canceled);
}

TEST_F(ImportFixture, AGrowersListBecomesANewClientWithItsPolicyAndTheGrowersPrices) {
  auto ctx = context();
  ui.answers = {true};
  EXPECT_FALSE(runImport(ctx, 2, kData + "sunny_growers.xp4", 1));
  EXPECT_EQ(ui.questions, std::vector<std::string>{"This option creates a new client and claim.;;Create a new client for Sunny Growers?"});
  // The notice goes up twice in one import, and context() checks that it is down while the
  // insurance dialog is open.
  EXPECT_EQ(ui.workNotices, std::vector<std::string>(2, "CONVERSION IN PROGRESS"));
  EXPECT_FALSE(ui.workShowing);
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"You must fill in the Claim information!"});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Import Exception Report:"), std::string::npos);
  // Report lines are separated by a bare "\r", and the plants are indented below their heading.
  EXPECT_NE(reports[0].find("\rUnable to import these plants.\r     Plant Unknown Here"), std::string::npos);
  // ASSERT stops the test here if the client is missing, since the next checks read record 1.
  ASSERT_EQ(data->client->count(), 1u);
  EXPECT_EQ(data->client->view(1).trimmed("policy"), "NEW-POL");
  EXPECT_EQ(data->client->view(1).trimmed("name"), "Sunny Growers");
  // The policy is asked over the new client and its claim, made current and shown first.
  EXPECT_EQ(shownAtPolicy, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}}));
  EXPECT_EQ(storedAtPolicy, 1u);
  // The second pair comes after the policy dialog: the same client and claim are shown once more
  // when the import is done.
  EXPECT_EQ(shown, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 1}, {1, 1}}));
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(data->ap_listn->count(), 2u);
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  // 0.10 below its maximum stays; a missing price becomes the maximum.
  EXPECT_EQ(l[0].num("price").toString(), "0.10");
  EXPECT_EQ(l[0].num("price_cap").toString(), "0.12");
  EXPECT_EQ(l[0].num("subtotal").toString(), "50");
  // The file gives no price for this line, so price and price_a both take the maximum of 0.13.
  EXPECT_EQ(l[1].num("price").toString(), "0.13");
  EXPECT_EQ(l[1].num("price_a").toString(), "0.13");
  EXPECT_EQ(l[1].num("subtotal_a").toString(), "26");
  EXPECT_EQ(l[1].integer("line_no"), 2);
  EXPECT_EQ(l[1].trimmed("mos_recovr"), "U");
}

TEST_F(ImportFixture, APreviousYearsListIntoTheCurrentClientAsksForItsPolicyAndLowersPricesAboveTheMaximum) {
  // The client has no policy number yet, which makes the import ask for one although the client is
  // not new.
  const auto id = addClient(4, "Old Client", "");
  tables::Record h = data->ap_listc->blank();
  h.setNum("client_id", id);
  // An existing list 2 makes the imported one number 3, checked below in the line item and in the
  // pair shown.
  h.setNum("list_no", 2);
  data->ap_listc->append(h);
  auto ctx = context(id, "Old Client", "");
  // Two questions need two answers: the first is asked on the import screen because the names
  // differ, the second before the new claim is created.
  ui.answers = {true, true};
  EXPECT_FALSE(runImport(ctx, 4, kData + "front_range.xp3", 2));
  EXPECT_EQ(ui.questions, (std::vector<std::string>{"Do you really want to create a list for;Old Client;from;Front Range Nursery?",
                                                    "Create a new claim for;;Old Client?"}));
  // The whole vector is compared, so the order of the alerts counts too: the county change first,
  // then the warning about mixing clients, last the request to complete the claim.
  EXPECT_EQ(ui.alerts, (std::vector<std::string>{"Part of Adams County has been changed to Broomfield County. ",
                                                 "Please supply missing information",
                                                 "WARNING;;You are going to add a list from client;;Front Range Nursery;;to client;;Old Client",
                                                 "You must fill in the Claim information!"}));
  // The typed policy goes into the existing client record; the count of 1 below shows that no
  // second client was added.
  EXPECT_EQ(data->client->view(1).trimmed("policy"), "NEW-POL");
  EXPECT_EQ(data->client->count(), 1u);
  const auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].integer("list_no"), 3);
  EXPECT_EQ(l[0].num("price").toString(), "0.12");
  EXPECT_EQ(l[0].trimmed("ndsmt"), "");
  EXPECT_EQ(shown.back(), (std::pair<std::int64_t, std::int64_t>{4, 3}));
}

TEST_F(ImportFixture, AClaimFileOfAnotherRegionImportedUnderChangedTerms) {
  // A claim of a California installation, as it exports it.
  std::string bytes;
  Values list{{"client_id", "77"}, {"policy", "CA-77"}, {"c_name", "Green Acres"}, {"loc_state", "CA"},
              {"loc_county", "Alameda"}, {"zone", "09B"}, {"coninstype", "3"}, {"fginstype", "3"},
              {"contndsmt", "N"}, {"fieldndsmt", "N"}, {"list_no", "2"}, {"claim_no", "901"}, {"cropyear", "2008"},
              {"descript", "Hail"}};
  // The loop variable is a copy, so the plant name can be added to it before the record is
  // written.
  for (Values l : {Values{{"line_no", "1"}, {"serial", "10020"}, {"cust_name", "N"}, {"ccode", "AN"}, {"position", "1010"},
                          {"sizetype", "C"}, {"pkg", "Container"}, {"w_a", "N"}, {"mos_recovr", "D"}, {"pct_damage", "100"},
                          {"price", "0.12"}, {"qty", "1000"}, {"field_id", "B2"}}}) {
    l["name"] = name(10020);
    bytes += core::transfer::writeLine(stagingRecord(Kind::xc4, list, l));
  }
  const std::string file = dir.file("green.xc4");
  write(file, bytes);
  chgs = [](core::clients::ChgsScreen &d) {
    // Positions are looked up by text, so the test does not depend on the order of the list.
    auto states = d.choices(ChgsControl::cboInventory_statename);
    d.enter(ChgsControl::cboInventory_statename);
    d.choose(ChgsControl::cboInventory_statename, int(std::find(states.begin(), states.end(), "Florida") - states.begin()));
    // Leaving the state box comes before the county choices are read, so that the list searched is
    // Florida's and contains Alachua.
    d.leave(ChgsControl::cboInventory_statename);
    d.enter(ChgsControl::cboLoc_county);
    auto counties = d.choices(ChgsControl::cboLoc_county);
    d.choose(ChgsControl::cboLoc_county, int(std::find(counties.begin(), counties.end(), "Alachua") - counties.begin()));
    d.choose(ChgsControl::cmbConINSType, 3);
  };
  auto ctx = context();
  ui.answers = {true};
  EXPECT_FALSE(runImport(ctx, 1, file, 1));
  EXPECT_TRUE(ui.alerts.empty());
  ASSERT_EQ(reports.size(), 1u);
  // The first paragraph ends at the first double "\r"; cutting there lets the change of location
  // be compared exactly, whatever findings follow.
  EXPECT_EQ(reports[0].substr(0, reports[0].find("\r\r")),
            "Import Exception Report:User changed list location from Alameda, CA to Alachua, FL");
  EXPECT_NE(reports[0].find("User specified Container insurance type as Buy-Up by Plant Type\r"), std::string::npos);
  const auto header = data->ap_listc->view(1);
  EXPECT_EQ(header.trimmed("loc_state"), "FL");
  EXPECT_EQ(header.trimmed("loc_county"), "Alachua");
  // The zone follows the new county: the file said 09B for Alameda, and the header holds 09A for
  // Alachua.
  EXPECT_EQ(header.trimmed("zone"), "09A");
  EXPECT_EQ(header.integer("coninstype"), 4);
  // The claim number is kept from the file, although the location and an insurance type were
  // changed on the way in.
  EXPECT_EQ(header.integer("claim_no"), 901);
  // The file brings its own policy, so the "NEW-POL" that the policy dialog would have typed must
  // not appear.
  EXPECT_EQ(data->client->view(1).trimmed("policy"), "CA-77");
  EXPECT_EQ(edits, 0); // a claim of this release comes complete
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].trimmed("field_id"), "B2");
}

TEST_F(ImportFixture, AnOlderClaimFileAsANewClaimOfTheSameClientIsLeftForCompletion) {
  const auto id = addClient(6, "Green Acres", "GA-1");
  // Unlike the file of this release, this header carries no insurance types, so the dialog
  // callback fills in both.
  Values list{{"client_id", "77"}, {"policy", "CA-77"}, {"c_name", "GREEN ACRES"}, {"loc_state", "CA"},
              {"loc_county", "Alameda"}, {"zone", "09B"}, {"list_no", "1"}, {"claim_no", "12"}};
  Values line{{"line_no", "1"}, {"serial", "10530"}, {"cust_name", "N"}, {"ccode", "BE"}, {"position", "0100"},
              {"pkg", "Field-Cal"}, {"w_a", "N"}, {"mos_recovr", "D"}, {"pct_damage", "100"}, {"price", "50.00"},
              {"qty", "3"}, {"field_id", "C3"}};
  line["name"] = name(10530);
  const std::string file = dir.file("old.xc3");
  write(file, core::transfer::writeLine(stagingRecord(Kind::xc3, list, line)));
  auto ctx = context(id, "Green Acres", "GA-1");
  ui.answers = {true};
  EXPECT_FALSE(runImport(ctx, 3, file, 2));
  // The names are the same but for capitals: no question on the screen, no warning.
  EXPECT_EQ(ui.questions, std::vector<std::string>{"Create a new claim for;;Green Acres?"});
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"You must fill in the Claim information!"});
  EXPECT_EQ(edits, 1);
  const auto l = lines();
  ASSERT_EQ(l.size(), 1u);
  // The line was written without a size type, so this value is supplied by the conversion.
  EXPECT_EQ(l[0].trimmed("sizetype"), "D");
  // The file's 50.00 is cut to the maximum of 43.70.
  EXPECT_EQ(l[0].num("price").toString(), "43.70"); // above the maximum, without a flag an older file cannot carry
  EXPECT_EQ(l[0].integer("list_no"), 1);
  // The current client's policy wins over the "CA-77" in the file.
  EXPECT_EQ(data->client->view(1).trimmed("policy"), "GA-1");
}

TEST_F(ImportFixture, RefusedFilesAndDeclinedQuestionsWriteNothing) {
  const std::string broken = dir.file("broken.xc4");
  // The quoted field is never closed before the line ends, so the record cannot be parsed.
  write(broken, "1,\"P\",\"Open quote\r\n");
  const std::string xp4 = dir.file("list.xp3");
  write(xp4, "0,\"\",\"X\"\r\n"); // a plant list of this year's tag under last year's name
  std::ifstream in(kData + "sunny_growers.xp4", std::ios::binary);
  // Stream buffer iterators copy the bytes unchanged, without skipping white space. The extra
  // parentheses keep the line from being read as a function declaration.
  std::string good((std::istreambuf_iterator<char>(in)), {});
  // A sound list of this year under last year's extension: contents and name disagree, and the
  // import must refuse it.
  const std::string renamed = dir.file("renamed.xp3");
  write(renamed, good);
  auto ctx = context();
  EXPECT_TRUE(runImport(ctx, 1, broken, 1));
  EXPECT_TRUE(runImport(ctx, 4, renamed, 1));
  ui.answers = {false};
  EXPECT_TRUE(runImport(ctx, 2, kData + "sunny_growers.xp4", 1)); // "Create a new client for …?" No
  // Three runs leave two alerts, matching the two refused files; declining the question gives
  // none.
  EXPECT_EQ(ui.alerts.size(), 2u);
  for (tables::Table *t : {data->client.get(), data->ap_listc.get(), data->ap_listm.get(), data->ap_listn.get(), data->ap_lists.get()})
    EXPECT_EQ(t->physicalCount(), 0u) << t->name();
}

TEST_F(ImportFixture, AClientOfTheSameNameIsWarnedOfAndAFileWithNothingLeftStoresNothing) {
  addClient(1, "Sunny Growers", "X");
  auto ctx = context();
  ui.answers = {true};
  runImport(ctx, 2, kData + "sunny_growers.xp4", 1);
  // Only the first alert is compared, because the request to complete the claim may follow it.
  EXPECT_EQ(ui.alerts.front(), "WARNING;;You already have another;Sunny Growers;in your database!");
  // The warning does not block the import: a second client of the same name is stored.
  EXPECT_EQ(data->client->count(), 2u);

  // With these two insurance choices no line of the list qualifies, which leads to an import with
  // nothing to store.
  chgs = [](core::clients::ChgsScreen &d) { d.choose(ChgsControl::cmbConINSType, 0); d.choose(ChgsControl::CmbFGInsType, 1); };
  ui.alerts.clear();
  // Taken after the first import, which did store lines, so the comparison below shows that the
  // second added none.
  const auto before = data->ap_listm->physicalCount();
  // False although nothing was stored: the user did not cancel, the import simply found nothing to
  // keep.
  EXPECT_FALSE(runImport(ctx, 2, kData + "sunny_growers.xp4", 1));
  EXPECT_EQ(ui.alerts, std::vector<std::string>{"No plants qualified for import."});
  EXPECT_EQ(data->ap_listm->physicalCount(), before);
  EXPECT_EQ(reports.size(), 2u); // the report is shown all the same
}

// The counts of a progress text: lines read, lines converted, records stored.
std::array<std::size_t, 3> progressCounts(const std::string &text) {
  std::array<std::size_t, 3> out{};
  const char *labels[] = {"Lines read: ", "Lines converted: ", "Records stored: "};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = text.find(labels[i]);
    EXPECT_NE(at, std::string::npos) << text;
    // EXPECT_NE does not stop the function, so the position is tested again; a missing label
    // leaves its count at 0. stoul reads digits up to the first other character, so the text after
    // a number does no harm.
    if (at != std::string::npos) out[i] = std::stoul(text.substr(at + std::strlen(labels[i])));
  }
  return out;
}

TEST_F(ImportFixture, ALargeImportShowsItsCountsStageByStageAndACancelBeforeTheStoreStoresNothing) {
  Values list{{"client_id", "77"}, {"policy", "CA-77"}, {"c_name", "Green Acres"}, {"loc_state", "FL"},
              {"loc_county", "Alachua"}, {"zone", "09A"}, {"coninstype", "3"}, {"fginstype", "3"},
              {"contndsmt", "N"}, {"fieldndsmt", "N"}, {"list_no", "2"}, {"claim_no", "901"}, {"cropyear", "2008"}};
  // Large enough for each stage to report at least one count between its start and its end, which
  // the last check relies on.
  constexpr std::size_t kLines = 12000;
  std::string bytes;
  for (std::size_t i = 1; i <= kLines; ++i) {
    Values l{{"line_no", std::to_string(i)}, {"serial", "10020"}, {"cust_name", "N"}, {"ccode", "AN"},
             {"position", "1010"}, {"sizetype", "C"}, {"pkg", "Container"}, {"w_a", "N"}, {"mos_recovr", "D"},
             {"pct_damage", "100"}, {"price", "0.12"}, {"qty", "10"}, {"field_id", "B2"}};
    l["name"] = name(10020);
    bytes += core::transfer::writeLine(stagingRecord(Kind::xc4, list, l));
  }
  const std::string file = dir.file("large.xc4");
  write(file, bytes);
  auto ctx = context();

  // Canceled while it is read, then while it is converted: nothing is stored, no report is shown.
  const std::function<bool(const std::string &)> cancels[] = {
      [](const std::string &t) { return progressCounts(t)[0] > 0; },
      [](const std::string &t) { return progressCounts(t)[1] > 0; },
  };
  for (const auto &cancel : cancels) {
    ui.cancelOn = cancel;
    // Each run asks its question again, so the answer is refilled inside the loop.
    ui.answers = {true};
    EXPECT_TRUE(runImport(ctx, 1, file, 1));
    EXPECT_FALSE(ui.progressShowing);
    EXPECT_TRUE(ui.alerts.empty());
    EXPECT_TRUE(reports.empty());
    for (tables::Table *t : {data->client.get(), data->ap_listc.get(), data->ap_listm.get()}) EXPECT_EQ(t->physicalCount(), 0u);
  }

  // An empty function switches canceling off for the full run. The recorded texts are cleared
  // next, so that the checks below see this run alone.
  ui.cancelOn = {};
  ui.progressTexts.clear(), ui.progressCancellable.clear();
  ui.answers = {true};
  EXPECT_FALSE(runImport(ctx, 1, file, 1));
  ASSERT_EQ(lines().size(), kLines);
  EXPECT_FALSE(ui.progressShowing);
  // Each count grows through its own stage, one stage after the other; the store, one unit of work,
  // offers no Cancel.
  std::array<std::size_t, 3> last{};
  // Distinct values seen for each count; repeated texts with the same number add nothing.
  std::array<std::set<std::size_t>, 3> seen;
  for (std::size_t i = 0; i < ui.progressTexts.size(); ++i) {
    const auto counts = progressCounts(ui.progressTexts[i]);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_GE(counts[k], last[k]) << ui.progressTexts[i];
      if (counts[k] != last[k]) {
        // A count may move only while the later ones are still 0. If lines converted goes from
        // 3000 to 6000, records stored must be 0 in that same text.
        for (std::size_t later = k + 1; later < 3; ++later) EXPECT_EQ(counts[later], 0u) << ui.progressTexts[i];
      }
      seen[k].insert(counts[k]);
    }
    // Cancel must be offered exactly while no record is stored and the text has no " of " in it.
    // The second condition covers a store that has begun but still shows 0 records.
    EXPECT_EQ(ui.progressCancellable[i], counts[2] == 0 && ui.progressTexts[i].find(" of ") == std::string::npos)
        << ui.progressTexts[i];
    // Updated after the three counts were checked, so each text is compared with the one before
    // it.
    last = counts;
  }
  EXPECT_EQ(last[0], kLines);
  EXPECT_EQ(last[1], kLines);
  EXPECT_GE(last[2], kLines); // the line items, the plant names, the header and the client
  // Counts never fall, so three distinct values mean at least one strictly between the first and
  // the last; a jump from 0 to 12000 would give two.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_GE(seen[k].size(), 3u) << "stage " << k << " shows counts along the way";
}

TEST(ExceptionReport, TitleFileThenTheFindingsLineByLine) {
  using core::transfer::exceptionReportLines;
  // Each "\r" ends a line, so "\r\r" yields an empty one, while the "\r" at the very end adds no
  // blank line. The indent before the plant name is kept.
  EXPECT_EQ(exceptionReportLines("A.XC4", "User specified Container insurance type as Catastrophic\r\rNo detail\r     Acer\r"),
            (std::vector<std::string>{"Import Exception Report", "File: A.XC4", "",
                                      "User specified Container insurance type as Catastrophic", "", "No detail",
                                      "     Acer"}));
  // Without findings the report still has its heading and says so in a sentence, rather than
  // ending after the file name.
  EXPECT_EQ(exceptionReportLines("A.XC4", ""),
            (std::vector<std::string>{"Import Exception Report", "File: A.XC4", "", "No exceptions were found."}));
}

} // namespace
