/*
 * Paints the start-up panel and fits the main window to the screen it is on. applySizingRules()
 * needs the frame's margins, which may still be unknown when it first runs, so it records the
 * margins it used and event() runs it again when they turn out different. A close request is not
 * accepted here but handed to onClose once the close event is over.
 */
#include "ui/shell/main_window.h"

#include "core/shell/window_rules.h"
#include "ui/shell/pictures.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

namespace ui {

namespace {
// The panel's measures, in columns of the main window font.
constexpr double kOuterWidth = 89.2, kInnerWidth = 86.6;
// Its width in the panel's font sets the width of the picture, so the picture grows and shrinks
// with the font.
const char *const kLogoMeasure = "WWWWWWWWWWWWWWWWWWWWWWWWWI";
} // namespace

StartupPanel::StartupPanel(QWidget *parent) : QWidget(parent) { setObjectName("startupPanel"); }

const QStringList &StartupPanel::lines() {
  static const QStringList text = {"Loamwise Software", "Talma Agency", "2008 Nursery Crop Insurance Program"};
  return text;
}

double StartupPanel::column() const { return QFontMetricsF(font()).averageCharWidth(); }

void StartupPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double col = column();
  const double rowH = QFontMetricsF(font()).height();
  // A narrow window shrinks both boxes but keeps one column between them on each side: with 8
  // pixel columns and a width of 640, the outer box is 632 instead of 713.6 and the inner one 616
  // instead of 692.8.
  const double outerW = qMin(kOuterWidth * col, width() - 8.0), innerW = qMin(kInnerWidth * col, outerW - 2 * col);
  const double top = rowH * 1.5, bottom = height() - rowH * 1.5;
  const QRectF outer((width() - outerW) / 2, top, outerW, bottom - top);
  const QRectF inner((width() - innerW) / 2, top + rowH * 0.6, innerW, bottom - top - rowH * 1.2);

  p.setPen(QPen(QColor(64, 64, 64), 1));
  p.setBrush(QColor(128, 128, 128));
  p.drawRect(outer);
  p.setBrush(QColor(211, 211, 211));
  p.drawRect(inner);

  // The picture is centred as if it were as wide as the measuring text.
  const double logoW = QFontMetricsF(font()).horizontalAdvance(kLogoMeasure);
  // The picture is kept between paints and asked for again only when its width is not the one
  // needed.
  if (logo_.isNull() || logo_.width() != int(logoW)) logo_ = logoPicture(int(logoW));
  const double logoTop = inner.top() + rowH * 1.5;
  p.drawPixmap(QPointF((width() - logoW) / 2, logoTop), logo_);

  QFont big("Arial");
  big.setPointSize(14);
  p.setFont(big);
  p.setPen(QColor(110, 110, 110));
  const QFontMetricsF fm(big);
  double y = logoTop + logo_.height() + fm.height() * 1.5;
  for (const QString &line : lines()) {
    p.drawText(QRectF(inner.left(), y, inner.width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, line);
    y += fm.height() * 1.6;
  }
}

MainWindow::MainWindow() : panel_(new StartupPanel(this)) {
  setObjectName("mainWindow");
  setWindowTitle("Loamwise Software for TALMA 2008 Insurance Program");
  setWindowIcon(treeIcon());
  // Without CustomizeWindowHint a window manager is asked for every button whatever the other flags say.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  setCentralWidget(panel_);
  panel_->hide(); // painted once the data folders are found
  statusBar()->setSizeGripEnabled(true);
}

// Empty margins stand for a frame not known yet; applySizingRules() then works with the whole
// available screen.
QMargins MainWindow::frame() const {
  if (!isVisible() || !windowHandle()) return {};
  return windowHandle()->frameMargins();
}

void MainWindow::applySizingRules() {
  QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The maximised client area: the available screen less the frame the window manager adds.
  const QRect avail = screen->availableGeometry();
  const QMargins f = frame();
  const int maxW = avail.width() - f.left() - f.right();
  const int maxH = avail.height() - f.top() - f.bottom();
  const core::shell::MainWindowSize s = core::shell::mainWindowSize(maxW, maxH);
  // Recorded before the window is resized and moved: those calls bring events back into event(),
  // which would take the old margins for a change and queue another pass.
  sized_ = true;
  sizedFor_ = f;
  // The cap keeps the minimum width from exceeding a small screen, where the window could not be
  // made to fit.
  setMinimumSize(qMin(s.minWidth, maxW), s.minHeight);
  resize(qMin(s.width, maxW), s.height);
  move(avail.topLeft());
}

bool MainWindow::event(QEvent *event) {
  const bool handled = QMainWindow::event(event);
  // The frame arrives from the window manager some time after the window is shown.
  const auto type = event->type();
  // A maximised, minimised or full-screen window is left alone, since resizing it would undo the
  // state the user chose.
  if (sized_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
      windowState() == Qt::WindowNoState && frame() != sizedFor_)
    QTimer::singleShot(0, this, [this] {
      // Several events can each queue a call before the first one runs; the second test lets the
      // later ones pass without sizing again.
      if (windowState() == Qt::WindowNoState && frame() != sizedFor_) applySizingRules();
    });
  return handled;
}

void MainWindow::closeEvent(QCloseEvent *event) {
  event->ignore();
  // Run from the event loop, so that onClose may open a question or end the program outside the
  // close event; it is tested again because it can be cleared in between.
  if (onClose) QTimer::singleShot(0, this, [this] {
      if (onClose) onClose();
    });
}

} // namespace ui
