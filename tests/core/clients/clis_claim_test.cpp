/*
 * Drives the claim half of the client screen as an adjuster would: picking, typing and pressing
 * buttons, then comparing the boxes, the alerts and the stored records. A test seeds the tables
 * first, opens the screen and shows a client; clis_i_get loads a claim, and Edit or Add opens the
 * boxes until a Save or Cancel succeeds. Records added behind the screen's back are followed by
 * another clis_i_get, since the status shown is the one found at loading. Focus requests and
 * alerts are collected by the screen and the fake user interface and read back afterwards.
 */
#include "support/clis_fixture.h"

#include "core/clients/client_ops.h"
#include "core/store/claim_store.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace clis_test {
namespace {

using C = Control;

// A client "Alpha" (id 1) with claims 1 and 3, shown.
struct ClaimScreen : ClisFixture {
  // The gap at 2 lets tests ask for a claim that does not exist, and makes the next number 4
  // rather than the count plus one. Claim 3 has the earlier date of loss, so date order and number
  // order differ.
  ClaimScreen() {
    addClient(1, "Alpha", "P-1");
    addClaim(1, 1);
    Claim third;
    third.claim_no = 30;
    third.loss = {2007, 11, 2};
    addClaim(1, 3, third);
    open();
    show("Alpha");
  }
  // Reads the table through the key and not the screen, so it shows what was really saved. The
  // client is always 1.
  tables::RecordView stored(std::int64_t listNo) {
    tables::Cursor c(*data->ap_listc, "key");
    EXPECT_TRUE(c.seek(core::clients::claimKey(1, listNo)));
    return c.view();
  }
};

TEST(ClisClaim, LoadingShowsTheFirstClaimWithItsDerivedValues) {
  ClaimScreen f;
  EXPECT_EQ(f.screen->text(C::txtList_no), "1");
  EXPECT_EQ(f.screen->text(C::cboI_statename), "Florida");
  EXPECT_EQ(f.screen->text(C::txtLoc_rso), "VA");
  EXPECT_EQ(f.screen->text(C::cboCause), "Freeze");
  EXPECT_EQ(f.screen->text(C::txtCdate_loss), "04/15/2008");
  // A missing date is shown as the empty mask, not as an empty text.
  EXPECT_EQ(f.screen->text(C::txtCdate_work), "  /  /    ");
  EXPECT_EQ(f.screen->text(C::cmbConINSType), "Buy-Up by Share");
  EXPECT_EQ(f.screen->text(C::txtInventory_active), "Inactive");
  f.addPlant(1, 1, 77); // plant names without line items leave it inactive
  // Loads the claim again, since the status is worked out from the tables at loading.
  f.screen->clis_i_get(1, 1);
  EXPECT_EQ(f.screen->text(C::txtInventory_active), "Inactive");
  f.addLine(1, 1, 77);
  f.screen->clis_i_get(1, 1);
  EXPECT_EQ(f.screen->text(C::txtInventory_active), "Active");
  // Without a claim number the client's first claim is shown, and its number returned.
  EXPECT_EQ(f.screen->clis_i_get(1), 1);
  EXPECT_EQ(f.screen->clis_i_get(1, 2), 0); // no such claim: blank, number 0
  EXPECT_EQ(f.screen->text(C::cboI_statename), "");
}

TEST(ClisClaim, AddShowsTheNextNumberAndSaveAllocatesAtThatMoment) {
  ClaimScreen f;
  f.screen->press(C::cmdI_add);
  EXPECT_TRUE(f.screen->i_adding());
  // Only a forecast, the highest number 3 plus one; nothing is reserved by it.
  EXPECT_EQ(f.screen->text(C::txtList_no), "4");
  EXPECT_EQ(f.screen->text(C::cboI_statename), "Florida"); // the current state
  EXPECT_TRUE(f.screen->claimValues().loc_ndsmt);
  EXPECT_EQ(f.screen->takeFocusRequest(), C::cboI_statename);
  // No insurance type is preselected, so that the adjuster has to choose one; -1 means no choice.
  EXPECT_EQ(f.screen->chosen(C::cmbConINSType), -1);
  f.fillClaim();
  // Takes the number 4 that the screen is showing, so the save has to give 5.
  f.addClaim(1, 4); // another desktop saves a claim of the same client meanwhile
  f.screen->press(C::cmdI_save);
  // The text after << is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(f.ui.alerts.empty()) << f.ui.alerts.front();
  EXPECT_FALSE(f.screen->editing());
  EXPECT_EQ(f.screen->text(C::txtList_no), "5");
  tables::RecordView r = f.stored(5);
  EXPECT_EQ(r.integer("claim_no"), 7);
  EXPECT_EQ(r.str("loc_county"), tables::text::pad("Dade", 19));
  EXPECT_EQ(r.str("zone"), "10B");
  EXPECT_EQ(r.str("loss_code"), "01");
  EXPECT_EQ(r.date("date_loss"), (tables::Date{2008, 4, 15}));
  EXPECT_TRUE(r.date("date_work").blank()); // an empty date box stores no date
  // The types are stored as numbers: 1 Not Insured, 2 Catastrophic, 3 Buy-Up by Share, 4 Buy-Up by
  // Plant Type.
  EXPECT_EQ(r.integer("coninstype"), 3);
  EXPECT_EQ(r.integer("fginstype"), 2);
  EXPECT_TRUE(r.logical("loc_ndsmt"));
  EXPECT_FALSE(r.logical("inspection"));
  EXPECT_EQ(r.str("cropyear"), "2008");
  EXPECT_EQ(r.str("contndsmt") + r.str("fieldndsmt") + r.str("fieldrehab"), "NNN");
}

// Each case takes the valid claim 1 into editing, spoils one thing and saves. The message and the
// focus must then belong to that one thing, and the claim must stay open for correction.
TEST(ClisClaim, ValidationReportsTheFirstFailureAndKeepsTheEntries) {
  struct Case {
    const char *what;
    void (*change)(ClaimScreen &);
    const char *message;
    C focus;
  } cases[] = {
      {"no county", [](ClaimScreen &f) { f.pick(C::cboLoc_county, ""); }, "You must specify a county!", C::cboLoc_county},
      {"a new state blanks the county",
       [](ClaimScreen &f) { f.pick(C::cboI_statename, "Georgia"); }, "You must specify a county!", C::cboLoc_county},
      {"no inspection number", [](ClaimScreen &f) { f.type(C::txtClaim_no, ""); }, "You must enter a inspection number!",
       C::txtClaim_no},
      {"no date of loss", [](ClaimScreen &f) { f.type(C::txtCdate_loss, "  /  /    "); }, "You must enter a date of loss!",
       C::txtCdate_loss},
      {"inspection only without remarks",
       [](ClaimScreen &f) {
         f.type(C::txtInspection, "y");
         f.type(C::edtDescript, "   ");
       },
       "Remarks are required for an inspection!", C::edtDescript},
      {"both not insured",
       [](ClaimScreen &f) {
         f.pick(C::cmbConINSType, "Not Insured");
         f.pick(C::cmbFGinsType, "Not Insured");
       },
       "You need to specify at least one type of coverage; Container and/or Field Grown ", C::cmbFGinsType},
      {"no crop year", [](ClaimScreen &f) { f.type(C::txtCropyear, ""); }, "Please specify the crop year", C::txtCropyear},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClaimScreen f;
    f.screen->press(C::cmdI_edit);
    c.change(f);
    // Discards the request left by Edit or by the change, so that the one read after Save is
    // Save's own.
    f.screen->takeFocusRequest();
    f.screen->press(C::cmdI_save);
    ASSERT_EQ(f.ui.alerts.size(), 1u);
    EXPECT_EQ(f.ui.alerts.back(), c.message);
    EXPECT_EQ(f.screen->takeFocusRequest(), c.focus);
    EXPECT_TRUE(f.screen->i_edit());
  }

  // A new claim starts without insurance types; and an inspection-only claim needs no cause or date.
  ClaimScreen f;
  // One new claim is completed step by step, and each Save gets as far as the next rule. That
  // shows the order: cause, then remarks, then container type, then field-grown type.
  f.screen->press(C::cmdI_add);
  f.pick(C::cboLoc_county, "Alachua");
  f.type(C::txtClaim_no, "12");
  f.screen->press(C::cmdI_save);
  EXPECT_EQ(f.ui.alerts.back(), "You must enter a cause!");
  EXPECT_EQ(f.screen->takeFocusRequest(), C::cboCause);
  // Inspection only lifts the demand for a cause and a date of loss, but makes the remarks
  // compulsory.
  f.type(C::txtInspection, "Y");
  f.screen->press(C::cmdI_save);
  EXPECT_EQ(f.ui.alerts.back(), "Remarks are required for an inspection!");
  f.type(C::edtDescript, "Looked at the shade house");
  f.screen->press(C::cmdI_save);
  EXPECT_EQ(f.ui.alerts.back(), "You need to specify at least a type of coverage for Containers ");
  f.pick(C::cmbConINSType, "Catastrophic");
  f.screen->press(C::cmdI_save);
  EXPECT_EQ(f.ui.alerts.back(), "You need to specify at least a type of coverage for Field Grown ");
  // Not Insured is a valid answer here because the containers are insured; only both together are
  // refused.
  f.pick(C::cmbFGinsType, "Not Insured");
  // A single digit is completed to a full year: "8" becomes "2008".
  f.type(C::txtCropyear, "8");
  EXPECT_EQ(f.screen->text(C::txtCropyear), "2008");
  f.screen->press(C::cmdI_save);
  EXPECT_FALSE(f.screen->editing());
  // The highest stored claim was 3, so this one got 4.
  EXPECT_TRUE(f.stored(4).logical("inspection"));
  EXPECT_EQ(f.stored(4).memo("descript"), "Looked at the shade house");
}

TEST(ClisClaim, StateCountyAndZoneRules) {
  ClaimScreen f;
  f.screen->press(C::cmdI_edit);
  // The county list of the state: blank first, each county once, in order.
  EXPECT_EQ(f.screen->choices(C::cboLoc_county), (std::vector<std::string>{"", "Alachua", "Dade"}));
  f.pick(C::cboLoc_county, "Alachua");
  EXPECT_EQ(f.screen->text(C::txtZone), "08B");

  // Endorsements are open on buy-up types in a state that allows them.
  EXPECT_TRUE(f.screen->enabled(C::txtContNDSMT));
  f.type(C::txtContNDSMT, "y");
  EXPECT_EQ(f.screen->text(C::txtContNDSMT), "Y");
  // Only the refusal matters here: the box takes a "y" and raises it to "Y", but no "x".
  EXPECT_FALSE(f.type(C::txtContNDSMT, "x"));

  // A state without the endorsement: both become "N" and closed; county and zone are blanked.
  f.pick(C::cboI_statename, "Colorado");
  EXPECT_EQ(f.screen->text(C::txtContNDSMT), "N");
  EXPECT_EQ(f.screen->text(C::txtFieldNDSMT), "N");
  EXPECT_FALSE(f.screen->enabled(C::txtContNDSMT));
  EXPECT_FALSE(f.screen->enabled(C::txtFieldNDSMT));
  EXPECT_EQ(f.screen->text(C::cboLoc_county), "");
  EXPECT_EQ(f.screen->text(C::txtZone), "");
  // The office follows the state as well, from "VA" for Florida to "DV" for Colorado.
  EXPECT_EQ(f.screen->text(C::txtLoc_rso), "DV");
  EXPECT_EQ(f.screen->choices(C::cboLoc_county), (std::vector<std::string>{"", "Adams"}));
  f.pick(C::cboLoc_county, "Adams");
  EXPECT_EQ(f.screen->text(C::txtZone), "05B");
  // The permission is kept with the claim's values and changes with the state, even though the
  // adjuster never sees a box for it.
  EXPECT_FALSE(f.screen->claimValues().loc_ndsmt);

  // Leaving the state box on the same state keeps the county.
  f.pick(C::cboI_statename, "Colorado");
  EXPECT_EQ(f.screen->text(C::cboLoc_county), "Adams");

  // The insurance types: 1 or 2 takes the elections back and closes their boxes.
  f.pick(C::cboI_statename, "Georgia");
  f.pick(C::cboLoc_county, "Fulton");
  // Set before the field-grown type changes, to show at the end that catastrophic field coverage
  // leaves the container election alone.
  f.type(C::txtContNDSMT, "Y");
  f.pick(C::cmbFGinsType, "Buy-Up by Plant Type");
  EXPECT_TRUE(f.screen->enabled(C::txtFieldNDSMT));
  EXPECT_TRUE(f.screen->enabled(C::txtFieldRehab));
  f.type(C::txtFieldNDSMT, "Y");
  f.type(C::txtFieldRehab, "Y");
  f.pick(C::cmbFGinsType, "Catastrophic");
  EXPECT_EQ(f.screen->text(C::txtFieldNDSMT) + f.screen->text(C::txtFieldRehab), "NN");
  EXPECT_FALSE(f.screen->enabled(C::txtFieldNDSMT));
  EXPECT_FALSE(f.screen->enabled(C::txtFieldRehab));
  f.screen->press(C::cmdI_save);
  EXPECT_EQ(f.stored(1).str("loc_state"), "GA");
  EXPECT_EQ(f.stored(1).str("zone"), "07B");
  EXPECT_EQ(f.stored(1).str("contndsmt"), "Y");

  // The county box refuses the focus while no state is set.
  ClaimScreen g;
  // A new claim starts in the current state, so clearing that is how the test gets a claim without
  // one.
  g.stateAb = "";
  g.screen->press(C::cmdI_add);
  EXPECT_FALSE(g.screen->enter(C::cboLoc_county));
  EXPECT_EQ(g.ui.alerts.back(), "You must select a state first");
  EXPECT_EQ(g.screen->takeFocusRequest(), C::cboI_statename);
}

// A claim with line items is active: the plants were entered under its location and types, so
// these are locked. An election already at "Y" is locked too, while one at "N" may still be
// raised.
TEST(ClisClaim, AnActiveClaimKeepsItsLocationAndTypesAndElectionsOnlyGrow) {
  ClaimScreen f;
  ClisFixture::Claim c;
  c.contndsmt = "Y";
  c.con = 4;
  c.fg = 4;
  f.addClaim(1, 5, c);
  f.addLine(1, 5, 10);
  f.screen->clis_i_get(1, 5);
  f.screen->press(C::cmdI_edit);
  // The state box, where adding starts, is closed here, so the focus goes to the crop year.
  EXPECT_EQ(f.screen->takeFocusRequest(), C::txtCropyear);
  for (C box : {C::cboI_statename, C::cboLoc_county, C::cmbConINSType, C::cmbFGinsType, C::txtContNDSMT})
    EXPECT_FALSE(f.screen->enabled(box)) << core::clients::controlName(box);
  // The field endorsement and the rehab are still "N" and the type is buy-up, so both stay open.
  for (C box : {C::txtFieldNDSMT, C::txtFieldRehab, C::txtClaim_no, C::edtDescript, C::cboCause})
    EXPECT_TRUE(f.screen->enabled(box)) << core::clients::controlName(box);
  EXPECT_FALSE(f.type(C::txtContNDSMT, "N"));
  f.type(C::txtFieldRehab, "Y");
  f.screen->press(C::cmdI_save);
  EXPECT_EQ(f.stored(5).str("contndsmt"), "Y");
  EXPECT_EQ(f.stored(5).str("fieldrehab"), "Y");
  f.screen->press(C::cmdI_edit);
  // The lock depends on the saved value: the box was open in the edit that set it and is closed in
  // the next one.
  EXPECT_FALSE(f.screen->enabled(C::txtFieldRehab)); // "Y" now: it cannot go back
}

// A two-digit year up to 49 falls in the 2000s and from 50 in the 1900s: "12/31/49" gives 2049 and
// "12/31/50" gives 1950. Blanks mean no date. February 30 does not exist, and a month of one digit
// is refused although the day does.
TEST(ClisClaim, DatesAreCheckedOnLeaving) {
  struct Case {
    const char *typed, *shown;
    bool accepted;
  } cases[] = {
      {"04/15/08  ", "04/15/2008", true},  {"12/31/49  ", "12/31/2049", true}, {"12/31/50  ", "12/31/1950", true},
      {"          ", "  /  /    ", true},  {"02/30/2008", nullptr, false},      {"4/15/2008", nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    ClaimScreen f;
    f.screen->press(C::cmdI_edit);
    f.screen->takeFocusRequest();
    EXPECT_EQ(f.type(C::txtCdate_work, c.typed), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(f.screen->text(C::txtCdate_work), c.shown);
      EXPECT_TRUE(f.ui.notices.empty());
    } else {
      EXPECT_EQ(f.screen->takeFocusRequest(), C::txtCdate_work);
      ASSERT_EQ(f.ui.notices.size(), 1u);
      // Only the start of the notice is compared: rfind with position 0 matches nowhere else.
      EXPECT_EQ(f.ui.notices[0].rfind("Invalid Date -", 0), 0u);
      // The box keeps the focus: no other box nor button acts until the date is put right.
      EXPECT_FALSE(f.screen->enter(C::txtCropyear));
      // Even Cancel is ignored while the date is wrong, so the claim is still being edited on the
      // next line.
      f.screen->press(C::cmdI_cancel);
      EXPECT_TRUE(f.screen->i_edit());
      EXPECT_TRUE(f.type(C::txtCdate_work, "05/01/2008"));
      f.screen->press(C::cmdI_cancel);
      EXPECT_FALSE(f.screen->editing());
    }
  }
}

TEST(ClisClaim, CancelReloadsAndMustEndOnAValidClaim) {
  ClaimScreen f;
  f.screen->press(C::cmdI_edit);
  f.type(C::txtClaim_no, "99");
  f.screen->press(C::cmdI_cancel);
  EXPECT_FALSE(f.screen->editing());
  // The 99 was never stored; the reload brings back the inspection number 1.
  EXPECT_EQ(f.screen->text(C::txtClaim_no), "1");

  f.screen->press(C::cmdI_add);
  f.screen->press(C::cmdI_cancel);
  EXPECT_FALSE(f.screen->editing());
  // Cancelling an add does not return to the claim shown before, which was 1.
  EXPECT_EQ(f.screen->text(C::txtList_no), "3"); // the highest-numbered claim

  // The first claim of a client: nothing to go back to, so the adding goes on.
  ClisFixture g;
  g.addClient(1, "Alpha", "P-1");
  g.open();
  g.show("Alpha");
  g.screen->press(C::cmdI_add);
  // The claim would have to be reloaded, but the client has none, so there is nothing valid to
  // show.
  g.screen->press(C::cmdI_cancel);
  EXPECT_EQ(g.ui.alerts.back(), "You must specify a state and county!");
  EXPECT_TRUE(g.screen->i_adding());
  EXPECT_TRUE(g.screen->enabled(C::cmdExit)); // Exit still leaves, whatever the claim holds
  EXPECT_EQ(g.data->ap_listc->count(), 0u);
  // The refused Cancel did no harm: the same add can be filled in and saved, as number 1.
  g.fillClaim();
  g.screen->press(C::cmdI_save);
  EXPECT_FALSE(g.screen->editing());
  EXPECT_EQ(g.screen->text(C::txtList_no), "1");
}

TEST(ClisClaim, DeleteWarnsOnAnActiveClaimAndTakesItsPlantsWithIt) {
  ClaimScreen f;
  f.addLine(1, 1, 10);
  f.addLine(1, 1, 11);
  f.addPlant(1, 1, 10);
  // Same client, other claim: its line proves that the deletion goes by client and claim together.
  f.addLine(1, 3, 12); // the other claim's line stays
  f.screen->clis_i_get(1, 1);

  // The first answer is no. The warning and the question still appear, and both lines stay.
  f.ui.answers = {false};
  f.screen->press(C::cmdI_delete);
  EXPECT_EQ(f.ui.alerts, std::vector<std::string>{"Warning!  This is an active;claim.  There are;plants on the list!"});
  EXPECT_EQ(f.ui.questions, std::vector<std::string>{"Delete this claim?"});
  EXPECT_EQ(f.claimRecords(*f.data->ap_listm, 1, 1), 2u);

  f.ui.answers = {true};
  f.screen->press(C::cmdI_delete);
  // The lines go before the claim itself, and each step is announced. The notices name the claim
  // by a text cut off at 25 characters.
  EXPECT_EQ(f.ui.workNotices, (std::vector<std::string>{"Deleting all plants from Freeze damage in the nort",
                                                        "Deleting claim Freeze damage in the nort"}));
  EXPECT_FALSE(f.ui.workShowing);
  // All four tables holding records of the claim are checked, not just the header.
  for (Table *t : {f.data->ap_listm.get(), f.data->ap_listc.get(), f.data->ap_lists.get(), f.data->ap_listn.get()})
    EXPECT_EQ(f.claimRecords(*t, 1, 1), 0u) << t->name();
  EXPECT_EQ(f.claimRecords(*f.data->ap_listm, 1, 3), 1u);
  EXPECT_EQ(f.screen->text(C::txtList_no), "3"); // the highest remaining

  // An inactive claim: no warning; the last one gone leaves 0 shown.
  f.ui.alerts.clear();
  f.ui.workNotices.clear();
  // The third line appended above is the one of claim 3; without it the claim is inactive.
  f.data->ap_listm->remove(3);
  f.screen->clis_i_get(1, 3);
  f.ui.answers = {true};
  f.screen->press(C::cmdI_delete);
  EXPECT_TRUE(f.ui.alerts.empty());
  // With no lines to remove, the notice about the plants is left out.
  EXPECT_EQ(f.ui.workNotices, std::vector<std::string>{"Deleting claim Freeze damage in the nort"});
  EXPECT_EQ(f.screen->text(C::txtList_no), "0");
  EXPECT_FALSE(core::clients::clis_c_invs(*f.data->ap_listc, 1));
}

TEST(ClisClaim, ADeleteThatFinishesAKilledDesktopsChangeSaysSoAsTheOpenDoes) {
  ClaimScreen f; // this desktop's screen, open before the other one dies
  // Several lines give the deletion several steps, so that stopping after the first leaves it half
  // done.
  for (int serial : {10, 11, 12}) f.addLine(1, 3, serial);
  f.screen->clis_i_get(1, 1);
  // Another desktop deletes claim 3 and is killed after its first change.
  const std::string folder = f.dir.folder();
  // The other desktop has to be a process of its own, because it is killed in the middle of its
  // work.
  const pid_t pid = ::fork();
  if (pid == 0) {
    core::store::ClientData other(folder);
    // The store calls this at its stop points with the number of changes made so far. SIGKILL
    // cannot be caught, so the process ends there without any tidying up.
    core::store::ClaimStore(other.tables(), folder, [](core::store::StopPoint p, std::size_t made) {
      if (p == core::store::StopPoint::step && made == 1) ::raise(SIGKILL);
    }).deleteClaim(1, 3);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Had the kill never come, the child would have exited normally and the rest of the test would
  // prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status));

  f.ui.answers = {true};
  // The adjuster deletes claim 1, and the store first completes the interrupted deletion of claim
  // 3.
  f.screen->press(C::cmdI_delete);
  // The delete finished the other desktop's first, and the adjuster is told, once.
  const std::string said = "The client data were put right before this change:;" + folder;
  ASSERT_FALSE(f.ui.alerts.empty());
  EXPECT_EQ(f.ui.alerts.back().rfind(said, 0), 0u) << f.ui.alerts.back();
  EXPECT_NE(f.ui.alerts.back().find("an interrupted change was completed"), std::string::npos) << f.ui.alerts.back();
  EXPECT_EQ(f.claimRecords(*f.data->ap_listm, 1, 3), 0u);
  // Both claims are gone: 1 by this desktop, 3 by the completed change.
  EXPECT_FALSE(core::clients::clis_c_invs(*f.data->ap_listc, 1));
  // Only alerts from here on are counted. Cancelling an add may raise an alert of its own when the
  // client has no claim left, so the text is searched and not merely the number of alerts.
  const std::size_t alerts = f.ui.alerts.size();
  f.screen->press(C::cmdI_add);
  f.screen->press(C::cmdI_cancel);
  EXPECT_EQ(std::count_if(f.ui.alerts.begin() + long(alerts), f.ui.alerts.end(),
                          [](const std::string &a) { return a.find("put right") != std::string::npos; }),
            0);
}

TEST(ClisClaim, ClaimListIsInDateOfLossOrder) {
  ClaimScreen f;
  ClisFixture::Claim undated;
  // An empty date of loss, to see where a claim without one is sorted.
  undated.loss = {};
  undated.claim_no = 4;
  f.addClaim(1, 4, undated);
  f.screen->press(C::cmgInv_list);
  const auto *list = f.screen->list();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->title(), "CLAIM LIST");
  std::vector<std::int64_t> order;
  for (const auto &row : list->rows()) order.push_back(row.list_no);
  EXPECT_EQ(order, (std::vector<std::int64_t>{4, 3, 1})); // no date first, then 11/02/2007, 04/15/2008
  // The cells are the date of loss, the inspection number and the loss code.
  EXPECT_EQ(list->rows()[1].cells, (std::vector<std::string>{"11/02/2007", "30", "01"}));
  EXPECT_EQ(list->current(), 2u); // at the claim shown
  // Moving in the list shows that claim on the screen at once; row 1 is claim 3, with the
  // inspection number 30.
  f.screen->listMove(1);
  EXPECT_EQ(f.screen->text(C::txtClaim_no), "30");
  // Typing searches the dates as the list shows them.
  EXPECT_TRUE(f.screen->listSearch("04/15"));
  EXPECT_EQ(f.screen->text(C::txtList_no), "1");
  // The search matches from the start of the date, so a year alone finds nothing, though one row
  // ends in 2007.
  EXPECT_FALSE(f.screen->listSearch("2007"));
  EXPECT_TRUE(f.screen->listSearch("11/"));
  f.screen->listClose();
  // Closing keeps the claim last found, not the one shown when the list was opened.
  EXPECT_EQ(f.screen->text(C::txtList_no), "3");
}

TEST(ClisClaim, StoredElectionsFollowTheCoverageAndTheState) {
  // A header written elsewhere may hold elections its coverage does not allow: a save stores "N"
  // for those and keeps the rest.
  struct Case {
    const char *what;
    int con, fg;
    bool ndsmt;
    const char *stored; // contndsmt, fieldndsmt, fieldrehab after the save
  } cases[] = {
      {"buy-up, the state allows the endorsement", 3, 4, true, "YYY"},
      {"catastrophic containers", 2, 3, true, "NYY"},
      {"field grown not insured", 3, 1, true, "YNN"},
      {"the state does not allow the endorsement: rehab stays", 4, 3, false, "NNY"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClaimScreen f;
    ClisFixture::Claim claim;
    claim.con = c.con, claim.fg = c.fg, claim.ndsmt = c.ndsmt;
    // All three start at "Y", so every "N" in the expected text was put there by the save.
    claim.contndsmt = claim.fieldndsmt = claim.fieldrehab = "Y";
    f.addClaim(1, 5, claim);
    f.screen->clis_i_get(1, 5);
    f.screen->press(C::cmdI_edit);
    // Nothing is changed between Edit and Save: the save alone corrects the elections.
    f.screen->press(C::cmdI_save);
    ASSERT_FALSE(f.screen->editing());
    EXPECT_EQ(f.stored(5).str("contndsmt") + f.stored(5).str("fieldndsmt") + f.stored(5).str("fieldrehab"), c.stored);
  }
}

// Rehab is open for field-grown types 3 and 4 and closed for 1 and 2. The container types are
// mixed in so that a rule looking at the wrong type would fail.
TEST(ClisClaim, TheRehabBoxFollowsTheFieldGrownType) {
  struct Case {
    int con, fg;
    bool rehab;
  } cases[] = {{3, 2, false}, {2, 3, true}, {1, 4, true}, {4, 1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.con) + "/" + std::to_string(c.fg));
    ClaimScreen f;
    ClisFixture::Claim claim;
    claim.con = c.con, claim.fg = c.fg;
    f.addClaim(1, 5, claim);
    f.screen->clis_i_get(1, 5);
    f.screen->press(C::cmdI_edit);
    EXPECT_EQ(f.screen->enabled(C::txtFieldRehab), c.rehab);
    // Choosing the container type never opens or closes it.
    f.pick(C::cmbConINSType, c.con == 3 ? "Catastrophic" : "Buy-Up by Share");
    EXPECT_EQ(f.screen->enabled(C::txtFieldRehab), c.rehab);
  }
}

TEST(ClisClaim, TheZoneIsTheCountyOfTheChosenState) {
  // Jefferson is a county of several states, each with its own zone.
  ClisFixture f;
  // Replaces the fixture's counties before the screen is opened on them. Florida's Jefferson comes
  // first, so a search by county name alone would give 08B for every state.
  f.counties = f.reference("counties", {{"abrev", 'C', 2}, {"county", 'C', 19}, {"county_cd", 'C', 3}, {"zone", 'C', 3}},
                           {{"FL", "Jefferson", "065", "08B"}, {"CO", "Jefferson", "059", "05B"},
                            {"GA", "Jefferson", "163", "08A"}, {"GA", "Fulton", "121", "07B"}});
  f.addClient(1, "Alpha", "P-1");
  f.open();
  f.show("Alpha");
  for (auto [state, zone] : {std::pair{"Georgia", "08A"}, {"Colorado", "05B"}, {"Florida", "08B"}}) {
    SCOPED_TRACE(state);
    // Add is pressed only in the first round; the later states are chosen within the same unsaved
    // claim, so an old zone would be noticed.
    if (!f.screen->i_adding()) f.screen->press(C::cmdI_add);
    f.pick(C::cboI_statename, state);
    f.pick(C::cboLoc_county, "Jefferson");
    EXPECT_EQ(f.screen->text(C::txtZone), zone);
  }
}

TEST(ClisClaim, StatusIsActiveOnlyForTheClaimWithLines) {
  ClaimScreen f;
  // Counting lines by client alone would make claim 1 active as well.
  f.addLine(1, 3, 10); // the other claim of the client has a line
  EXPECT_EQ(f.screen->clis_i_get(1, 1), 1);
  EXPECT_EQ(f.screen->text(C::txtInventory_active), "Inactive");
  f.screen->press(C::cmdI_edit);
  EXPECT_TRUE(f.screen->enabled(C::cboI_statename)); // an inactive claim keeps its location open
  f.screen->press(C::cmdI_cancel);
  f.screen->clis_i_get(1, 3);
  EXPECT_EQ(f.screen->text(C::txtInventory_active), "Active");
}

// An empty box counts as no and is shown as "N" after the save. The "Y" cases pass because the
// claim already has remarks, which an inspection requires.
TEST(ClisClaim, InspectionOnlyIsStoredOnlyForY) {
  for (auto [typed, stored] : {std::pair{"Y", true}, {"y", true}, {"N", false}, {"", false}}) {
    SCOPED_TRACE(typed);
    ClaimScreen f;
    f.screen->press(C::cmdI_edit);
    EXPECT_TRUE(f.type(C::txtInspection, typed));
    f.screen->press(C::cmdI_save);
    ASSERT_FALSE(f.screen->editing()) << (f.ui.alerts.empty() ? "" : f.ui.alerts.back());
    EXPECT_EQ(f.stored(1).logical("inspection"), stored);
    EXPECT_EQ(f.screen->text(C::txtInspection), stored ? "Y" : "N");
  }
}

// Every box gets a value different from the stored one where it can, then the record and the
// reloaded screen are compared with what was entered.
TEST(ClisClaim, EveryFieldIsSavedAndLoadedAgain) {
  ClaimScreen f;
  f.screen->press(C::cmdI_edit);
  // The state comes first, because choosing another one blanks the county and the zone.
  f.pick(C::cboI_statename, "Georgia");
  f.pick(C::cboLoc_county, "Fulton");
  f.type(C::txtClaim_no, "321");
  f.type(C::txtCropyear, "2009");
  f.pick(C::cboCause, "Hurricane");
  f.type(C::txtCdate_loss, "09/01/2008");
  // Entered with a two-digit year; the stored date below has 2008.
  f.type(C::txtCdate_work, "09/15/08  ");
  f.pick(C::cmbConINSType, "Buy-Up by Plant Type");
  f.pick(C::cmbFGinsType, "Buy-Up by Share");
  f.type(C::txtContNDSMT, "Y");
  f.type(C::txtFieldNDSMT, "Y");
  f.type(C::txtFieldRehab, "Y");
  f.type(C::txtInspection, "N");
  f.type(C::edtDescript, "Wind;and rain");
  f.screen->press(C::cmdI_save);
  ASSERT_FALSE(f.screen->editing());

  const tables::RecordView r = f.stored(1);
  EXPECT_EQ(r.str("loc_state"), "GA");
  EXPECT_EQ(r.trimmed("loc_county"), "Fulton");
  EXPECT_EQ(r.str("zone"), "07B");
  EXPECT_EQ(r.integer("claim_no"), 321);
  EXPECT_EQ(r.str("cropyear"), "2009");
  EXPECT_EQ(r.str("loss_code"), "02");
  EXPECT_EQ(r.date("date_loss"), (tables::Date{2008, 9, 1}));
  EXPECT_EQ(r.date("date_work"), (tables::Date{2008, 9, 15}));
  EXPECT_EQ(r.integer("coninstype"), 4);
  EXPECT_EQ(r.integer("fginstype"), 3);
  EXPECT_TRUE(r.logical("loc_ndsmt"));
  EXPECT_EQ(r.str("contndsmt") + r.str("fieldndsmt") + r.str("fieldrehab"), "YYY");
  EXPECT_FALSE(r.logical("inspection"));
  EXPECT_EQ(r.memo("descript"), "Wind;and rain");

  // Another claim shown, then this one again: every box as saved.
  f.screen->clis_i_get(1, 3);
  EXPECT_EQ(f.screen->text(C::txtCdate_work), "  /  /    ");
  f.screen->clis_i_get(1, 1);
  const std::pair<C, const char *> shown[] = {
      {C::cboI_statename, "Georgia"}, {C::cboLoc_county, "Fulton"},    {C::txtZone, "07B"},
      {C::txtLoc_rso, "VA"},          {C::txtClaim_no, "321"},         {C::txtCropyear, "2009"},
      {C::cboCause, "Hurricane"},     {C::txtCdate_loss, "09/01/2008"}, {C::txtCdate_work, "09/15/2008"},
      {C::cmbConINSType, "Buy-Up by Plant Type"}, {C::cmbFGinsType, "Buy-Up by Share"},
      {C::txtContNDSMT, "Y"},         {C::txtFieldNDSMT, "Y"},          {C::txtFieldRehab, "Y"},
      {C::txtInspection, "N"},        {C::edtDescript, "Wind;and rain"}, {C::txtInventory_active, "Inactive"},
  };
  for (auto [c, value] : shown) EXPECT_EQ(f.screen->text(c), value) << core::clients::controlName(c);
}

TEST(ClisClaim, DeletingAsksWithNoAsItsDefault) {
  ClaimScreen f;
  f.screen->press(C::cmdI_delete); // the fake user answers with the default
  EXPECT_EQ(f.ui.questions, std::vector<std::string>{"Delete this claim?"});
  EXPECT_EQ(f.ui.questionDefaults, std::vector<bool>{false});
  // Both claims remain: an adjuster who just confirms the default loses nothing.
  EXPECT_EQ(f.data->ap_listc->count(), 2u);
}

} // namespace
} // namespace clis_test
