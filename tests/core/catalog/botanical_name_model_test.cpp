/*
 * Drives a name model that picks one record of a plant by serial, name type and position, and
 * splits it into a fixed row of label texts and places. The tests follow one cycle: the selection
 * is set, refresh() looks the record up, and then the texts are read. The small table behind it is
 * stored out of name order and with padded fields, so that sorting and trimming show in the
 * results. Placement is tested apart from fonts, with measured widths passed in as numbers.
 */
#include "core/catalog/botanical_name_model.h"

#include "support/catalog_fixture.h"

#include <gtest/gtest.h>

namespace cat = core::catalog;
using Model = cat::BotanicalNameModel;
using namespace testing_support;

namespace {

// Copies the labels in their enum order, empty ones included, so that a whole name compares with
// one vector.
std::vector<std::string> texts(const Model &m) {
  std::vector<std::string> out;
  for (int i = 0; i < Model::kLabels; ++i) out.push_back(m.text(i));
  return out;
}

// What a selection without a matching record must give: one empty string per label.
const std::vector<std::string> kEmpty(Model::kLabels);

// Plant 1 has two C names stored against name order; plant 2 only a B name; plant 3 every part.
class BotanicalNameModelTest : public ::testing::Test {
protected:
  // Must stay ahead of the table and the model: members are destroyed in reverse order, so the
  // folder goes last.
  TempFolder folder;
  std::unique_ptr<tables::Table> botnical = makeBotnical(
      folder, {
                  {1, "B", "Acer rubrum", "Acer", "rubrum"},
                  {1, "C", "Acer rubrum 'Red Sunset'", "Acer", "rubrum", "", "", "Red Sunset"},
                  {1, "C", "Acer rubrum 'October Glory'", "Acer", "rubrum", "", "", "October Glory"},
                  {2, "B", "Ilex 'Nellie R. Stevens'", " Ilex ", "", "", "", " Nellie R. Stevens "},
                  {3, "I", "x Abies x alba ssp. a var. v 'C' P1", "Abies", "alba", "a", "v", "C", "P1", true, true},
              });
  Model model{*botnical};

  // Sets all three selectors each time, so nothing is left over from an earlier call, and returns
  // copies that outlast the next one.
  std::vector<std::string> show(std::int64_t serial, std::string type, int whichone = 1) {
    model.setSerial(serial);
    model.setType(std::move(type));
    model.setWhichone(whichone);
    model.refresh();
    return texts(model);
  }
};

TEST_F(BotanicalNameModelTest, DefaultsAndTheDesignTextsUntilTheFirstRefresh) {
  EXPECT_EQ(model.serial(), 0);
  EXPECT_EQ(model.type(), "B");
  EXPECT_EQ(model.whichone(), 1);
  EXPECT_EQ(model.text(Model::Genus), "genus");
  EXPECT_EQ(model.text(Model::Patno), "patno");
  model.refresh(); // serial 0: no name, and the design texts are gone
  EXPECT_EQ(texts(model), kEmpty);
}

TEST_F(BotanicalNameModelTest, WhichoneCountsInNameOrder) {
  // 'October Glory' is stored second but sorts first, so it is number 1. Number 3, number 0 and a
  // type the plant lacks all give empty labels.
  EXPECT_EQ(show(1, "C", 1)[Model::Cultivar], "'October Glory' ");
  EXPECT_EQ(show(1, "C", 2)[Model::Cultivar], "'Red Sunset' ");
  EXPECT_EQ(show(1, "C", 3), kEmpty);
  EXPECT_EQ(show(1, "C", 0), kEmpty);
  EXPECT_EQ(show(1, "I"), kEmpty);
  EXPECT_EQ(show(1, "X"), kEmpty);
}

TEST_F(BotanicalNameModelTest, CommercialOrElseBotanical) {
  EXPECT_EQ(show(1, "CB")[Model::Cultivar], "'October Glory' ");
  const auto b = show(2, "CB");
  EXPECT_EQ(b, show(2, "B"));
  // The genus is stored as " Ilex ", so this also shows that the blanks around it are dropped.
  EXPECT_EQ(b[Model::Genus], "Ilex");
}

TEST_F(BotanicalNameModelTest, LabelTextsOfEachPart) {
  // Genus and cultivar only: the genus, one upright blank, the cultivar in quotes.
  EXPECT_EQ(show(2, "B"),
            (std::vector<std::string>{"", "Ilex", " ", "", "", "", "", "", "", "", "'Nellie R. Stevens' ", ""}));
  EXPECT_EQ(show(3, "I"),
            (std::vector<std::string>{"x ", "Abies", " x ", "alba ", "ssp. ", "a ", "var. ", "v ", "", "", "'C' ",
                                      "P1 "}));
  for (int i = 0; i < Model::kLabels; ++i) {
    const bool italicPart = i == Model::Genus || i == Model::Species || i == Model::Subspecies || i == Model::Variety;
    EXPECT_EQ(Model::italic(i), italicPart) << Model::kLabelNames[std::size_t(i)];
  }
}

TEST_F(BotanicalNameModelTest, LabelsFollowOneAnotherAndItalicOnesAreWidenedForTheSlant) {
  show(2, "B"); // "", "Ilex", " ", then empty labels up to the cultivar
  std::array<int, Model::kLabels> widths{};
  widths.fill(7); // an empty label has no width whatever is measured
  widths[Model::Genus] = 20;
  widths[Model::Hybrid] = 4;
  widths[Model::Cultivar] = 50;
  // Each label starts where the one before it ends. The italic genus grows from 20 to 22, so the
  // next label starts at 4 + 22 = 26; that one is upright, keeps its 4 and ends at 30.
  const auto placed = model.place(widths);
  const struct {
    Model::Label label;
    int x, width;
  } want[] = {{Model::Crbrid, 4, 0},   {Model::Genus, 4, 22},    {Model::Hybrid, 26, 4},
              {Model::Species, 30, 0}, {Model::Cultivar, 30, 50}, {Model::Patno, 80, 0}};
  for (const auto &w : want) {
    EXPECT_EQ(placed[w.label].x, w.x) << Model::kLabelNames[w.label];
    EXPECT_EQ(placed[w.label].width, w.width) << Model::kLabelNames[w.label];
  }
}

} // namespace
