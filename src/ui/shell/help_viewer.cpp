/*
 * Shows one HTML page at a time from a folder, in a window that stays usable while modal screens
 * are open. showTopic() picks the page, places the window if it is hidden, shows it and then ties
 * it to the innermost modal screen through followModalScreen(). event() comes to the same method
 * when a screen opened later blocks the window. The tie joins native window handles, which a
 * window not yet shown may lack, so showing has to come before following.
 */
#include "ui/shell/help_viewer.h"

#include "core/shell/help.h"
#include "ui/shell/pictures.h"
#include "ui/shell/qt_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace ui {

namespace {
const char *const kContents = "contents.html";
}

// The folder is joined to page names without a separator, so it has to end with a slash.
HelpViewer::HelpViewer(QString folder, QWidget *parent)
    : QDialog(parent, Qt::Window), folder_(std::move(folder)), browser_(new QTextBrowser(this)) {
  setObjectName("helpViewer");
  setWindowTitle("Help");
  setWindowIcon(treeIcon());
  setWindowModality(Qt::NonModal);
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
  // No page has been loaded yet, so the starting state is set by hand; backwardAvailable keeps it
  // right from then on.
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
  // A topic whose page is not on disk opens the contents instead of an empty window.
  if (!QFileInfo::exists(page)) page = folder_ + kContents;
  browser_->setSource(QUrl::fromLocalFile(page));
  // Comes after setSource(), which puts the page being left into the history; Back then cannot
  // lead to an earlier topic.
  browser_->clearHistory();
  if (!isVisible()) {
    QWidget *over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parentWidget();
    const QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (over && screen) {
      // Beside the screen the user is in where there is room, else at the screen's right edge.
      const QRect area = screen->availableGeometry(), at = over->frameGeometry();
      // With a 640 wide window and a right edge at 1919, a screen ending at 1000 puts help at
      // 1001; one ending at 1500 leaves no room, so help goes to 1279 and overlaps it.
      const int x = at.right() + width() < area.right() ? at.right() + 1 : area.right() - width();
      // The top left corner stays within the area even when the window is larger than the space
      // available.
      move(qMax(area.left(), x), qMax(area.top(), at.top()));
    }
    show();
  }
  followModalScreen();
  raise();
  activateWindow();
}

bool HelpViewer::event(QEvent *event) {
  // A screen opened while help is up would block it: help follows that screen.
  if (event->type() == QEvent::WindowBlocked) QTimer::singleShot(0, this, &HelpViewer::followModalScreen);
  return QDialog::event(event);
}

void HelpViewer::followModalScreen() {
  QWidget *modal = QApplication::activeModalWidget();
  if (!windowHandle() || !modal || modal == this || !modal->windowHandle()) return;
  // Leaves early when the tie already stands, which also saves connecting to the same screen again
  // at each topic.
  if (windowHandle()->transientParent() == modal->windowHandle()) return;
  windowHandle()->setTransientParent(modal->windowHandle());
  // When that screen closes, help belongs to its own window again (or to the screen below, which
  // blocks it and so takes it over).
  connect(modal, &QObject::destroyed, this, [this] {
    if (windowHandle() && parentWidget() && parentWidget()->window()->windowHandle())
      windowHandle()->setTransientParent(parentWidget()->window()->windowHandle());
  });
}

QString HelpViewer::currentPage() const { return QFileInfo(browser_->source().toLocalFile()).fileName(); }

bool HelpViewer::canGoBack() const { return browser_->isBackwardAvailable(); }

} // namespace ui
