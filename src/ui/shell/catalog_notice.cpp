#include "ui/shell/catalog_notice.h"

#include "ui/shell/pictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

CatalogNotice::CatalogNotice(core::shell::VxCat &screen, QWidget *parent)
    // No minimise or maximise box; a close box, where the window manager keeps one, presses OK.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      screen_(screen) {
  setObjectName("VX_CAT");
  setWindowTitle(" ");
  setWindowIcon(treeIcon());
  setModal(true);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(10);
  // A line that does not end its sentence runs on in the same paragraph.
  QLabel *paragraph = nullptr;
  int n = 0;
  for (const char *line : core::shell::VxCat::lines()) {
    const QString text = QString::fromLatin1(line);
    if (paragraph && !paragraph->text().endsWith('.')) {
      paragraph->setText(paragraph->text() + ' ' + text);
      continue;
    }
    paragraph = new QLabel(text, this);
    paragraph->setObjectName(QString("lblCat%1").arg(++n));
    paragraph->setTextFormat(Qt::PlainText);
    paragraph->setWordWrap(true);
    layout->addWidget(paragraph);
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
  // As tall as its text, and of a fixed size, so that no window manager offers to maximise it.
  for (QLabel *l : findChildren<QLabel *>()) l->setFixedWidth(560 - 48);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  ok->setFocus();
}

// OK, Enter and Escape all close the notice.
void CatalogNotice::done(int result) {
  screen_.pressOk();
  QDialog::done(result);
}

} // namespace ui
