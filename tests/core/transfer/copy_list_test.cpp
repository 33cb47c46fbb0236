// The copy list: a claim's plant names and line items copied to a new claim of the same client under
// the location and terms chosen, what they no longer allow dropped and told, the old claim left as it
// was, and the new claim stored whole or not at all.
#include "core/transfer/copy_list.h"
#include "core/store/claim_store.h"
#include "support/catalog_fixture.h"
#include "support/clis_fixture.h"
#include "support/kill_at_write.h"
#include "support/table_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

using core::clients::ChgsControl;
using core::clients::ChgsScreen;
using core::clients::CopyControl;
using core::clients::CopyScreen;
using tables::Record;
using tables::Table;

// A stored line item of the old claim.
struct OldLine {
  int line_no;
  int serial;
  // The fixture fills these members by position in braces, so their order must stay as it is. The
  // defaults describe a plain container line of a catalog plant, priced at its maximum and without
  // an endorsement.
  std::string cust = "N", sizetype = "C";
  int qty = 1;
  std::string price = "8.00", cap = "8.00", ndsmt = "";
  int pct_value = 100;
  // addItem stores these as given and does not work them out. The discounted lines of the fixture
  // keep price_a at price times pct_value, as 12.50 at 40 % gives 5.00. Any amt_unins other than
  // the text "0" also marks the line as uninsured.
  std::string price_a = "8.00", amt_unins = "0";
  int rehab = 0;
};

// Builds claim 1 of client 1 with three catalog plants, one written agreement plant and seven
// lines, chosen so that the changes of terms below drop or reprice different lines. copy runs the
// real copy with both dialogs scripted, and claim, lineNos and line read the tables back
// afterwards.
struct CopyFixture : clis_test::ClisFixture {
  // Declared before the tables, so they are destroyed before the folder they lie in.
  testing_support::TempDir catalogDir;
  std::unique_ptr<Table> botnical, rsozone;
  std::vector<std::string> reports; // title|subject|info of each report shown

  CopyFixture() {
    // Serial 102 has two names, and the reports differ in the one they use: the B name appears
    // among the plants not insurable in a state, the C name among those not insured in containers.
    botnical = testing_support::makeBotnical(catalogDir, {{101, "B", "Acer rubrum", "Acer"},
                                                          {102, "B", "Buxus sempervirens", "Buxus"},
                                                          {102, "C", "Buxus sempervirens 'Suffruticosa'", "Buxus"},
                                                          {103, "B", "Camellia japonica", "Camellia"}});
    botnical->addTag({"TYPE", {tables::KeyPart::text("type", 1), tables::KeyPart::number("serial", 8)}});
    {
      // The block ends the writer before the finished table is opened below.
      testing_support::TableRows z(catalogDir.file("rsozone.dbf"),
                                   {{"rso", 'C', 2}, {"serial", 'N', 8}, {"ccode", 'C', 2}, {"store_code", 'C', 3},
                                    {"cont_req", 'C', 7}, {"cont_nreq", 'C', 7}, {"grnd_req", 'C', 7}, {"grnd_nreq", 'C', 7}});
      z.row({"VA", "101", "DT", "A1", "07A-11B", "", "06B", ""});
      z.row({"VA", "102", "BE", "A1", "07A-11B", "", "06B", ""});
      // In the ground this plant needs 09A, in containers only 08A. In a zone between the two its
      // field line is dropped and its container line stays, which the Alachua case relies on.
      z.row({"VA", "103", "BE", "A1", "08A-11B", "", "09A", ""});
      z.row({"DV", "101", "DT", "A1", "04A-08B", "", "04A", ""}); // the only plant Colorado's office lists
    }
    rsozone = Table::open(catalogDir.file("rsozone.dbf"), tables::OpenMode::ReadOnly);
    rsozone->addTag({"store_code", {tables::KeyPart::text("rso", 2), tables::KeyPart::number("serial", 8)}});

    addClient(1, "Carter Nursery", "FL300");
    // Both endorsements and the rehabilitation start as "Y", so a case can withdraw each of them
    // and see the effect.
    addClaim(1, 1, {.claim_no = 12, .contndsmt = "Y", .fieldndsmt = "Y", .fieldrehab = "Y"});
    for (int serial : {101, 102, 103}) addName(serial);
    // A written agreement plant is stored in ap_lists and not in ap_listn, and carries its own
    // zone limits, so the copy judges it without a row in rsozone.
    Record wa = data->ap_lists->blank();
    wa.setNum("client_id", 1), wa.setNum("list_no", 1), wa.setNum("serial", 1), wa.set("cust_name", "Y");
    wa.set("name", "Agreed Rose"), wa.set("ccode", "RO"), wa.set("store_code", "A1"), wa.set("cont_req", "09A-11B");
    wa.set("grnd_req", "09A");
    data->ap_lists->append(wa);
    for (const OldLine &l : std::vector<OldLine>{
             {1, 101, "N", "C", 10, "12.50", "10.00", "e", 40, "5.00", "7.00"},
             {2, 101, "N", "D", 4, "40.00", "40.00", "", 50, "20.00", "0", 2},
             {3, 102, "N", "C", 5},
             {4, 103, "N", "D", 3},
             {5, 103, "N", "C", 2},
             {6, 1, "Y", "C", 6, "20.00", "0"},
             {7, 1, "Y", "S", 1, "30.00", "0", "", 100, "30.00", "0", 1}})
      addItem(l);
  }
  void addName(int serial) {
    Record n = data->ap_listn->blank();
    n.setNum("client_id", 1), n.setNum("list_no", 1), n.setNum("serial", serial);
    data->ap_listn->append(n);
  }
  void addItem(const OldLine &l) {
    Record r = data->ap_listm->blank();
    r.setNum("client_id", 1), r.setNum("list_no", 1), r.setNum("line_no", l.line_no), r.setNum("serial", l.serial);
    r.set("cust_name", l.cust), r.set("w_a", l.cust), r.set("sizetype", l.sizetype);
    // Package, size and position follow from sizetype, so a test line needs to name only that one
    // letter.
    r.set("pkg", l.sizetype == "C" ? "Container" : l.sizetype == "D" ? "Field-Cal" : "Field-H/W");
    r.set("size", l.sizetype == "C" ? "#1" : "1.5\""), r.set("position", l.sizetype == "C" ? "2100" : "0100");
    auto dec = [](const std::string &s) { return tables::Decimal::parse(s).value(); };
    r.setNum("qty", l.qty), r.set("mos_recovr", "  3.00"), r.setNum("pct_value", l.pct_value);
    r.setNum("pct_damage", 100 - l.pct_value), r.setNum("price", dec(l.price)), r.setNum("price_a", dec(l.price_a));
    r.setNum("price_cap", dec(l.cap)), r.set("ndsmt", l.ndsmt), r.setLogical("uninsured", l.amt_unins != "0");
    r.setNum("amt_unins", dec(l.amt_unins)), r.setNum("subtotal", (dec(l.price) * l.qty).round(0));
    r.setNum("subtotal_a", (dec(l.price_a) * l.qty).round(0)), r.setNum("subtotal_u", (dec(l.amt_unins) * l.qty).round(0));
    r.set("field_id", "A1"), r.setNum("rehab", l.rehab);
    data->ap_listm->append(r);
  }

  // Scripts both dialogs and collects the reports. The report callback captures this fixture, so
  // the context must not outlive it.
  core::transfer::CopyContext context(int detail, bool ok, std::function<void(ChgsScreen &)> inDialog) {
    return {data->tables(),
            dir.folder(),
            *rsozone,
            *botnical,
            {*nstat, *counties, {"Colorado", "Florida", "Georgia"}},
            [detail, ok](CopyScreen &d) {
              // The choices count from 0 while detail counts from 1: 1 copies the names only, 2
              // the line items as well.
              d.choose(detail - 1);
              d.press(ok ? CopyControl::cmdOK : CopyControl::cmdCancel);
            },
            [inDialog](ChgsScreen &d) {
              // An empty function changes nothing, so the dialog is closed with the terms of the
              // old claim.
              if (inDialog) inDialog(d);
              d.press(ChgsControl::CmdClose);
            },
            [this](const std::string &title, const std::string &subject, const std::string &info) {
              reports.push_back(title + "|" + subject + "|" + info);
            }};
  }
  // Opens the screen and shows the client first, because the copy takes its client and claim from
  // the values on the screen. Returns the number of the new claim, or 0 when none was made.
  std::int64_t copy(int detail, std::function<void(ChgsScreen &)> inDialog = {}, bool ok = true) {
    open();
    show("Carter Nursery");
    auto ctx = context(detail, ok, std::move(inDialog));
    return core::transfer::clis_i_copy(ctx, ui, screen->clientValues(), screen->claimValues());
  }

  // Every record of a claim in the four claim tables, as stored, the claim number left out.
  std::vector<std::string> claim(std::int64_t listNo) {
    std::vector<std::string> out;
    for (Table *t : {data->ap_listc.get(), data->ap_listn.get(), data->ap_lists.get(), data->ap_listm.get()}) {
      t->refresh();
      const int fList = t->fieldIndex("list_no");
      t->scan([&](const tables::RecordView &r) {
        if (r.integer(fList) != listNo) return true;
        // The table name in front keeps records of different tables apart when a test sorts the
        // list.
        std::string s = t->name() + ":";
        // A memo is compared by its text, because the raw field holds only a reference into the
        // memo file, which can differ between two claims with the same text.
        for (std::size_t f = 0; f < t->fields().size(); ++f)
          if (int(f) != fList) s += (t->fields()[f].type == 'M' ? r.memo(int(f)) : std::string(r.raw(int(f)))) + "|";
        out.push_back(s);
        return true;
      });
    }
    return out;
  }
  // Line numbers of the stored lines of a claim.
  std::set<std::int64_t> lineNos(std::int64_t listNo) {
    std::set<std::int64_t> out;
    data->ap_listm->scan([&](const tables::RecordView &r) {
      if (r.integer("list_no") == listNo) out.insert(r.integer("line_no"));
      return true;
    });
    return out;
  }
  tables::Record line(std::int64_t listNo, std::int64_t lineNo) {
    tables::Cursor c(*data->ap_listm, "line_no");
    // The key is built from the pieces of the line_no tag in their order: client in 8 characters,
    // claim in 4, line in 8. EXPECT is used because ASSERT cannot return from a function that has
    // a result.
    EXPECT_TRUE(c.seek(tables::text::key8(1) + tables::text::key4(listNo) + tables::text::key8(lineNo)));
    return data->ap_listm->read(c.recno());
  }
};

// Goes through the control as a user does: enter, choose by the text shown, leave. The list is
// read after entering, so it is the one offered at that moment. An entry that is not found fails
// the test but ends only this helper, and the dialog is still closed afterwards.
void pick(ChgsScreen &d, ChgsControl c, const std::string &entry) {
  d.enter(c);
  const auto list = d.choices(c);
  const auto it = std::find(list.begin(), list.end(), entry);
  ASSERT_NE(it, list.end()) << entry;
  d.choose(c, int(it - list.begin()));
  d.leave(c);
}
// The state comes first, so the county is looked up in the list offered once that state is chosen.
void moveTo(ChgsScreen &d, const std::string &state, const std::string &county) {
  pick(d, ChgsControl::cboInventory_statename, state);
  pick(d, ChgsControl::cboLoc_county, county);
}

const std::string CR = "\r";

struct Case {
  const char *name;
  int detail;
  std::function<void(ChgsScreen &)> inDialog;
  std::string info;
  std::set<std::int64_t> plants, lines; // catalog plants and line numbers of the new claim
};

TEST(CopyList, EachCaseCopiesWhatTheNewTermsAllowAndTellsTheRest) {
  // Plants 102 and 103 have no row for the office "DV", so a move to Colorado drops them; the
  // written agreement plant is not judged by that table and is told separately.
  const std::string notHere = "These plants are not insurable in this state.\r\r     Buxus sempervirens\r     Camellia japonica\r\r\r";
  const std::vector<Case> cases = {
      {"names only, nothing changed", 1, {}, "", {101, 102, 103}, {}},
      {"detail, nothing changed", 2, {}, "", {101, 102, 103}, {1, 2, 3, 4, 5, 6, 7}},
      {"names only to another office", 1, [](ChgsScreen &d) { moveTo(d, "Colorado", "Adams"); },
       "User changed list location from Dade, FL to Adams, CO\r\rThis hardiness zone for this list was changed.\r\r"
       "User changed Field Grown insurance Price Endorsement to N\rUser changed Container insurance Price Endorsement to N\r" +
           notHere,
       {101}, {}},
      {"detail to another office", 2, [](ChgsScreen &d) { moveTo(d, "Colorado", "Adams"); },
       "User changed list location from Dade, FL to Adams, CO\r\rThis hardiness zone for this list was changed.\r\r"
       "User changed Field Grown insurance Price Endorsement to N\rUser changed Container insurance Price Endorsement to N\r" +
           notHere + "\rThese plant size prices were adjusted because of endorsement changes.\r     Acer rubrum #1\r" +
           "\rThese custom plants have insurability problems.\r\r     Agreed Rose\r\r\r",
       {101}, {1, 2}},
      {"another county of a colder zone", 2, [](ChgsScreen &d) { pick(d, ChgsControl::cboLoc_county, "Alachua"); },
       "User changed list location from Dade, FL to Alachua, FL\r\rThis hardiness zone for this list was changed.\r\r"
       "\rThese plants have insurability problems.\r\r     Camellia japonica\r --\r"
       "\rThese custom plants have insurability problems.\r\r     Agreed Rose\r\r\r",
       {101, 102, 103}, {1, 2, 3, 5}},
      {"container endorsement withdrawn", 2, [](ChgsScreen &d) { pick(d, ChgsControl::txtContNDSMT, "N"); },
       "User changed Container insurance Price Endorsement to N\r"
       "\rThese plant size prices were adjusted because of endorsement changes.\r     Acer rubrum #1\r",
       {101, 102, 103}, {1, 2, 3, 4, 5, 6, 7}},
      {"containers not insured", 2, [](ChgsScreen &d) { pick(d, ChgsControl::cmbConINSType, "Not Insured"); },
       "User specified Container insurance type as Not Insured\rUser changed Container insurance Price Endorsement to N\r"
       "\rThese plant size prices were adjusted because of endorsement changes.\r     Acer rubrum #1\r"
       "\rThe following plants are not insured in containers due to insurance type selected. \r     Acer rubrum\r"
       "     Buxus sempervirens 'Suffruticosa'\r     Camellia japonica\r\r"
       "\rThe following written agreement plants are not insured in container due to insurance type selected. \r"
       "     Agreed Rose\r\r",
       {101, 102, 103}, {2, 4, 7}},
      {"field grown catastrophic", 2, [](ChgsScreen &d) { pick(d, ChgsControl::CmbFGInsType, "Catastrophic"); },
       "User specified Field Grown insurance type as Catastrophic\rUser changed Field Grown insurance Price Endorsement to N\r"
       "\rThe following written agreement plants are not insured as field grown due to insurance type selected. \r"
       "     Agreed Rose\r\r",
       {101, 102, 103}, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case keeps the cases apart and makes the new claim number 2 each
    // time.
    CopyFixture x;
    const std::vector<std::string> old = x.claim(1);
    const std::int64_t made = x.copy(c.detail, c.inDialog);
    ASSERT_EQ(made, 2) << (x.ui.alerts.empty() ? "" : x.ui.alerts.back());
    // The report appears once even when nothing changed; then its last part is empty.
    ASSERT_EQ(x.reports.size(), 1u);
    EXPECT_EQ(x.reports[0], "Import Exception Report|Claim 1 of Carter Nursery copied to claim 2|" + c.info);
    EXPECT_EQ(x.claim(1), old); // the old claim is never changed
    std::set<std::int64_t> plants;
    x.data->ap_listn->scan([&](const tables::RecordView &r) {
      if (r.integer("list_no") == 2) plants.insert(r.integer("serial"));
      return true;
    });
    EXPECT_EQ(plants, c.plants);
    EXPECT_EQ(x.claimRecords(*x.data->ap_lists, 1, 2), 1u); // written agreement names always go along
    EXPECT_EQ(x.lineNos(2), c.lines);
    const std::vector<std::string> notices = c.detail == 1 ? std::vector<std::string>{"Transferring Names"}
                                                           : std::vector<std::string>{"Transferring Names", "Transferring Detail"};
    EXPECT_EQ(x.ui.workNotices, notices);
  }
}

// A blank endorsement of the old claim is stored as "N" on the copy: the report names that change.
TEST(CopyList, ABlankEndorsementThatBecomesNIsReported) {
  CopyFixture x;
  tables::Record h = x.data->ap_listc->read(1);
  // The dialog is left alone here, so the one reported change comes from the blank itself; the
  // container endorsement is still "Y" and is not mentioned.
  h.set("fieldndsmt", "");
  x.data->ap_listc->update(h);
  ASSERT_EQ(x.copy(1), 2);
  ASSERT_EQ(x.reports.size(), 1u);
  EXPECT_EQ(x.reports[0], "Import Exception Report|Claim 1 of Carter Nursery copied to claim 2|"
                          "User changed Field Grown insurance Price Endorsement to N\r");
  // The old header is record 1 and the copy's header is appended as record 2.
  EXPECT_EQ(x.data->ap_listc->view(2).trimmed("fieldndsmt"), "N");
}

TEST(CopyList, UnchangedTermsCopyEveryValueAndTheHeaderTakesTheNewTerms) {
  CopyFixture x;
  ASSERT_EQ(x.copy(2), 2);
  std::vector<std::string> before = x.claim(1), after = x.claim(2);
  ASSERT_EQ(before.size(), after.size());
  // claim reads ap_listc first, so the first entry is the header, which is left out here and
  // checked field by field below. The rest is sorted because the order in which the copy writes
  // its records does not matter.
  std::sort(before.begin() + 1, before.end());
  std::sort(after.begin() + 1, after.end());
  EXPECT_EQ(std::vector<std::string>(before.begin() + 1, before.end()), std::vector<std::string>(after.begin() + 1, after.end()));

  // The first fixture already holds a claim 2, so the changed terms are tried on a new one.
  CopyFixture y;
  ASSERT_EQ(y.copy(2, [](ChgsScreen &d) {
              moveTo(d, "Georgia", "Fulton");
              pick(d, ChgsControl::CmbFGInsType, "Catastrophic");
            }), 2);
  const tables::RecordView h = y.data->ap_listc->view(2);
  EXPECT_EQ(h.integer("claim_no"), 12);
  EXPECT_EQ(h.memo("descript"), "Freeze damage in the north block");
  EXPECT_EQ(h.trimmed("loc_state"), "GA");
  EXPECT_EQ(h.trimmed("loc_county"), "Fulton");
  EXPECT_EQ(h.trimmed("zone"), "07B");
  // The move keeps claim_no and the description, while place, zone and type come from the dialog.
  // Choosing Catastrophic stores type 2 and also turns the field-grown endorsement and
  // rehabilitation to "N"; the container endorsement is untouched.
  EXPECT_EQ(h.integer("fginstype"), 2);
  EXPECT_EQ(h.trimmed("fieldndsmt"), "N");
  EXPECT_EQ(h.trimmed("fieldrehab"), "N"); // follows the field-grown type
  EXPECT_EQ(h.trimmed("contndsmt"), "Y");
  EXPECT_TRUE(h.logical("loc_ndsmt"));
  // Without field-grown rehabilitation no copied line keeps a quantity to rehabilitate.
  EXPECT_EQ(y.line(1, 2).integer("rehab"), 2);
  EXPECT_EQ(y.line(2, 2).integer("rehab"), 0);
}

TEST(CopyList, AWithdrawnEndorsementPutsTheLineBackToItsMaximumPrice) {
  CopyFixture x;
  ASSERT_EQ(x.copy(2, [](ChgsScreen &d) { pick(d, ChgsControl::txtContNDSMT, "N"); }), 2);
  const Record r = x.line(2, 1);
  EXPECT_EQ(r.num("price").toString(2), "10.00");
  EXPECT_EQ(r.num("price_a").toString(2), "4.00"); // 40 % of the maximum
  EXPECT_EQ(r.num("amt_unins").toString(2), "6.00"); // no more than the loss left
  EXPECT_EQ(r.trimmed("ndsmt"), "");
  EXPECT_EQ(r.integer("subtotal"), 100);
  EXPECT_EQ(r.integer("subtotal_a"), 40);
  EXPECT_EQ(r.integer("subtotal_u"), 60);
  EXPECT_EQ(x.line(2, 2).num("price").toString(2), "40.00"); // an unendorsed line keeps its price
}

TEST(CopyList, CancelAndRefusalsLeaveEverythingAsItWas) {
  CopyFixture x;
  const auto before = x.claim(2);
  // The last argument presses Cancel in the first dialog, and the terms dialog fails the test if
  // it is opened at all.
  EXPECT_EQ(x.copy(2, [](ChgsScreen &) { ADD_FAILURE() << "no terms are asked after Cancel"; }, false), 0);
  EXPECT_TRUE(x.reports.empty());
  // The physical count includes deleted records, so this also rules out a header that was written
  // and then removed.
  EXPECT_EQ(x.data->ap_listc->physicalCount(), 1u);

  // A claim open at another desktop is copied as last saved only when the adjuster says so.
  auto other = Table::open(x.dir.file("ap_listc.dbf"));
  // A second Table on the same file holds the lock on the old claim's header, as another desktop
  // would.
  ASSERT_TRUE(other->tryLockRecord(1));
  x.ui.answers = {false};
  EXPECT_EQ(x.copy(1), 0);
  EXPECT_EQ(x.ui.questions.back(),
            "This claim is open at another desktop.;The copy takes the claim as it was last saved there.;;Copy it anyway?");
  EXPECT_EQ(x.data->ap_listc->physicalCount(), 1u);
  // The lock is still held, so a copy made after "yes" must do without locking the old claim.
  x.ui.answers = {true};
  EXPECT_EQ(x.copy(1), 2);
}

TEST(CopyList, NumbersAreTakenAboveEveryClaimStillInTheTableDeletedOnesIncluded) {
  CopyFixture x;
  x.addClaim(1, 2);
  x.addClaim(1, 5);
  x.addClaim(2, 9); // another client's numbers are its own
  // Record 3 is claim 5 of client 1. Its number still counts although it is deleted, so the copy
  // becomes 6; skipping deleted records would give 3, and counting the other client's claim 9
  // would give 10.
  x.data->ap_listc->remove(3);
  EXPECT_EQ(x.copy(1), 6);
  EXPECT_EQ(x.screen->claimValues().list_no, 1); // the screen shows the new claim once the caller loads it
}

TEST(CopyList, ADesktopKilledAnywhereLeavesTheWholeNewClaimOrNone) {
  std::vector<std::string> whole;
  {
    // An undisturbed copy gives the records that a completed one must have in every round below.
    CopyFixture x;
    ASSERT_EQ(x.copy(2), 2);
    whole = x.claim(2);
  }
  // n is the write at which the child is killed. It grows by one each round until the copy
  // finishes before reaching it, so every write of the copy is interrupted once.
  int n = 1;
  bool sawNone = false, sawWhole = false;
  for (;; ++n) {
    SCOPED_TRACE(n);
    CopyFixture x;
    const auto old = x.claim(1);
    // The child opens the folder for itself: descriptors shared with this process would share its locks.
    const auto outcome = testing_support::runKilledAtWrite(
        n,
        [&] {
          (void)x.data.release();
          // The inherited object was released and not destroyed, so its destructor never runs in
          // the child on what it shares with this process.
          x.data = std::make_unique<core::store::ClientData>(x.dir.folder());
        },
        [&] { x.copy(2); });
    if (outcome == testing_support::KillOutcome::unsupported) GTEST_SKIP() << "no tracing here";
    core::store::ClientData after(x.dir.folder()); // finishes a unit the child left half made
    core::store::ClaimStore(after.tables(), x.dir.folder()).hidePlaceholders();
    // The folder is opened anew, because the tables this process had open date from before the
    // child's writes and the repair.
    x.data = std::make_unique<core::store::ClientData>(x.dir.folder());
    const auto now = x.claim(2);
    // A partial claim, such as a header without all its lines, is neither empty nor equal to the
    // full copy and fails here.
    EXPECT_TRUE(now.empty() || now == whole) << now.size() << " of " << whole.size() << " records";
    EXPECT_EQ(x.claim(1), old);
    (now.empty() ? sawNone : sawWhole) = true;
    // Tested after the checks, so the round that ran to its end is compared as well.
    if (outcome == testing_support::KillOutcome::finished) break;
  }
  // Both outcomes must have occurred; otherwise the loop could pass without a single kill that
  // came early enough to prevent the claim.
  EXPECT_TRUE(sawNone && sawWhole);
}

} // namespace
