/*
 * Offers the worksheet's filter as two groups of radio buttons and a crop type list, and passes
 * each choice to the model as it is made, so OK only has to tell the model and close. The model
 * receives the button ids, which count from 0 in the order the options are listed. Choosing a
 * plant type also calls refresh, because the model decides whether the crop type list is visible.
 */
#include "ui/worksheet/filter_dialog.h"

#include "ui/shell/qt_text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ui {

using Model = core::worksheet::BuilfScreen;

namespace {

// A group of three choices, the first selected.
QGroupBox *choices(QWidget *parent, const char *title, const char *name,
                   const std::vector<std::pair<const char *, const char *>> &options, QButtonGroup *group) {
  auto *box = new QGroupBox(QString::fromLatin1(title), parent);
  box->setObjectName(name);
  auto *col = new QVBoxLayout(box);
  // Ids follow the order of the options, so reordering a list changes the number its choices send:
  // "Liners", third under Crop, sends 2.
  int id = 0;
  for (auto [objectName, text] : options) {
    auto *r = new QRadioButton(QString::fromLatin1(text), box);
    r->setObjectName(objectName);
    r->setChecked(id == 0);
    group->addButton(r, id++);
    col->addWidget(r);
  }
  return box;
}

} // namespace

FilterDialog::FilterDialog(Model &model, QWidget *parent) : QDialog(parent), model_(model) {
  setObjectName("AP_BUILF");
  setModal(true);
  setWindowTitle(QString::fromLatin1(Model::kCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  auto *types = new QButtonGroup(this);
  auto *crop = choices(this, "Crop", "grpPlantType",
                       {{"optAllTypes", "All Plant Types"}, {"optSelectType", "Select Plant Type"}, {"optLiners", "Liners"}},
                       types);
  cropTypes_ = new QComboBox(this);
  cropTypes_->setObjectName("cboCropType");
  cropTypes_->setStatusTip(QString::fromLatin1(Model::kCropHint));
  for (const std::string &label : model_.cropTypeLabels()) cropTypes_->addItem(toQt(label));
  cropTypes_->setCurrentIndex(model_.cropTypeIndex());
  // The list joins the Crop group's own layout, below the three buttons that choices put there.
  crop->layout()->addWidget(cropTypes_);
  connect(types, &QButtonGroup::idClicked, this, [this](int id) {
    model_.choosePlantType(id);
    refresh();
  });
  // activated reports the user's choice and not setCurrentIndex, so setting the starting entry is
  // not sent back to the model.
  connect(cropTypes_, &QComboBox::activated, this, [this](int index) { model_.chooseCropType(index); });

  auto *practices = new QButtonGroup(this);
  auto *practice = choices(this, "Plant Types", "grpPractice",
                           {{"optAll", "All"}, {"optContainer", "Container Only"}, {"optFieldGrown", "Field Grown Only"}},
                           practices);
  connect(practices, &QButtonGroup::idClicked, this, [this](int id) { model_.choosePractice(id); });

  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName("cmdOK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] {
    model_.ok();
    accept();
  });

  auto *groups = new QHBoxLayout;
  groups->addWidget(crop);
  groups->addWidget(practice);
  auto *outer = new QVBoxLayout(this);
  outer->addLayout(groups);
  outer->addWidget(ok, 0, Qt::AlignRight);
  // The list must start shown or hidden as the model says, before any button is clicked.
  refresh();
}

void FilterDialog::refresh() { cropTypes_->setVisible(model_.cropTypeVisible()); }

} // namespace ui
