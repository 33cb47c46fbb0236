/*
 * Shows a laid-out report one page at a time, drawing the current page into an image held by a
 * label inside a scroll area. Buttons, the page box and the page keys lead to showPage, which
 * limits the number and calls render only when the picture has to change. The zoom controls set an
 * exact zoom or a fit, and a fit is worked out again when the window is shown or resized. The page
 * box and the zoom list are updated from the dialog's state.
 */
#include "ui/reports/preview_dialog.h"

#include "ui/reports/page_frame.h"
#include "ui/shell/screen_fit.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui::reports {

namespace {

// At zoom 1 an inch, which is 72 points, takes 96 logical pixels, so a page 612 points wide is 816
// pixels wide.
constexpr double kScreenDpi = 96;
// These limits hold for the fits too. They reach below the list's smallest entry, so the real zoom
// can be 25 % while the list shows 50 %.
constexpr double kMinZoom = 0.25, kMaxZoom = 4;
const double kZooms[] = {0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};

} // namespace

// The frame is kept by reference and must outlive the dialog.
PreviewDialog::PreviewDialog(const PageFrame &frame, const QString &title, QWidget *parent)
    : QDialog(parent), frame_(frame) {
  setObjectName(QStringLiteral("REPORT_PREVIEW"));
  setWindowTitle(title + QStringLiteral(" - Preview"));
  setModal(true);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto *bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("tbPreview"));
  auto action = [this, bar](const char *name, const QString &text, auto slot) {
    QAction *a = bar->addAction(text, this, slot);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  action("actFirst", QStringLiteral("|< First"), [this] { showPage(0); });
  action("actPrevious", QStringLiteral("< Previous"), [this] { showPage(page_ - 1); });
  pageBox_ = new QSpinBox(bar);
  pageBox_->setObjectName(QStringLiteral("spnPage"));
  // The upper end is at least 1, so the box keeps a valid range for a report without pages.
  pageBox_->setRange(1, std::max(1, frame_.max_pageno()));
  pageBox_->setSuffix(QStringLiteral(" of %1").arg(frame_.max_pageno()));
  // Without this, typing 12 would first draw page 1 and then page 12; now the value arrives once
  // the entry is finished.
  pageBox_->setKeyboardTracking(false);
  pageBox_->setToolTip(QStringLiteral("Page Up, Page Down, Home and End turn the pages."));
  // The box counts from 1, showPage and the frame from 0.
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
  bar->addWidget(pageBox_);
  action("actNext", QStringLiteral("Next >"), [this] { showPage(page_ + 1); });
  action("actLast", QStringLiteral("Last >|"), [this] { showPage(frame_.max_pageno() - 1); });
  bar->addSeparator();
  action("actZoomOut", QStringLiteral("Zoom Out"), [this] { setZoom(zoom_ / 1.25); });
  zoomBox_ = new QComboBox(bar);
  zoomBox_->setObjectName(QStringLiteral("cboZoom"));
  for (double z : kZooms) zoomBox_->addItem(QStringLiteral("%1 %").arg(int(z * 100)), z);
  // activated comes only from the user's choice, so the index that render sets does not come back
  // here as a new zoom.
  connect(zoomBox_, &QComboBox::activated, this, [this](int i) { setZoom(zoomBox_->itemData(i).toDouble()); });
  bar->addWidget(zoomBox_);
  action("actZoomIn", QStringLiteral("Zoom In"), [this] { setZoom(zoom_ * 1.25); });
  // The fits have keys of their own, as the pages and the zoom have, for a user without a mouse.
  action("actFitWidth", QStringLiteral("Fit Width"), [this] { fitWidth(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+2")));
  action("actFitPage", QStringLiteral("Whole Page"), [this] { fitPage(); })->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
  // This runs after the shortcuts are set, since the tool tip is built from them; separators and
  // actions without a shortcut are passed over.
  for (QAction *a : bar->actions())
    if (!a->shortcut().isEmpty()) a->setToolTip(a->text() + QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText) + ')');
  bar->addSeparator();
  action("actClose", QStringLiteral("Close"), [this] { accept(); });
  layout->addWidget(bar);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("scrPage"));
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_->setBackgroundRole(QPalette::Dark);
  view_ = new QLabel(scroll_);
  view_->setObjectName(QStringLiteral("lblPage"));
  view_->setContentsMargins(12, 12, 12, 12);
  scroll_->setWidget(view_);
  layout->addWidget(scroll_, 1);
  // The keys turn pages whichever of the screen's controls has the focus.
  for (QWidget *child : findChildren<QWidget *>()) child->installEventFilter(this);
  fillTheScreen(this);
  // This makes a first picture from the viewport as it is now; showEvent repeats the fit when the
  // layout has settled.
  fitWidth();
}

// The whole sheet, margins included, in points; callers divide by 72 to get inches.
QSizeF PreviewDialog::pagePoints() const {
  return frame_.pageLayout().fullRect(QPageLayout::Point).size();
}

// Numbers out of range are limited, so Next on the last page stays there, and a report without
// pages gives page 0. A missing image forces a drawing even when the number is unchanged.
void PreviewDialog::showPage(int page) {
  page = std::clamp(page, 0, std::max(0, frame_.max_pageno() - 1));
  const bool changed = page != page_ || image_.isNull();
  page_ = page;
  if (pageBox_->value() != page + 1) {
    // The signals are blocked so that setting the box does not call showPage again through
    // valueChanged.
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(page + 1);
  }
  if (changed) render();
  scroll_->verticalScrollBar()->setValue(0);
}

void PreviewDialog::setZoom(double zoom) {
  // The fit ends even if the zoom turns out to be the same, so a later resize leaves the chosen
  // zoom alone.
  fit_ = Fit::none;
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (std::abs(zoom - zoom_) < 1e-6 && !image_.isNull()) return;
  zoom_ = zoom;
  render();
}

void PreviewDialog::fitWidth() {
  // The 24 is the label's margin of 12 on both sides. Room for the vertical scroll bar is kept
  // whether or not it shows. With a viewport of 1000 and a bar of 16, 960 pixels remain, and an
  // 816 pixel page gets a zoom of about 1.18.
  const double width = std::max(200, scroll_->viewport()->width() - 24 - scroll_->verticalScrollBar()->sizeHint().width());
  zoom_ = std::clamp(width / (pagePoints().width() / 72 * kScreenDpi), kMinZoom, kMaxZoom);
  fit_ = Fit::width;
  render();
}

void PreviewDialog::fitPage() {
  const QSize room = scroll_->viewport()->size() - QSize(24, 24);
  const QSizeF page = pagePoints() / 72 * kScreenDpi;
  // The tighter direction decides: a page of 816 by 1056 in a room of 1000 by 800 allows 1.23
  // across but 0.76 down, so 0.76 is used.
  zoom_ = std::clamp(std::min(room.width() / page.width(), room.height() / page.height()), kMinZoom, kMaxZoom);
  fit_ = Fit::page;
  render();
}

// Draws in physical pixels so that the page stays sharp on a scaled screen. At zoom 1.5 and a
// pixel ratio of 2 the resolution is 288 dpi: 612 points become 2448 pixels, shown over 1224
// logical ones.
void PreviewDialog::render() {
  const double ratio = devicePixelRatioF();
  const double dpi = kScreenDpi * zoom_ * ratio;
  const QSizeF points = pagePoints();
  QImage image(int(points.width() / 72 * dpi), int(points.height() / 72 * dpi), QImage::Format_RGB32);
  // The frame draws by its device's resolution, so the image has to carry it before the painter
  // starts; 0.0254 metres make an inch.
  image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  image.fill(Qt::white);
  if (frame_.max_pageno() > 0) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    frame_.paint(painter, page_);
  }
  // Set only after painting: a ratio set earlier would make the painter scale its coordinates a
  // second time.
  image.setDevicePixelRatio(ratio);
  image_ = image;
  view_->setPixmap(QPixmap::fromImage(image_));
  view_->adjustSize();
  // The list shows the nearest entry, not the exact zoom: 1.18 shows as 125 %. On a tie the
  // smaller entry wins, as min_element keeps the first.
  const int closest = int(std::min_element(std::begin(kZooms), std::end(kZooms),
                                           [this](double a, double b) { return std::abs(a - zoom_) < std::abs(b - zoom_); }) -
                          std::begin(kZooms));
  const QSignalBlocker block(zoomBox_);
  zoomBox_->setCurrentIndex(closest);
}

// Returns true for a page key even when the page cannot move further, so the key counts as used.
bool PreviewDialog::turnPage(const QKeyEvent &key) {
  switch (key.key()) {
  case Qt::Key_PageDown: showPage(page_ + 1); return true;
  case Qt::Key_PageUp: showPage(page_ - 1); return true;
  case Qt::Key_Home: showPage(0); return true;
  case Qt::Key_End: showPage(frame_.max_pageno() - 1); return true;
  default: return false;
  }
}

bool PreviewDialog::eventFilter(QObject *watched, QEvent *event) {
  // A control's own popup (the zoom list) keeps its keys.
  if (!watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != this) return false;
  const auto type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto *key = static_cast<QKeyEvent *>(event);
  // Other modifiers pass through, so Shift+Home still selects text in the page box. The keypad
  // flag is allowed because the keypad's own page keys carry it.
  if (key->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier)) return false;
  switch (key->key()) {
  case Qt::Key_PageDown:
  case Qt::Key_PageUp:
  case Qt::Key_Home:
  case Qt::Key_End:
    if (type == QEvent::ShortcutOverride) key->accept(); // no menu shortcut takes them either
    else turnPage(*key);
    // Taking the key here keeps the page box, the zoom list and the scroll area from also acting
    // on it.
    return true;
  default: return false;
  }
}

void PreviewDialog::keyPressEvent(QKeyEvent *event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (turnPage(*event)) return;
  switch (event->key()) {
  case Qt::Key_Plus:
  // On many keyboards plus is the shifted equals key, so Ctrl with equals zooms in without Shift.
  case Qt::Key_Equal:
    if (ctrl) return setZoom(zoom_ * 1.25);
    break;
  case Qt::Key_Minus:
    if (ctrl) return setZoom(zoom_ / 1.25);
    break;
  default: break;
  }
  QDialog::keyPressEvent(event);
}

// The first fit is made once the window has its size on the screen.
void PreviewDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // The zero timer lets pending layout work finish before the viewport is measured. With `this` as
  // context the call is dropped if the dialog is gone by then.
  QTimer::singleShot(0, this, [this] {
    if (fit_ == Fit::width) fitWidth();
    else if (fit_ == Fit::page) fitPage();
  });
}

void PreviewDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  // After setZoom neither branch applies, and the page keeps its size.
  if (fit_ == Fit::width) fitWidth();
  else if (fit_ == Fit::page) fitPage();
}

} // namespace ui::reports
