#include "ui/catalog/botanical_name_widget.h"

#include "support/catalog_fixture.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

TEST(BotanicalNameWidget, ShowsTheNameInItalicAndUprightLabelsInARow) {
  TempFolder folder;
  auto botnical = makeBotnical(
      folder, {{5, "C", "Acer rubrum 'Red Sunset' PP 1", "Acer", "rubrum", "", "", "Red Sunset", "PP 1"}});
  ui::BotanicalNameWidget widget(*botnical);
  widget.model().setSerial(5);
  widget.model().setType("C");
  widget.refresh();

  const struct {
    const char *name, *text;
    bool italic;
  } want[] = {
      {"lbl_crbrid", "", false},      {"lbl_genus", "Acer", true},
      {"lbl_hybrid", " ", false},     {"lbl_species", "rubrum ", true},
      {"lbl_ssp", "", false},         {"lbl_subspecies", "", true},
      {"lbl_var", "", false},         {"lbl_variety", "", true},
      {"lbl_f", "", false},           {"lbl_forma", "", false},
      {"lbl_cultivar", "'Red Sunset' ", false}, {"lbl_patno", "PP 1 ", false},
  };
  const QLabel *previous = nullptr;
  for (const auto &w : want) {
    SCOPED_TRACE(w.name);
    const auto *label = widget.findChild<QLabel *>(QString::fromLatin1(w.name));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), w.text);
    EXPECT_EQ(label->font().italic(), w.italic);
    if (previous) EXPECT_EQ(label->x(), previous->geometry().right() + 1 - 2);
    else EXPECT_EQ(label->x(), 4);
    previous = label;
  }
  const auto *genus = widget.findChild<QLabel *>("lbl_genus");
  EXPECT_EQ(genus->width(), QFontMetrics(genus->font()).horizontalAdvance("Acer") + 2);

  widget.model().setWhichone(2);
  widget.refresh();
  EXPECT_TRUE(widget.findChild<QLabel *>("lbl_genus")->text().isEmpty());
  EXPECT_TRUE(widget.findChild<QLabel *>("lbl_cultivar")->text().isEmpty());
}

} // namespace
