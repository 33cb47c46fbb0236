#include "ui/shell/catalog_notice.h"

#include "ui/shell/pictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

CatalogNotice::CatalogNotice(core::shell::VxCat &screen, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      screen_(screen) {
  setObjectName("VX_CAT");
  setWindowTitle(" ");
  setWindowIcon(treeIcon());
  setModal(true);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(10);
  int n = 0;
  for (const char *line : core::shell::VxCat::lines()) {
    auto *label = new QLabel(QString::fromLatin1(line), this);
    label->setObjectName(QString("lblCat%1").arg(++n));
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  auto *ok = new QPushButton("&OK", this);
  ok->setObjectName("cmdOK");
  ok->setStatusTip(core::shell::VxCat::okHint);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto *row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  layout->addSpacing(6);
  layout->addLayout(row);
  setFixedWidth(560);
  ok->setFocus();
}

// OK, Enter and Escape all close the notice.
void CatalogNotice::done(int result) {
  screen_.pressOk();
  QDialog::done(result);
}

} // namespace ui
