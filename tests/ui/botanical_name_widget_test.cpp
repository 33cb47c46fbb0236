/*
 * Checks how the botanical name widget spreads a name over its row of labels. Each test sets type
 * and serial, and where needed the position of the name, on the widget's model and calls refresh()
 * before it reads the labels. readRow() joins their texts and measures the drawing, so one pass
 * checks both the wording and the spacing. The first test uses one made-up plant, the second the
 * built sample catalog.
 */
#include "ui/catalog/botanical_name_widget.h"

#include "support/catalog_fixture.h"
#include "tables/text.h"
#include "ui/shell/qt_text.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using namespace testing_support;

namespace {

using Model = core::catalog::BotanicalNameModel;

// The labels come in the order of kLabelNames, which is the order the row is read in. A name
// without a label gives a null pointer.
std::vector<const QLabel *> labelsOf(const ui::BotanicalNameWidget &widget) {
  std::vector<const QLabel *> labels;
  for (std::string_view name : Model::kLabelNames)
    labels.push_back(widget.findChild<QLabel *>(QString::fromLatin1(name.data(), qsizetype(name.size()))));
  return labels;
}

// What the row reads, and the first fault of its drawing: two labels that overlap, or two parts of
// the name closer than a blank.
std::pair<std::string, std::string> readRow(const ui::BotanicalNameWidget &widget) {
  std::string reading, fault;
  const QLabel *previous = nullptr;
  double previousInkEnd = 0;
  for (const QLabel *label : labelsOf(widget)) {
    const QString text = label->text();
    reading += text.toStdString();
    const QString ink = text.trimmed();
    // An empty or blank label adds to the reading but draws nothing, so the neighbours on either
    // side of it are measured against each other.
    if (ink.isEmpty()) continue;
    const QFontMetricsF fm(label->font());
    // The visible text starts after the label's leading blanks, so their width is added to the
    // label's left edge.
    const double inkStart = label->x() + fm.horizontalAdvance(text.left(text.indexOf(ink)));
    if (previous && fault.empty()) {
      // Neighbours may differ in font, italic beside upright; the narrower of the two blanks is
      // the least gap allowed.
      const double blank = std::min(fm.horizontalAdvance(' '), QFontMetricsF(previous->font()).horizontalAdvance(' '));
      const std::string pair = previous->objectName().toStdString() + " and " + label->objectName().toStdString();
      // right() is the last pixel column inside the label, so a label that starts one column
      // further touches its neighbour but does not overlap it.
      if (label->x() <= previous->geometry().right()) fault = pair + " overlap";
      else if (inkStart - previousInkEnd < blank) fault = pair + " are closer than a blank";
    }
    previous = label;
    // Trailing blanks are not ink: for "rubrum " the end is measured after the m, and the blank
    // counts towards the gap.
    previousInkEnd = label->x() + fm.horizontalAdvance(text.left(text.indexOf(ink) + ink.size()));
  }
  // The last part may carry its own blank, as "PP 1 " does, which is not part of the name.
  return {std::string(tables::text::trimRight(reading)), fault};
}

TEST(BotanicalNameWidget, ShowsTheNameInItalicAndUprightLabelsInARow) {
  TempFolder folder;
  auto botnical = makeBotnical(
      folder, {{5, "C", "Acer rubrum 'Red Sunset' PP 1", "Acer", "rubrum", "", "", "Red Sunset", "PP 1"}});
  ui::BotanicalNameWidget widget(*botnical);
  widget.model().setSerial(5);
  widget.model().setType("C");
  widget.refresh();

  // One entry for each label name, in the same order. The blank after "Acer" is an upright label
  // of its own, while "rubrum " carries its blank itself.
  const struct {
    const char *text;
    bool italic;
  } want[] = {{"", false},        {"Acer", true}, {" ", false},  {"rubrum ", true},
              {"", false},        {"", true},     {"", false},   {"", true},
              {"", false},        {"", false},    {"'Red Sunset' ", false}, {"PP 1 ", false}};
  const auto labels = labelsOf(widget);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(Model::kLabelNames[i]);
    ASSERT_NE(labels[i], nullptr);
    EXPECT_EQ(labels[i]->text().toStdString(), want[i].text);
    EXPECT_EQ(labels[i]->font().italic(), want[i].italic);
  }
  EXPECT_EQ(readRow(widget), std::make_pair(std::string("Acer rubrum 'Red Sunset' PP 1"), std::string()));

  // The plant has a single name, so asking for the second must clear the row and not leave the
  // first one standing.
  widget.model().setWhichone(2);
  widget.refresh();
  for (const QLabel *label : labels) EXPECT_TRUE(label->text().isEmpty()) << label->objectName().toStdString();
}

// Every name of the sample catalog, at every font size the screens may use, reads as the catalog
// writes it, with no label drawn over another.
TEST(BotanicalNameWidget, EveryNameOfTheSampleCatalogReadsAsItsPartsSay) {
  auto botnical = tables::Table::open(APPRAISAL_BINARY_DIR "/catalog/Botnical.dbf", tables::OpenMode::ReadOnly);
  // Each name with its position among the plant's names of its kind, in name order.
  std::vector<std::tuple<std::string, std::int64_t, std::string>> names;
  botnical->scan([&](const tables::RecordView &r) {
    names.emplace_back(r.str("type"), r.integer("serial"), r.str("name"));
    return true;
  });
  // Guards against a catalog that is empty or cut short, which would pass the loops with little
  // checked.
  ASSERT_GT(names.size(), 600u);
  // Tuples sort by type, then serial, then name, which puts the names of one plant side by side
  // for the count below.
  std::sort(names.begin(), names.end());

  ui::BotanicalNameWidget widget(*botnical);
  for (int pointSize : {8, 9, 12}) {
    QFont font = widget.font();
    font.setPointSize(pointSize);
    widget.setFont(font);
    int position = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto &[type, serial, name] = names[i];
      const bool samePlant = i > 0 && std::get<0>(names[i - 1]) == type && std::get<1>(names[i - 1]) == serial;
      // The position starts again at 1 when type or serial changes: two names of one plant get 1
      // and 2, and the next plant begins at 1.
      position = samePlant ? position + 1 : 1;
      widget.model().setType(type);
      widget.model().setSerial(serial);
      widget.model().setWhichone(position);
      widget.refresh();
      const auto [reading, fault] = readRow(widget);
      // The name goes through toQt so that both sides are compared as UTF-8, as the label texts
      // are.
      ASSERT_EQ(reading, ui::toQt(tables::text::trimRight(name)).toStdString()) << pointSize << " pt";
      ASSERT_EQ(fault, "") << name << " at " << pointSize << " pt";
    }
  }
}

} // namespace
