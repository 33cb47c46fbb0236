// The written agreement plant screen driven as the adjuster drives it, over a claim's working
// tables; the plant it adds saved with the worksheet and found again when the claim is reopened.
#include "worksheet_fixture.h"

#include "core/worksheet/cust_screen.h"
#include "core/worksheet/worksheet_screen.h"

namespace worksheet_test {
namespace {

using core::worksheet::CustContext;
using core::worksheet::CustScreen;
using C = CustScreen::Control;

// The order matters: the tests choose from the offered list by index, so 1 is BE and 3 is DS. DT
// is absent here and is added at the end by CustFixture; a test that uses this table directly has
// to keep to the five codes in it.
const std::vector<core::worksheet::CodeRow> kCropTypes = {
    {"AN", "Annuals"}, {"BE", "Broadleaf Evergreen Trees"}, {"CE", "Coniferous Evergreen Trees"}, {"DS", "Deciduous Shrubs"},
    {"HP", "Herbaceous Perennials"}};
// Also chosen by index in the tests: 0 is OP and 2 is XX.
const std::vector<core::worksheet::CodeRow> kStorageKeys = {
    {"OP", "Open, no winter protection"}, {"PW", "Poly overwintering structure"}, {"XX", "Not insurable in containers"}};

// The entries of one plant, typed box by box.
struct Entries {
  // The defaults pass every check at OK for county zone 07A: 7B and 8A adjoin, so there is neither
  // overlap nor gap, 07A lies within 05A-09B, and it is not below the inground zone 05A. Each
  // failing case changes only what it needs from here.
  std::string name = "Acer griseum", common = "Paperbark Maple", ccode = "DT", store = "OP", req = "5A-7B", nreq = "8A-9B",
              grnd = "5A";
};

// The screen is declared after the ui, though before cropTypes, and is built by open() rather than
// by the constructor, so a test can fill the working tables and choose the county zone first.
struct CustFixture {
  testing_support::FakeUi ui;
  WorkingTables working{1, 1};
  std::unique_ptr<CustScreen> screen;
  std::vector<core::worksheet::CodeRow> cropTypes = kCropTypes;

  CustFixture() { cropTypes.push_back({"DT", "Deciduous Trees"}); }
  // Each call replaces the screen, so a reference returned by an earlier call is dead after the
  // next one.
  CustScreen &open(const std::string &curzone = "07A") {
    screen = std::make_unique<CustScreen>(CustContext{working, cropTypes, kStorageKeys, curzone}, ui);
    return *screen;
  }
  // Enters, types and leaves a box; whether the cursor could leave it.
  bool type(C c, const std::string &text) {
    screen->enter(c);
    screen->setText(c, text);
    return screen->leave(c);
  }
  // The order counts. The name goes first because a blank name switches the box rules off, and the
  // crop type goes before the inground zone because that rule depends on the type. Results of
  // leaving are ignored, so a box that fails does not stop the rest from being filled.
  void fill(const Entries &e) {
    type(C::txtName, e.name);
    type(C::txtCommon, e.common);
    type(C::txtCcode, e.ccode);
    type(C::txtStore_code, e.store);
    type(C::txtCont_req, e.req);
    type(C::txtCont_nreq, e.nreq);
    type(C::txtGrnd_req, e.grnd);
  }
  // cust_name keeps its default here, and the tests find such a plant under "N".
  Plant catalogPlant(std::int64_t serial) {
    Plant p;
    p.serial = serial, p.name = "Catalog " + std::to_string(serial), p.ccode = "DS";
    return p;
  }
  // The "Y" in cust_name is what sets a written agreement apart from a catalog plant; together
  // with the serial it is the key given to find().
  Plant writtenAgreement(std::int64_t serial) {
    Plant p = catalogPlant(serial);
    p.cust_name = "Y", p.name = "Agreed " + std::to_string(serial);
    return p;
  }
};

TEST(WrittenAgreementScreen, PlantsAreNumberedWithinTheClaimBesideCatalogPlantsOfTheSameSerial) {
  // The next number is one above the highest written agreement still on the list, and catalog
  // plants do not count. With catalog 7 and agreed 1 and 3 it is 4: the hole at 2 is not filled
  // and the 7 is ignored. Deleting 1 from 1 and 2 still gives 3.
  struct Case {
    std::vector<std::int64_t> catalog, agreed, deleted;
    std::int64_t next;
  } cases[] = {
      {{}, {}, {}, 1},
      {{1, 2}, {}, {}, 1},
      {{1, 2, 3}, {1}, {}, 2},
      {{7}, {1, 3}, {}, 4},
      {{}, {1, 2, 3}, {3}, 3},  // the last one's number is given again after it was deleted
      {{4}, {1, 2}, {1}, 3},
  };
  for (const auto &c : cases) {
    CustFixture f;
    for (auto s : c.catalog) f.working.addPlant(f.catalogPlant(s));
    for (auto s : c.agreed) f.working.addPlant(f.writtenAgreement(s));
    // find() is dereferenced unchecked, so a case may delete only serials that it also lists as
    // agreed.
    for (auto s : c.deleted) f.working.deletePlant(*f.working.find(s, "Y"));
    EXPECT_EQ(core::worksheet::next_serial(f.working), c.next) << c.next;
    // The screen must announce the same number as the free function, before anything is added.
    EXPECT_EQ(f.open().nextSerial(), c.next);
  }
  // Two plants made one after the other on a list of catalog plants 1 and 2 get 1 and 2.
  CustFixture f;
  for (std::int64_t s : {1, 2}) f.working.addPlant(f.catalogPlant(s));
  // Both rounds share one set of working tables, so the second sees the plant added by the first
  // and moves on from 1 to 2.
  for (std::int64_t expected : {1, 2}) {
    Entries e;
    e.name = "Agreed plant " + std::to_string(expected);
    // The callback stands in for the adjuster: ap_custi hands it the open screen and, once it
    // returns, gives back the serial of the plant added.
    std::int64_t got = core::worksheet::ap_custi(CustContext{f.working, f.cropTypes, kStorageKeys, "07A"}, f.ui,
                                                 [&](CustScreen &s) {
                                                   // The common name is left out on purpose of the
                                                   // entries: a plant is accepted without one. Only the
                                                   // first element spells out std::pair, and the others
                                                   // take their type from it.
                                                   for (auto [c, t] : {std::pair{C::txtName, e.name}, {C::txtCcode, e.ccode},
                                                                       {C::txtStore_code, e.store}, {C::txtCont_req, e.req},
                                                                       {C::txtCont_nreq, e.nreq}, {C::txtGrnd_req, e.grnd}}) {
                                                     s.enter(c);
                                                     s.setText(c, t);
                                                     // A failure here returns from the lambda only; the
                                                     // checks after ap_custi still run.
                                                     ASSERT_TRUE(s.leave(c));
                                                   }
                                                   s.press(C::cmdOK);
                                                   EXPECT_TRUE(s.closed());
                                                 });
    EXPECT_EQ(got, expected);
    ASSERT_TRUE(f.working.find(got, "Y"));
    EXPECT_EQ(f.working.current(), f.working.find(got, "Y"));
    EXPECT_TRUE(f.working.find(expected, "N")) << "the catalog plant of that serial stays";
  }
  EXPECT_TRUE(f.ui.alerts.empty());
  EXPECT_TRUE(f.ui.questions.empty());
}

TEST(WrittenAgreementScreen, TheCodeListsAreTheTablesRecordsInStoredOrder) {
  testing_support::TempDir dir;
  testing_support::TableRows sk(dir.file("sk.dbf"), {{"sk", 'C', 2}, {"descr", 'C', 40}});
  // PW is stored before CF, so a list sorted by code would fail the checks below.
  sk.row({"PW", "Poly overwintering structure"}).row({"CF", "Cold frame"});
  sk.table->remove(sk.table->append(sk.table->blank()));
  const auto rows = core::worksheet::codeRows(*sk.table, "sk");
  ASSERT_EQ(rows.size(), 2u) << "a deleted record is not offered";
  EXPECT_EQ(rows[0].code + "|" + rows[0].descr, "PW|Poly overwintering structure");
  EXPECT_EQ(rows[1].code + "|" + rows[1].descr, "CF|Cold frame");
}

TEST(WrittenAgreementScreen, OkWithABlankNameAddsNothing) {
  CustFixture f;
  f.working.addPlant(f.catalogPlant(5));
  // Catalog plant 5 is made current so that the check after the screen closes can tell that adding
  // nothing leaves the current plant alone.
  f.working.setCurrent(f.working.find(5, "N"));
  std::int64_t got = core::worksheet::ap_custi(CustContext{f.working, f.cropTypes, kStorageKeys, "07A"}, f.ui,
                                               [&](CustScreen &s) {
                                                 EXPECT_EQ(f.ui.topic, "WRITTEN AGREEMENT PLANT NAMES");
                                                 s.enter(C::txtName);
                                                 // Spaces alone count as a blank name. The box is not
                                                 // left before OK is pressed, so OK has to cope with
                                                 // the text as it stands.
                                                 s.setText(C::txtName, "   ");
                                                 s.press(C::cmdOK);
                                                 EXPECT_TRUE(s.closed());
                                                 EXPECT_TRUE(f.ui.notices.empty()) << "said once the screen is gone";
                                               });
  // 0 means that nothing was added; it cannot be mistaken for a plant, since numbering starts at
  // 1.
  EXPECT_EQ(got, 0);
  EXPECT_EQ(f.ui.notices, std::vector<std::string>{"No plant name added"});
  EXPECT_EQ(f.ui.noticeSeconds, std::vector<int>{2});
  EXPECT_EQ(f.working.plantCount(), 1u);
  EXPECT_EQ(f.working.current(), f.working.find(5, "N"));
  EXPECT_EQ(f.ui.topic, "OVERVIEW") << "the worksheet's help topic is back";

  // Escape ends the screen as OK does while the name is blank, and not once a name is typed.
  CustScreen &s = f.open();
  f.type(C::txtName, "Acer");
  s.escape();
  EXPECT_FALSE(s.closed());
  f.type(C::txtName, "");
  s.escape();
  EXPECT_TRUE(s.closed());
}

TEST(WrittenAgreementScreen, TheAcceptedPlantIsAddedWithEveryEntry) {
  CustFixture f;
  CustScreen &s = f.open("07A");
  EXPECT_EQ(s.text(C::txtCurzone), "07A");
  EXPECT_EQ(s.text(C::txtPlant_type), "");
  Entries e;
  // The entries are typed untidily to show what is stored: leading blanks go, codes become upper
  // case, and zones get two digits, so 5a-6b becomes 05A-06B and 7-9 becomes 07-09. 06B followed
  // by 07 counts as adjoining, so no gap is reported.
  e.name = "  Acer griseum";
  e.ccode = "ce";
  e.store = "pw";
  e.req = "5a-6b";
  e.nreq = "7-9";
  e.grnd = "5";
  f.fill(e);
  EXPECT_EQ(s.text(C::txtName), "Acer griseum");
  EXPECT_EQ(s.text(C::txtPlant_type), "Coniferous Evergreeen Trees");
  s.press(C::cmdOK);
  ASSERT_TRUE(s.closed());
  EXPECT_EQ(s.serial(), 1);
  const Plant &p = f.working.plant(*f.working.find(1, "Y"));
  EXPECT_EQ(p.cust_name, "Y");
  // Stored fields are padded to their full width: 55 for the names, 3 for the storage key and 7
  // for a zone.
  EXPECT_EQ(p.name, tables::text::pad("Acer griseum", 55));
  EXPECT_EQ(p.common, tables::text::pad("Paperbark Maple", 55));
  EXPECT_EQ(p.ccode, "CE");
  EXPECT_EQ(p.store_code, "PW ");
  EXPECT_EQ(p.cont_req, "05A-06B");
  EXPECT_EQ(p.cont_nreq, "07-09  ");
  EXPECT_EQ(p.grnd_req, "05     ");
  // No box fills this field, so it is stored as seven blanks.
  EXPECT_EQ(p.grnd_nreq, "       ");
  // Three one-character fields joined into one comparison; each is blank on a new plant.
  EXPECT_EQ(p.hasfg + p.hascont + p.hasline, "   ");
  EXPECT_EQ(f.working.current(), f.working.find(1, "Y"));
  EXPECT_TRUE(f.ui.alerts.empty());
  EXPECT_TRUE(f.ui.questions.empty()) << "07A lies within 05A-09B and above 05A";
}

TEST(WrittenAgreementScreen, ACropTypeOutsideTheTableOffersTheListOfTypes) {
  // An unknown code brings a notice and then the list. Typing xy and picking 1 puts BE in the box;
  // closing the list keeps what was typed, as with Q. A blank code is treated as unknown too,
  // unless the name is also blank, when nothing is said or offered. The notice pads the code to
  // two characters, hence the double space after Q.
  struct Case {
    std::string name, typed;
    std::deque<int> pick; // empty: the list is closed without a choice
    std::string notice, ccode, plantType;
  } cases[] = {
      {"Acer", "BE", {}, "", "BE", "Broadleaf Evergreen Trees"},
      {"Acer", "xy", {1}, "Crop type code: XY is invalid.  ", "BE", "Broadleaf Evergreen Trees"},
      {"Acer", "Q", {}, "Crop type code: Q  is invalid.  ", "Q", "Code Q "},
      {"Acer", "", {3}, "Crop type code:    is invalid.  ", "DS", "Deciduous Shrubs"},
      {"", "", {}, "", "", ""},
  };
  for (const auto &c : cases) {
    CustFixture f;
    CustScreen &s = f.open();
    // Has to be queued before the box is left, because the list is offered from within leave().
    f.ui.picks = c.pick;
    f.type(C::txtName, c.name);
    EXPECT_TRUE(f.type(C::txtCcode, c.typed)) << "the crop type never holds the cursor";
    EXPECT_EQ(s.text(C::txtCcode), c.ccode) << c.typed;
    // The box gives its text back without trailing blanks, so the expected "Code Q " is trimmed to
    // match.
    EXPECT_EQ(s.text(C::txtPlant_type), tables::text::trimRight(c.plantType)) << c.typed;
    // No notice must also mean no list: the two come together or not at all.
    if (c.notice.empty()) {
      EXPECT_TRUE(f.ui.notices.empty()) << c.typed;
      EXPECT_TRUE(f.ui.pickItems.empty()) << c.typed;
      continue;
    }
    EXPECT_EQ(f.ui.notices, std::vector<std::string>{c.notice});
    EXPECT_EQ(f.ui.noticeSeconds, std::vector<int>{5});
    ASSERT_EQ(f.ui.pickItems.size(), 1u);
    // First and last item show that the list follows the table's order, with DT, added by the
    // fixture, at the end.
    EXPECT_EQ(f.ui.pickItems[0].front(), "AN  Annuals");
    EXPECT_EQ(f.ui.pickItems[0].back(), "DT  Deciduous Trees");
    EXPECT_EQ(f.ui.pickItems[0].size(), f.cropTypes.size());
  }
}

TEST(WrittenAgreementScreen, AStorageKeyOutsideTheTableOffersTheListOfKeys) {
  // The same rule as for the crop type, without a description box: zz with pick 2 becomes XX, Z
  // with the list closed stays Z, and a blank key with pick 0 becomes OP.
  struct Case {
    std::string name, typed;
    std::deque<int> pick;
    std::string notice, store;
  } cases[] = {
      {"Acer", "op", {}, "", "OP"},
      {"Acer", "zz", {2}, "SK: ZZ is invalid", "XX"},
      {"Acer", "Z", {}, "SK: Z  is invalid", "Z"},
      {"Acer", "", {0}, "SK:    is invalid", "OP"},
      {"", "", {}, "", ""},
  };
  for (const auto &c : cases) {
    CustFixture f;
    CustScreen &s = f.open();
    f.ui.picks = c.pick;
    f.type(C::txtName, c.name);
    EXPECT_TRUE(f.type(C::txtStore_code, c.typed));
    EXPECT_EQ(s.text(C::txtStore_code), c.store) << c.typed;
    EXPECT_EQ(f.ui.notices, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice});
    if (!c.notice.empty()) {
      EXPECT_EQ(f.ui.noticeSeconds, std::vector<int>{5});
      EXPECT_EQ(f.ui.pickItems.at(0),
                (std::vector<std::string>{"OP  Open, no winter protection", "PW  Poly overwintering structure",
                                          "XX  Not insurable in containers"}));
    }
  }
}

TEST(WrittenAgreementScreen, AZoneBoxHoldsTheCursorWhileItFails) {
  // An empty message means that the box lets the cursor go. A range left open at one end shrinks
  // to the zone given, so 5a- becomes 05A and -7b becomes 07B. The inground box takes a single
  // zone, not a range, and what it accepts depends on the crop type: DS must have one, AN may
  // leave it blank, and HP has to.
  struct Case {
    C box;
    // shown is the text after leaving. A zone that passes is rewritten in full form, 8a-9b as
    // 08A-09B, while one that fails is only trimmed and put in upper case, so " 7-5 " stays 7-5
    // for the adjuster to correct.
    std::string ccode, typed, message, shown;
  } cases[] = {
      {C::txtCont_req, "DS", "12", "12 is not a valid zone", "12"},
      {C::txtCont_req, "DS", " 7-5 ", "Not a valid range", "7-5"},
      {C::txtCont_nreq, "DS", "5c", "This field contains illegal characters!", "5C"},
      {C::txtCont_nreq, "DS", "8a-9b", "", "08A-09B"},
      {C::txtGrnd_req, "DS", "", "Please provide a valid inground hardiness zone.", ""},
      {C::txtGrnd_req, "HP", "6A", "HP is not insurable inground.;Leave field Blank.", "6A"},
      {C::txtGrnd_req, "DS", "5A-7B", "This is not a valid Hardiness zone!", "5A-7B"},
      {C::txtGrnd_req, "AN", "", "", ""},
      {C::txtCont_req, "DS", "5a-", "", "05A"},
      {C::txtCont_req, "DS", "-7b", "", "07B"},
      {C::txtCont_req, "DS", "5-", "", "05"},
  };
  for (const auto &c : cases) {
    // With the name blank no box keeps the cursor, whatever it holds, and OK closes at once.
    CustFixture blank;
    CustScreen &b = blank.open();
    blank.type(C::txtCcode, c.ccode);
    EXPECT_TRUE(blank.type(c.box, c.typed)) << c.typed;
    // The blank name silences the messages but not the rewriting: the box shows the same text as
    // in the run with a name below.
    EXPECT_EQ(b.text(c.box), c.shown);
    b.press(C::cmdOK);
    EXPECT_TRUE(b.closed()) << c.typed;
    EXPECT_EQ(blank.ui.alerts, std::vector<std::string>{}) << c.typed;
  }
  for (const auto &c : cases) {
    CustFixture f;
    CustScreen &s = f.open();
    f.type(C::txtName, "Acer");
    f.type(C::txtCcode, c.ccode);
    EXPECT_EQ(f.type(c.box, c.typed), c.message.empty()) << c.typed;
    EXPECT_EQ(f.ui.alerts, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(s.text(c.box), c.shown);
    // This holds for passing boxes too: leave() only says whether the cursor may go, and moving it
    // is left to the next enter().
    EXPECT_EQ(s.focus(), c.box);
    if (c.message.empty()) continue;
    // OK pressed from the failing box runs its rule again and goes no further.
    s.press(C::cmdOK);
    EXPECT_FALSE(s.closed());
    // One alert from leaving the box and a second from OK; had OK gone on to its other checks,
    // there could be more.
    EXPECT_EQ(f.ui.alerts.size(), 2u);
    EXPECT_EQ(f.working.plantCount(), 0u);
  }
}

TEST(WrittenAgreementScreen, TheChecksAtOkStopAtTheFirstFailureWithTheCursorOnIt) {
  // answers are the replies queued for the questions, in the order asked. added serves twice,
  // since the screen closes exactly when the plant is added. focus is compared only for cases that
  // are not added, so its value in the others has no effect.
  struct Case {
    const char *what;
    Entries e;
    std::string curzone;
    std::deque<bool> answers;
    std::vector<std::string> notices, alerts, questions;
    C focus;
    bool added;
  };
  // Each is a valid set of entries with one thing spoilt. Required 5A-7B against not required
  // 7B-9B shares 07B, an overlap; required up to 7A against 8A skips 07B, a gap.
  Entries noCode, noKey, neither, overlap, gap, noInground, xx, tooCold, onlyCold;
  noCode.ccode = "";
  noKey.store = "";
  neither.ccode = neither.store = "";
  overlap.nreq = "7B-9B";
  gap.req = "5A-7A", gap.nreq = "8A";
  noInground.grnd = "";
  // DS is one of the types whose inground zone may not be blank, as the zone box test shows.
  noInground.ccode = "DS";
  xx.store = "XX";
  tooCold.grnd = "8A";
  // County 07A lies below both the container range, which starts at 9A, and the inground zone 8A,
  // so both questions come, the container one first. 10B followed by 11 adjoins and raises no gap.
  onlyCold.req = "9A-10B", onlyCold.nreq = "11", onlyCold.grnd = "8A";
  const std::string container = CustScreen::kNotInsurableContainer, field = CustScreen::kNotInsurableField;
  // A missing crop type does not stop the look at the storage key: with neither given, both
  // notices appear and the cursor ends on the key. The later checks wait until both are there.
  // Declining a question puts the cursor on the zone it was about. County 10A lies above 09B, so
  // only the container question is asked; the inground zone 05A is met.
  const Case cases[] = {
      {"no crop type", noCode, "07A", {}, {"You must specify a crop type!"}, {}, {}, C::txtCcode, false},
      {"no storage key", noKey, "07A", {}, {"You must specify a storage key!"}, {}, {}, C::txtStore_code, false},
      {"neither", neither, "07A", {}, {"You must specify a crop type!", "You must specify a storage key!"}, {}, {},
       C::txtStore_code, false},
      {"overlap", overlap, "07A", {}, {}, {"There is an overlap between required zone;07B and not required zone;07B!"}, {},
       C::txtCont_req, false},
      {"gap", gap, "07A", {}, {}, {"There is a gap between required zone;07A;and not required zone;08A!"}, {},
       C::txtCont_req, false},
      {"no inground zone", noInground, "07A", {}, {}, {"Please provide a valid inground hardiness zone."}, {},
       C::txtGrnd_req, false},
      {"XX, declined", xx, "07A", {false}, {}, {}, {container}, C::txtCont_req, false},
      {"XX, accepted", xx, "07A", {true}, {}, {}, {container}, C::txtGrnd_req, true},
      {"field too cold, declined", tooCold, "07A", {false}, {}, {}, {field}, C::txtGrnd_req, false},
      {"county below both", onlyCold, "07A", {true, true}, {}, {}, {container, field}, C::txtGrnd_req, true},
      {"county above the containers", Entries{}, "10A", {true}, {}, {}, {container}, C::txtGrnd_req, true},
  };
  for (const auto &c : cases) {
    CustFixture f;
    CustScreen &s = f.open(c.curzone);
    f.fill(c.e);
    // Filling the boxes already brings messages of its own, such as the five-second notice for a
    // missing code. They are dropped so that only what OK says is compared. Questions are not
    // cleared, which also proves that leaving a box asks none.
    f.ui.alerts.clear(), f.ui.notices.clear(), f.ui.noticeSeconds.clear();
    f.ui.answers = c.answers;
    s.press(C::cmdOK);
    EXPECT_EQ(f.ui.notices, c.notices) << c.what;
    for (int seconds : f.ui.noticeSeconds) EXPECT_EQ(seconds, 0) << c.what << ": shown until a key is pressed";
    EXPECT_EQ(f.ui.alerts, c.alerts) << c.what;
    EXPECT_EQ(f.ui.questions, c.questions) << c.what;
    EXPECT_EQ(s.closed(), c.added) << c.what;
    EXPECT_EQ(bool(f.working.find(1, "Y")), c.added) << c.what;
    if (!c.added) EXPECT_EQ(s.focus(), c.focus) << c.what;
  }
}

TEST(WrittenAgreementScreen, HelpOpensTheScreensTopicAndHintsGoToTheStatusBar) {
  CustFixture f;
  CustScreen &s = f.open();
  s.enter(C::txtCont_req);
  s.press(C::cmdHelp);
  EXPECT_EQ(f.ui.helpShown, std::vector<std::string>{"WRITTEN AGREEMENT PLANT NAMES"});
  // The hint set on entering the box is still the last status after help has been shown.
  EXPECT_EQ(f.ui.statuses.back(), s.hint(C::txtCont_req));
  EXPECT_FALSE(s.closed());
  s.setText(C::txtCurzone, "01A");
  s.setText(C::txtPlant_type, "Roses");
  EXPECT_EQ(s.text(C::txtCurzone), "07A") << "read-only";
  EXPECT_EQ(s.text(C::txtPlant_type), "");
  // Cutting and upper case happen as the text is set, without the box being left.
  s.setText(C::txtCcode, "dsx");
  EXPECT_EQ(s.text(C::txtCcode), "DS") << "cut to the box's width, upper case";
}

// The worksheet's button opens the screen; the plant is current, saved with the worksheet and there
// again when the claim is reopened, beside the catalog plant of the same serial.
TEST(WrittenAgreementScreen, ThePlantIsSavedWithTheWorksheetAndSurvivesAReopen) {
  WorksheetFixture w;
  w.addClaim(1, 1);
  w.storePlant(1, 1, 101);
  // An agreement numbered 1 is already stored, so the new plant has to get 2.
  w.storeWrittenAgreement(1, 1, 1, "Older agreement");
  testing_support::FakeUi ui;
  WorkingTables working = w.load(1, 1);
  core::worksheet::ClaimHeader h;
  // The zone in the claim header is what the worksheet hands to the service as the county zone.
  // With 08A the entries below raise no question: it falls within 06A-09 and is above the inground
  // zone 06.
  h.client_id = 1, h.list_no = 1, h.coninstype = 3, h.zone = "08A";
  core::worksheet::WorksheetServices services;
  std::string zonePassed;
  services.writtenAgreement = [&](const std::string &zone) {
    zonePassed = zone;
    return core::worksheet::ap_custi(CustContext{working, kCropTypes, kStorageKeys, zone}, ui, [](CustScreen &s) {
      for (auto [c, t] : {std::pair<C, std::string>{C::txtName, "Zelkova serrata"}, {C::txtCommon, "Zelkova"},
                          {C::txtCcode, "DS"}, {C::txtStore_code, "OP"}, {C::txtCont_req, "6A-7B"},
                          {C::txtCont_nreq, "8-9"}, {C::txtGrnd_req, "6"}}) {
        s.enter(c);
        s.setText(c, t);
        // The result is not checked here; an entry that was refused would show up below as a plant
        // that is not there.
        s.leave(c);
      }
      s.press(C::cmdOK);
    });
  };
  auto stored = w.tables();
  core::worksheet::BuilScreen screen(h, working, stored, w.dir.folder(), w.catalog(), services, ui);
  screen.press(core::worksheet::BuilScreen::Control::cmgWaplant);
  EXPECT_EQ(zonePassed, "08A");
  EXPECT_EQ(screen.text(core::worksheet::BuilScreen::Control::txtCurplant), "Zelkova serrata");
  EXPECT_EQ(screen.rows().at(std::size_t(screen.currentRow())).substr(0, 9), "DS       ") << "no lines yet";
  EXPECT_NE(screen.rows().at(std::size_t(screen.currentRow())).find("Zelkova serrata(***Written Agreement Name***)  \\  Zelkova"),
            std::string::npos);
  screen.press(core::worksheet::BuilScreen::Control::cmgSavenow);
  EXPECT_TRUE(ui.alerts.empty()) << (ui.alerts.empty() ? "" : ui.alerts.front());

  // Read back from the stored tables rather than from working, so the checks cover what the save
  // wrote: catalog plant 101 and the older agreement are still there beside the new one.
  const auto s = w.stored(1, 1);
  EXPECT_EQ(s.catalogPlants, std::set<std::int64_t>{101});
  EXPECT_EQ(s.writtenAgreements, (std::set<std::pair<std::int64_t, std::string>>{{1, "Older agreement"}, {2, "Zelkova serrata"}}));
  // A second set of working tables, loaded afresh, so the fields compared below have been through
  // a save and a load and must come back with their padding.
  WorkingTables reopened = w.load(1, 1);
  const auto id = reopened.find(2, "Y");
  ASSERT_TRUE(id);
  const Plant &p = reopened.plant(*id);
  EXPECT_EQ(std::vector<std::string>({p.ccode, p.store_code, p.cont_req, p.cont_nreq, p.grnd_req, p.grnd_nreq,
                                      std::string(tables::text::trim(p.common))}),
            (std::vector<std::string>{"DS", "OP ", "06A-07B", "08-09  ", "06     ", "       ", "Zelkova"}));
  EXPECT_EQ(core::worksheet::next_serial(reopened), 3);
}

} // namespace
} // namespace worksheet_test
