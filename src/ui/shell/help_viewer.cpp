#include "ui/shell/help_viewer.h"

#include "core/shell/help.h"
#include "ui/shell/pictures.h"
#include "ui/shell/qt_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

namespace {
const char *const kContents = "contents.html";
}

HelpViewer::HelpViewer(QString folder, QWidget *parent)
    : QDialog(parent, Qt::Window), folder_(std::move(folder)), browser_(new QTextBrowser(this)) {
  setObjectName("helpViewer");
  setWindowTitle("Help");
  setWindowIcon(treeIcon());
  // Help opened over a modal screen must take input while the screen waits.
  setWindowModality(Qt::ApplicationModal);
  browser_->setObjectName("helpBrowser");
  browser_->setSearchPaths({folder_});
  browser_->setOpenExternalLinks(true);

  auto *contents = new QPushButton("&Contents", this);
  contents->setObjectName("cmdContents");
  auto *back = new QPushButton("&Back", this);
  back->setObjectName("cmdBack");
  auto *close = new QPushButton("C&lose", this);
  close->setObjectName("cmdClose");
  connect(contents, &QPushButton::clicked, this, [this] { browser_->setSource(QUrl::fromLocalFile(folder_ + kContents)); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  back->setEnabled(false);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(contents);
  buttons->addWidget(back);
  buttons->addStretch();
  buttons->addWidget(close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(browser_);
  layout->addLayout(buttons);
  resize(640, 560);
}

void HelpViewer::showTopic(const QString &topic) {
  QString page = folder_ + QString::fromStdString(core::shell::helpPage(fromQt(topic)));
  if (!QFileInfo::exists(page)) page = folder_ + kContents;
  browser_->setSource(QUrl::fromLocalFile(page));
  if (!isVisible()) {
    if (QWidget *over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parentWidget())
      move(over->frameGeometry().center() - rect().center());
    show();
  }
  raise();
  activateWindow();
}

QString HelpViewer::currentPage() const { return QFileInfo(browser_->source().toLocalFile()).fileName(); }

} // namespace ui
