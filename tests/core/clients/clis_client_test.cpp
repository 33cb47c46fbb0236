/*
 * Drives the client screen as a user would and checks what it shows, what it asks and what it
 * stores. A test fills a ClisFixture with clients and claims, opens the screen, then types into
 * and presses controls named by their Control value. Answers to questions are queued in
 * f.ui.answers before the press that raises them; with none queued, a question takes its default.
 * Results are read back from the screen, from the alerts, questions and status texts that f.ui
 * records, and from the client table in f.data. Later steps build on the state earlier ones left,
 * so the order of presses within a test matters.
 */
#include "support/clis_fixture.h"

#include "core/clients/client_ops.h"

namespace clis_test {
namespace {

using C = Control;

// A stored client is not shown on entry: SMITH exists, yet the name box is empty and the buttons
// that need a client are off. Select stays hidden here and appears only after open(true) further
// down.
TEST(ClisClient, EntryShowsNoClientAndRestoresTheHelpTopic) {
  ClisFixture f;
  f.addClient(1, "SMITH", "P1");
  f.ui.topic = "OVERVIEW";
  f.open();
  EXPECT_EQ(f.ui.topic, "Client Selection and Maintenance");
  EXPECT_EQ(f.screen->title(), "Client Maintenance");
  EXPECT_FALSE(f.screen->clientShown());
  EXPECT_EQ(f.screen->text(C::txtName), "");
  EXPECT_EQ(f.screen->text(C::txtList_no), "");
  EXPECT_EQ(f.screen->text(C::txtInventory_active), "");
  EXPECT_EQ(f.screen->text(C::txtInspection), "N");
  for (C c : {C::cmdC_edit, C::cmdC_delete, C::cmdI_add, C::cmdI_edit, C::cmgInv_list}) EXPECT_FALSE(f.screen->enabled(c));
  for (C c : {C::txtClient_search, C::opgRb_c_order, C::cmgClientlist, C::cmdC_add, C::cmdExit}) EXPECT_TRUE(f.screen->enabled(c));
  EXPECT_FALSE(f.screen->visible(C::cmdSelect));
  EXPECT_FALSE(f.screen->enabled(C::cmdSelect));

  // Activation can happen repeatedly during the life of one screen, so the second call must not
  // install the menu again. The count stays at 1.
  f.screen->activated();
  f.screen->activated();
  EXPECT_EQ(f.menuInstalls, 1);

  f.screen->enter(C::txtName); // refused: not editing
  f.screen->enter(C::txtClient_search);
  EXPECT_EQ(f.ui.statuses.back(), "Enter the client name or a portion of the name.");
  // Destroying the screen is what puts the caller's help topic back, so the screen has to be gone
  // before the topic is compared. The value expected is the one set before open(), not a fixed
  // default.
  f.screen.reset();
  EXPECT_EQ(f.ui.topic, "OVERVIEW");

  f.open(true);
  EXPECT_EQ(f.screen->title(), "Client Selection for Appraisal Worksheet");
  EXPECT_TRUE(f.screen->visible(C::cmdSelect));
}

TEST(ClisClient, SearchLoadsAnExactSingleNameElseOpensTheListThere) {
  // order 1 is name order and order 2 is policy order. shown is checked even when the list opens,
  // because the list loads the client it opens at. For example "smith" matches SMITH and SMITHSON,
  // so the list opens at SMITH and that client fills the boxes.
  struct Case {
    int order;
    const char *typed;
    bool listOpen;
    const char *shown;
  } cases[] = {
      {1, "smith", true, "SMITH"},         // two names begin with it
      {1, "smithson", false, "SMITHSON"},  // one name, and it is the whole name
      {1, "smiths", true, "SMITHSON"},     // one name, but only its beginning
      {1, "zz", true, "SMITHSON"},         // after every name: the list opens at the last
      {1, "b", true, "BROWN"},
      {2, "p2", true, "SMITHSON"},         // policy order always lists, from the first policy at or after
      {2, "P1", true, "SMITH"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case gets its own fixture, since a list left open or a changed sort order would alter
    // the outcome of the next search.
    ClisFixture f;
    f.addClient(1, "SMITHSON", "P2");
    f.addClient(2, "SMITH", "P1");
    f.addClient(3, "BROWN", "P3");
    f.open();
    // The option group counts from zero, so index 1 is the second choice, policy order. Name order
    // needs no call because the screen starts in it.
    if (c.order == 2) f.screen->choose(C::opgRb_c_order, 1);
    f.search(c.typed);
    EXPECT_EQ(f.screen->list() != nullptr, c.listOpen);
    EXPECT_EQ(f.screen->text(C::txtName), c.shown);
    EXPECT_EQ(f.screen->text(C::txtClient_search), ""); // blanked after the search
  }
}

// The names are stored in mixed case to show that sorting ignores case: adams, Baker, Carter. A
// plain byte comparison would put "adams" last, since lower-case letters follow the capitals.
TEST(ClisClient, ListLoadsEachRowItReachesAndSearchesInUpperCase) {
  ClisFixture f;
  f.addClient(1, "Carter", "P9");
  f.addClient(2, "adams", "P7");
  f.addClient(3, "Baker", "P8");
  f.addClaim(3, 1);
  f.addClaim(3, 2);
  f.open();
  f.screen->press(C::cmgClientlist);
  const auto *list = f.screen->list();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->title(), "CLIENT LIST");
  ASSERT_EQ(list->rows().size(), 3u);
  EXPECT_EQ(list->rows()[0].cells, (std::vector<std::string>{"adams", "P7"}));
  EXPECT_EQ(list->columns()[0].width, 40u);
  EXPECT_EQ(f.screen->text(C::txtName), "adams"); // the first row is reached when the list opens

  // The typed "ba" finds "Baker" although neither is in capitals. Moving the list's current row
  // loads that client at once, together with its claim, without the list being closed.
  EXPECT_TRUE(f.screen->listSearch("ba"));
  EXPECT_EQ(f.screen->text(C::txtName), "Baker");
  EXPECT_EQ(f.screen->claimValues().list_no, 1); // with its first claim
  f.screen->listMove(2);
  EXPECT_EQ(f.screen->text(C::txtName), "Carter");
  // A client without claims shows "0" here, while a screen with no client at all shows an empty
  // box. The two states must stay distinguishable.
  EXPECT_EQ(f.screen->text(C::txtList_no), "0");
  f.screen->listClose();
  EXPECT_EQ(f.screen->list(), nullptr);
  EXPECT_EQ(f.screen->text(C::txtName), "Carter");

  // Policy order: policy first, and the list starts at the client shown.
  f.screen->choose(C::opgRb_c_order, 1);
  f.screen->press(C::cmgClientlist);
  EXPECT_EQ(f.screen->list()->rows()[0].cells, (std::vector<std::string>{"P7", "adams"}));
  // Rows count from zero. In policy order they are P7, P8 and P9, and Carter, still shown after
  // the list was closed, holds P9, which is row 2.
  EXPECT_EQ(f.screen->list()->current(), 2u);
}

// Follows one add from refused saves to a stored record, then a second add that runs on into a
// claim, then a cancelled one. The record count is checked after the refusals because a failed
// save must leave neither a record nor a used-up number behind.
TEST(ClisClient, AddingValidatesAllocatesOnlyOnSaveAndOffersTheFirstClaim) {
  ClisFixture f;
  f.open();
  f.screen->press(C::cmdC_add);
  EXPECT_TRUE(f.screen->c_adding());
  EXPECT_EQ(f.screen->takeFocusRequest(), C::txtName);
  EXPECT_EQ(f.screen->text(C::txtInventory_active), "Inactive");

  // Both boxes are empty, and the policy is tested before the name, so its alert comes first
  // although the focus started in the name box. Each refusal also asks for the focus to go to the
  // box it complains about.
  f.screen->press(C::cmdC_save);
  EXPECT_EQ(f.ui.alerts.back(), "You must specify a policy!");
  EXPECT_EQ(f.screen->takeFocusRequest(), C::txtPolicy);
  f.type(C::txtPolicy, "  FL-100  ");
  f.screen->press(C::cmdC_save);
  EXPECT_EQ(f.ui.alerts.back(), "You must specify a name!");
  EXPECT_EQ(f.screen->takeFocusRequest(), C::txtName);
  EXPECT_EQ(f.data->client->count(), 0u); // nothing allocated by a failed save

  // type() reports whether the box took the entry. "F1" is refused, while "fl" is accepted and
  // turned into capitals as it is entered, before any save.
  EXPECT_FALSE(f.type(C::txtState, "F1"));
  EXPECT_TRUE(f.type(C::txtState, "fl"));
  EXPECT_EQ(f.screen->text(C::txtState), "FL");
  f.type(C::txtName, " Green Acres ");
  f.ui.answers = {false}; // no claim now
  f.screen->press(C::cmdC_save);
  EXPECT_EQ(f.ui.questions.back(), "Create a claim now?");
  EXPECT_FALSE(f.screen->editing());
  ASSERT_EQ(f.data->client->count(), 1u);
  tables::Cursor c(*f.data->client, "client_id");
  ASSERT_TRUE(c.first());
  // The two refused saves took no number, so the first stored client gets 1 and the next one gets
  // 2. The blanks typed around the name and policy are gone, and the stored text is padded to the
  // field width instead: 55 for the name, 14 for the policy.
  EXPECT_EQ(c.view().integer("client_id"), 1);
  EXPECT_EQ(c.view().str("name"), tables::text::pad("Green Acres", 55));
  EXPECT_EQ(c.view().str("policy"), tables::text::pad("FL-100", 14));
  EXPECT_EQ(c.view().str("state"), "FL");
  EXPECT_EQ(f.screen->text(C::txtClient_id), "1");
  EXPECT_TRUE(f.screen->enabled(C::cmdC_delete));

  // A second client, answering the question with its default (Yes): claim adding begins.
  f.screen->press(C::cmdC_add);
  f.type(C::txtName, "Blue Farm");
  f.type(C::txtPolicy, "FL-200");
  // The one queued answer was used by the first client's save, so the default applies here. FL-200
  // belongs to nobody, so the offer of a claim is the only question raised, and the new claim
  // starts as number 1.
  f.screen->press(C::cmdC_save);
  EXPECT_EQ(f.screen->clientValues().client_id, 2);
  EXPECT_TRUE(f.screen->i_adding());
  EXPECT_EQ(f.screen->text(C::txtList_no), "1");

  // Cancelling an add writes nothing and leaves no client shown.
  ClisFixture g;
  g.open();
  g.screen->press(C::cmdC_add);
  g.type(C::txtName, "X");
  g.type(C::txtPolicy, "Y");
  g.screen->press(C::cmdC_cancel);
  EXPECT_FALSE(g.screen->editing());
  EXPECT_FALSE(g.screen->clientShown());
  EXPECT_EQ(g.data->client->count(), 0u);
}

// Two kinds of question guard a policy that is already held: one for a client equal in name and
// address, one for a client that merely shares the policy. Each kind is asked at most once, not
// once per holder: "Gamma" shares P-1 with both Alpha and Beta but answers a single question. The
// question about an equal client comes first, and No to either one stops the save with the screen
// still editing.
TEST(ClisClient, DuplicatePolicyQuestions) {
  struct Case {
    const char *what;
    bool editExisting;                  // edit "Alpha" instead of adding
    const char *name, *policy, *address;
    std::vector<bool> answers;
    std::vector<std::string> asked;
    bool saved;
  } cases[] = {
      {"same policy, name and address, any case", false, "alpha", "P-1", "1 MAIN ST", {false},
       {"This policy is already in the system!;Do you wish to create a duplicate?"}, false},
      {"same policy, another name", false, "Gamma", "P-1", "", {true},
       {"This policy may be a duplicate!;; Do you wish to continue?"}, true},
      {"another name first, then the same one: both questions", false, "Beta", "P-1", "", {true, false},
       {"This policy is already in the system!;Do you wish to create a duplicate?",
        "This policy may be a duplicate!;; Do you wish to continue?"}, false},
      {"an edited client whose policy only it holds", true, "Alpha", "P-9", "1 Main St", {}, {}, true},
      {"a policy nobody holds", false, "Delta", "P-5", "", {}, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClisFixture f;
    f.addClient(1, "Alpha", "P-1", "1 Main St");
    f.addClient(2, "Beta", "P-1");
    f.open();
    const std::size_t before = f.data->client->count();
    if (c.editExisting) {
      f.show("Alpha");
      f.screen->press(C::cmdC_edit);
    } else {
      f.screen->press(C::cmdC_add);
    }
    f.type(C::txtName, c.name);
    f.type(C::txtPolicy, c.policy);
    f.type(C::txtAddress1, c.address);
    f.ui.answers.assign(c.answers.begin(), c.answers.end());
    // This answer is queued behind the case's own ones. It is used only when the save goes
    // through, because the offer of a claim follows a successful save; after a refusal it is
    // simply left over.
    f.ui.answers.push_back(false); // "Create a claim now?"
    f.screen->press(C::cmdC_save);
    std::vector<std::string> asked(f.ui.questions.begin(), f.ui.questions.end());
    // The offer of a claim is not part of the duplicate check, so it is dropped before comparing.
    // It can only be the last question asked.
    if (!asked.empty() && asked.back() == "Create a claim now?") asked.pop_back();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(f.screen->editing(), !c.saved);
    // Only a saved add creates a record. A saved edit rewrites the existing one, so the count
    // stays at 2 in that case, and goes to 3 for "Gamma" and "Delta".
    EXPECT_EQ(f.data->client->count(), before + (c.saved && !c.editExisting ? 1 : 0));
  }
}

TEST(ClisClient, EditCancelReloadsAndSaveWrites) {
  ClisFixture f;
  f.addClient(1, "Alpha", "P-1");
  f.addClaim(1, 1);
  f.addClaim(1, 2);
  f.open();
  f.show("Alpha");
  f.screen->listMove(0);
  f.screen->press(C::cmgInv_list);
  f.screen->listMove(1); // the second claim is shown
  f.screen->listClose();
  f.screen->press(C::cmdC_edit);
  f.type(C::txtCity, "Ocala");
  // Cancelling reads the client back from the table, so the typed city disappears. It must also
  // keep the claim that was on show: list number 2 stays, rather than falling back to the client's
  // first claim.
  f.screen->press(C::cmdC_cancel);
  EXPECT_EQ(f.screen->text(C::txtCity), "");
  EXPECT_EQ(f.screen->claimValues().list_no, 2);

  f.screen->press(C::cmdC_edit);
  f.type(C::txtCity, "Ocala");
  f.screen->press(C::cmdC_save);
  EXPECT_TRUE(f.ui.questions.empty()); // it has claims: no claim is offered
  EXPECT_EQ(f.data->client->view(1).str("city"), tables::text::pad("Ocala", 25));
}

TEST(ClisClient, DeleteMovesToTheNextOrThePreviousClient) {
  ClisFixture f;
  f.addClient(1, "Alpha", "P-1");
  f.addClient(2, "Beta", "P-2");
  f.addClient(3, "Gamma", "P-3");
  f.addClaim(2, 1);
  f.open();
  f.show("Alpha");
  f.screen->press(C::cmdC_delete);
  EXPECT_EQ(f.screen->text(C::txtName), "Beta"); // the next one
  EXPECT_FALSE(f.screen->enabled(C::cmdC_delete)); // it has a claim
  f.show("Gamma");
  f.screen->press(C::cmdC_delete);
  EXPECT_EQ(f.screen->text(C::txtName), "Beta"); // the last one deleted: the previous
  EXPECT_TRUE(f.ui.questions.empty());           // no confirmation of a client's deletion

  // Once its claims are gone it can go too, and then no client is left to show.
  f.ui.answers = {true};
  // The queued Yes is for deleting the claim, since deleting a client asks nothing. Removing
  // Beta's only claim is what enables the client's delete button again.
  f.screen->press(C::cmdI_delete);
  EXPECT_EQ(f.screen->text(C::txtList_no), "0");
  EXPECT_TRUE(f.screen->enabled(C::cmdC_delete));
  f.screen->press(C::cmdC_delete);
  EXPECT_FALSE(f.screen->clientShown());
  EXPECT_EQ(f.data->client->count(), 0u);

  // A claim saved by another desktop since the client was shown keeps it.
  ClisFixture g;
  g.addClient(1, "Alpha", "P-1");
  g.open();
  g.show("Alpha");
  g.addClaim(1, 1);
  // The button is still enabled because the screen saw no claim when it loaded Alpha. The press
  // therefore has to look at the claims again: the client is kept, and the claim found is now
  // shown.
  g.screen->press(C::cmdC_delete);
  EXPECT_EQ(g.data->client->count(), 1u);
  EXPECT_EQ(g.screen->claimValues().list_no, 1);
}

TEST(ClisClient, EnablingByScreenState) {
  ClisFixture f;
  f.addClient(1, "Alpha", "P-1");
  f.addClaim(1, 1);
  f.open(true);
  f.show("Alpha");
  // enabledSet walks this array in order, so the expected lists below must name their controls in
  // the same order to compare equal.
  const C all[] = {C::txtClient_search, C::opgRb_c_order, C::cmgClientlist, C::txtName, C::txtZip,
                   C::cmdC_add, C::cmdC_edit, C::cmdC_delete, C::cmdC_save, C::cmdC_cancel,
                   C::cmdI_add, C::cmdI_edit, C::cmdI_delete, C::cmdI_copy, C::cmdI_save, C::cmdI_cancel,
                   C::cmgInv_list, C::txtCropyear, C::cmdExit, C::cmdSelect};
  auto enabledSet = [&] {
    std::vector<C> on;
    for (C c : all)
      if (f.screen->enabled(c)) on.push_back(c);
    return on;
  };
  // While browsing, the text boxes are off and the actions are on. cmdC_delete is absent because
  // Alpha has a claim, and cmdSelect is present because the screen was opened for selection.
  EXPECT_EQ(enabledSet(), (std::vector<C>{C::txtClient_search, C::opgRb_c_order, C::cmgClientlist, C::cmdC_add,
                                          C::cmdC_edit, C::cmdI_add, C::cmdI_edit, C::cmdI_delete, C::cmdI_copy,
                                          C::cmgInv_list, C::cmdExit, C::cmdSelect}));
  // Editing the client and editing a claim exclude each other: each leaves on only its own boxes,
  // its save and cancel, and Exit. Searching and the lists are off too, so the record being edited
  // cannot be swapped for another.
  f.screen->press(C::cmdC_edit);
  EXPECT_EQ(enabledSet(), (std::vector<C>{C::txtName, C::txtZip, C::cmdC_save, C::cmdC_cancel, C::cmdExit}));
  f.screen->press(C::cmdC_cancel);
  f.screen->press(C::cmdI_edit);
  EXPECT_EQ(enabledSet(), (std::vector<C>{C::cmdI_save, C::cmdI_cancel, C::txtCropyear, C::cmdExit}));
  f.screen->press(C::cmdExit); // leaving discards the edit
  EXPECT_TRUE(f.screen->closed());
  EXPECT_FALSE(f.screen->result().selected);
}

TEST(ClisClient, SelectAndExitInSelectionMode) {
  // The two questions use Yes in opposite ways. With no client, Yes closes the screen and No
  // stays; with a client lacking a claim, Yes stays and starts adding one, while No closes. Only a
  // client with a claim is selected, and then nothing is asked.
  struct Case {
    const char *what;
    const char *client; // shown before Select; null for none
    bool claim;
    std::vector<bool> answers;
    const char *asked;
    bool closed, selected, adding;
  } cases[] = {
      {"no client, Yes", nullptr, false, {true}, "No client was selected.; Exit Plant Inventory?", true, false, false},
      {"no client, No", nullptr, false, {false}, "No client was selected.; Exit Plant Inventory?", false, false, false},
      {"no claim, No", "Beta", false, {false}, "No Inventory exist for this client!; Create one now?", true, false, false},
      {"no claim, Yes", "Beta", false, {true}, "No Inventory exist for this client!; Create one now?", false, false, true},
      {"a claim", "Alpha", true, {}, nullptr, true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClisFixture f;
    f.addClient(1, "Alpha", "P-1");
    f.addClient(2, "Beta", "P-2");
    ClisFixture::Claim claim;
    // The claim carries a state so that the test can see it arrive in f.scoped, which must receive
    // it on a successful selection and remain empty in the other cases.
    claim.state = "GA";
    f.addClaim(1, 1, claim);
    f.open(true);
    if (c.client) f.show(c.client);
    EXPECT_EQ(f.screen->hint(C::cmdSelect), c.claim ? "Proceed to Plant Inventory " : "Exit Screen");
    f.ui.answers.assign(c.answers.begin(), c.answers.end());
    f.screen->press(C::cmdSelect);
    std::vector<std::string> asked;
    if (c.asked) asked.push_back(c.asked);
    EXPECT_EQ(f.ui.questions, asked);
    EXPECT_EQ(f.screen->closed(), c.closed);
    EXPECT_EQ(f.screen->result().selected, c.selected);
    EXPECT_EQ(f.screen->i_adding(), c.adding);
    if (c.selected) {
      EXPECT_EQ(f.screen->result().claim, (core::store::ClaimRef{1, 1}));
      EXPECT_EQ(f.scoped, std::vector<std::string>{"GA"});
    } else {
      EXPECT_TRUE(f.scoped.empty());
    }
  }

  // Leaving by Exit still reports the claim that was on show, but with selected false. A caller
  // must therefore test selected before using the claim, because a filled-in claim alone does not
  // mean the user chose it.
  ClisFixture f;
  f.addClient(1, "Alpha", "P-1");
  f.addClaim(1, 1);
  f.open(true);
  f.show("Alpha");
  f.screen->press(C::cmdExit);
  EXPECT_TRUE(f.screen->closed());
  EXPECT_FALSE(f.screen->result().selected);
  EXPECT_EQ(f.screen->result().claim, (core::store::ClaimRef{1, 1}));
}

TEST(ClisClient, EveryControlShowsItsHintInTheStatusBar) {
  const std::pair<C, const char *> hints[] = {
      {C::txtClient_search, "Enter the client name or a portion of the name."},
      {C::opgRb_c_order, ""},
      {C::cmgClientlist, "See list of clients"},
      {C::txtClient_id, "Inventory ID"},
      {C::txtName, "Enter the clients name."},
      {C::txtPolicy, ""},
      {C::txtAddress1, "Enter the client's address."},
      {C::txtAddress2, "Enter the client's address."},
      {C::txtCity, "Edit client information."},
      {C::txtState, "Edit client information."},
      {C::txtZip, "Edit client information."},
      {C::cmdC_add, "Client control buttons."},
      {C::cmdC_edit, "Client control buttons."},
      {C::cmdC_delete, "Client control buttons."},
      {C::cmdC_save, "Client control buttons."},
      {C::cmdC_cancel, "Client control buttons."},
      {C::txtList_no, "Inventory ID"},
      {C::txtLoc_rso, "Inventory ID"},
      {C::txtInventory_active, "Inventory status Active or Inactive"},
      {C::cboI_statename, "Select the appropriate state."},
      {C::cboLoc_county, "Select the appropriate county"},
      {C::txtZone, "Assigned Hardiness Zone"},
      {C::txtClaim_no, "Enter the inspection number."},
      {C::edtDescript, "Use Tab or Shift Tab to exit field."},
      {C::txtCropyear, "Enter 4 digit crop year."},
      {C::txtInspection, "Enter \"Y\"or \"N\" for inspection"},
      {C::cboCause, "Select primary cause of damage."},
      {C::txtCdate_loss, "Enter date of loss."},
      {C::txtCdate_work, "Enter date claim was worked."},
      {C::cmbConINSType, ""},
      {C::cmbFGinsType, ""},
      {C::txtContNDSMT, ""},
      {C::txtFieldNDSMT, ""},
      {C::txtFieldRehab, ""},
      {C::cmdI_add, "Inventory control buttons."},
      {C::cmdI_edit, "Inventory control buttons."},
      {C::cmdI_delete, "Inventory control buttons."},
      {C::cmdI_copy, "Inventory control buttons."},
      {C::cmdI_save, "Inventory control buttons."},
      {C::cmdI_cancel, "Inventory control buttons."},
      {C::cmgInv_list, "See list of clients"},
  };
  ClisFixture f;
  f.addClient(1, "Alpha", "P-1");
  f.addClaim(1, 1);
  f.open();
  f.show("Alpha");
  // Hints are read while nothing is being edited, so most boxes are disabled at this point. A
  // control has its hint regardless of whether it can be entered.
  for (auto [c, hint] : hints) EXPECT_EQ(f.screen->hint(c), hint) << controlName(c);

  // Entering a box puts its hint in the status bar.
  f.screen->press(C::cmdC_edit);
  for (C c : {C::txtName, C::txtAddress1, C::txtAddress2, C::txtCity, C::txtState, C::txtZip, C::cmdC_save}) {
    // Entry works only on an enabled control, hence the edit mode begun above. ASSERT stops the
    // test on a refusal, as the last status would then belong to some other control.
    ASSERT_TRUE(f.screen->enter(c)) << controlName(c);
    EXPECT_EQ(f.ui.statuses.back(), f.screen->hint(c)) << controlName(c);
  }
  // The client edit has to end first, since the claim's edit button is off while a client is being
  // edited.
  f.screen->press(C::cmdC_cancel);
  f.screen->press(C::cmdI_edit);
  for (C c : {C::cboI_statename, C::txtClaim_no, C::edtDescript, C::txtCropyear, C::txtInspection, C::cboCause,
              C::txtCdate_loss, C::txtCdate_work}) {
    ASSERT_TRUE(f.screen->enter(c)) << controlName(c);
    EXPECT_EQ(f.ui.statuses.back(), f.screen->hint(c)) << controlName(c);
  }
}

TEST(ClisClient, EveryFieldIsSavedAndLoadedAgain) {
  ClisFixture f;
  f.open();
  f.screen->press(C::cmdC_add);
  const std::pair<C, const char *> typed[] = {
      {C::txtName, "Green Acres"},    {C::txtPolicy, "FL-100"},   {C::txtAddress1, "1 Main St"},
      {C::txtAddress2, "Building 7"}, {C::txtCity, "Ocala"},      {C::txtState, "FL"},
      {C::txtZip, "34470-1234"},
  };
  for (auto [c, value] : typed) f.type(c, value);
  f.ui.answers = {false};
  f.screen->press(C::cmdC_save);
  ASSERT_FALSE(f.screen->editing());
  const tables::RecordView r = f.data->client->view(1);
  // These names pair with typed by position, so both lists must keep the same order and length.
  // Stored text is padded, which is why it is compared trimmed.
  const char *fields[] = {"name", "policy", "address1", "address2", "city", "state", "zip"};
  for (std::size_t i = 0; i < std::size(typed); ++i) EXPECT_EQ(r.trimmed(fields[i]), typed[i].second) << fields[i];

  // A fresh screen finds it and shows every field again.
  f.open();
  f.show("Green Acres");
  for (auto [c, value] : typed) EXPECT_EQ(f.screen->text(c), value) << controlName(c);
}

TEST(ClisClient, TheDuplicateTestComparesEveryAddressLine) {
  // The stored client: name, address lines, city, state and zip. An entry differing in any one of
  // them is only "may be a duplicate"; equal in all (any case) is "already in the system".
  struct Case {
    const char *what;
    C box;
    const char *typed;
    const char *asked;
  } cases[] = {
      {"all equal, another case", C::txtCity, "ocala", "This policy is already in the system!;Do you wish to create a duplicate?"},
      {"address 1", C::txtAddress1, "2 Main St", "This policy may be a duplicate!;; Do you wish to continue?"},
      {"address 2", C::txtAddress2, "Suite 9", "This policy may be a duplicate!;; Do you wish to continue?"},
      {"city", C::txtCity, "Gainesville", "This policy may be a duplicate!;; Do you wish to continue?"},
      {"state", C::txtState, "GA", "This policy may be a duplicate!;; Do you wish to continue?"},
      {"zip", C::txtZip, "32601", "This policy may be a duplicate!;; Do you wish to continue?"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClisFixture f;
    Record r = f.data->client->blank();
    r.setNum("client_id", 1);
    // Naming std::pair on the first element fixes the element type of the list, which lets the
    // remaining ones be written as bare braces.
    for (auto [field, value] : {std::pair{"name", "Alpha"}, {"policy", "P-1"}, {"address1", "1 Main St"},
                                {"address2", "Suite 4"}, {"city", "Ocala"}, {"state", "FL"}, {"zip", "34470"}})
      r.set(field, value);
    f.data->client->append(r);
    f.open();
    f.screen->press(C::cmdC_add);
    // Everything is first entered equal to the stored client apart from the capitals in the name,
    // then one box is overwritten. Each case thus differs in exactly one place; in the first case
    // that is just the case of "ocala", which still counts as equal.
    for (auto [box, value] : {std::pair{C::txtName, "ALPHA"}, {C::txtPolicy, "P-1"}, {C::txtAddress1, "1 Main St"},
                              {C::txtAddress2, "Suite 4"}, {C::txtCity, "Ocala"}, {C::txtState, "FL"}, {C::txtZip, "34470"}})
      f.type(box, value);
    f.type(c.box, c.typed);
    f.ui.answers = {false};
    f.screen->press(C::cmdC_save);
    EXPECT_EQ(f.ui.questions, std::vector<std::string>{c.asked});
    EXPECT_EQ(f.ui.questionDefaults, std::vector<bool>{false}); // No unless the user says Yes
    EXPECT_TRUE(f.screen->c_adding());
  }
}

TEST(ClisClient, QuestionsDefaultAsTheScreenAsks) {
  // "Create a claim now?" is the one question whose default is Yes.
  ClisFixture f;
  f.addClient(1, "Alpha", "P-1");
  f.open(true);
  // Nothing is queued, so the question about leaving takes its default, No, and the screen stays
  // open for the presses that follow.
  f.screen->press(C::cmdSelect); // no client shown
  f.screen->press(C::cmdC_add);
  f.type(C::txtName, "Beta");
  f.type(C::txtPolicy, "P-1");
  // Yes accepts the shared policy P-1, and No declines the claim. Beta is then stored without a
  // claim, which the last press needs in order to raise its own question. That one again finds the
  // queue empty and takes its default.
  f.ui.answers = {true, false};
  f.screen->press(C::cmdC_save);
  f.screen->press(C::cmdSelect); // a client without claims
  EXPECT_EQ(f.ui.questions, (std::vector<std::string>{"No client was selected.; Exit Plant Inventory?",
                                                      "This policy may be a duplicate!;; Do you wish to continue?",
                                                      "Create a claim now?",
                                                      "No Inventory exist for this client!; Create one now?"}));
  EXPECT_EQ(f.ui.questionDefaults, (std::vector<bool>{false, false, true, false}));
}

} // namespace
} // namespace clis_test
