/*
 * Shows a volume calculator's screen model as a dialog and passes the user's actions back to it.
 * Typing goes to the model at once, while focus changes arrive through an event filter as enter
 * and leave calls. After a box is left, refresh() copies the model's texts and results back into
 * the widgets. The dialog computes nothing itself, and the model decides whether it may close.
 */
#include "ui/calculators/volume_dialog.h"
#include "ui/shell/focus_reasons.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {
namespace {

using core::calculators::Button;

QString text(const std::string &s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Plain text is set explicitly because a QLabel otherwise guesses whether its text is markup.
QLabel *plainLabel(const char *caption, QWidget *parent) {
  auto *l = new QLabel(QString::fromLatin1(caption), parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

} // namespace

// The screen is held by reference and must outlive the dialog; the layout is read only during
// construction.
VolumeDialog::VolumeDialog(core::calculators::VolumeScreen &screen, const VolumeScreenLayout &layout, QWidget *parent)
    : QDialog(parent), screen_(screen) {
  setWindowTitle(layout.title);
  setModal(true);

  auto *grid = new QGridLayout;
  // Up to four digits, then optionally a point and up to two decimals: "1234.56", the longest
  // form, has the seven characters allowed below. ".5" and an empty box also pass.
  const auto *measurement = new QRegularExpressionValidator(QRegularExpression(R"(\d{0,4}(\.\d{0,2})?)"), this);
  int row = 0;
  for (const auto &b : layout.boxes) {
    // One number serves as grid row, index into boxes_ and field number in the model, so boxes
    // must be added in the model's field order.
    const int field = row;
    auto *box = new QLineEdit(this);
    box->setObjectName(b.objectName);
    box->setStatusTip(QString::fromLatin1(screen_.hint(field)));
    box->setValidator(measurement);
    box->setMaxLength(7);
    box->setAlignment(Qt::AlignRight);
    box->installEventFilter(this);
    // textEdited fires only for the user's changes, not for setText(), so refresh() does not send
    // its own text back to the model.
    connect(box, &QLineEdit::textEdited, this,
            [this, field](const QString &t) { screen_.setText(field, t.toLatin1().toStdString()); });
    connect(box, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    boxes_.push_back(box);
    grid->addWidget(plainLabel(b.caption, this), row, 0);
    grid->addWidget(box, row, 1);
    grid->addWidget(plainLabel("inches", this), row, 2);
    ++row;
  }
  const struct {
    const char *name, *caption, *unit;
    QLineEdit **box;
  } results[] = {{"txtVolume", "Volume", "cubic inches", &volume_},
                 {"txtContainer", "Container", "gallons", &container_},
                 {"txtContclass", "Class", "TALMA container", &contClass_}};
  // The result rows continue below the input rows. Each new box is stored through the pointer to
  // its member, which refresh() needs filled before its first call.
  for (const auto &r : results) {
    *r.box = addDisplayBox(r.name);
    grid->addWidget(plainLabel(r.caption, this), row, 0);
    grid->addWidget(*r.box, row, 1);
    grid->addWidget(plainLabel(r.unit, this), row, 2);
    ++row;
  }

  auto *drawing = new ContainerDrawing(layout.shape, this);
  drawing->setObjectName(layout.drawingName);
  auto *reference = new QVBoxLayout;
  reference->addWidget(drawing, 1);
  const struct {
    const char *name, *line;
  } lines[] = {{"lblPot", "Pot         = .1   Gal."},
               {"lblQuart", "1 Quart   = .25 Gal."},
               {"lblQuarts", "2 Quarts = .50 Gal."}};
  for (const auto &l : lines) {
    auto *label = plainLabel(l.line, this);
    label->setObjectName(l.name);
    reference->addWidget(label);
  }

  sizes_ = new QPushButton(tr("Size Definitions"), this);
  sizes_->setObjectName("cmdSizes");
  exit_ = new QPushButton(tr("E&xit"), this);
  exit_->setObjectName("cmdExit");
  const std::pair<QPushButton *, Button> buttons[] = {{sizes_, Button::sizeDefinitions}, {exit_, Button::exit}};
  for (auto [button, which] : buttons) {
    button->setStatusTip(QString::fromLatin1(core::calculators::VolumeScreen::hint(which)));
    button->setAutoDefault(false); // Enter moves between boxes, it does not press a button
    button->installEventFilter(this);
  }
  connect(sizes_, &QPushButton::clicked, this, [this] { screen_.press(Button::sizeDefinitions); });
  // The button shares reject() with the Escape key and the window's close button, so each way out
  // asks the model first.
  connect(exit_, &QPushButton::clicked, this, &VolumeDialog::reject);

  auto *buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(sizes_);
  buttonRow->addWidget(exit_);

  auto *body = new QHBoxLayout;
  body->addLayout(grid);
  body->addSpacing(12);
  body->addLayout(reference);
  auto *outer = new QVBoxLayout(this);
  outer->addLayout(body);
  outer->addLayout(buttonRow);

  // The boxes are filled before one gets the focus, because refresh() skips a focused box.
  refresh();
  if (!boxes_.empty()) boxes_.front()->setFocus(Qt::OtherFocusReason);
}

VolumeDialog::~VolumeDialog() {
  // Children outlive this part of the object; their last focus events must not reach the model.
  for (QLineEdit *box : boxes_) box->removeEventFilter(this);
  sizes_->removeEventFilter(this);
  exit_->removeEventFilter(this);
}

// A result box takes no focus, so Tab passes over it, and it needs no event filter.
QLineEdit *VolumeDialog::addDisplayBox(const char *objectName) {
  auto *box = new QLineEdit(this);
  box->setObjectName(objectName);
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::NoFocus);
  box->setAlignment(Qt::AlignRight);
  return box;
}

// The index of an input box, or -1 for another widget such as a button, which lets the event
// filter tell them apart.
int VolumeDialog::fieldOf(QObject *widget) const {
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    if (boxes_[i] == widget) return static_cast<int>(i);
  return -1;
}

// Only observes: the event always goes on to the base class, so the widgets still handle their
// focus as usual. Entering a box or button is reported to the model, but leaving is reported for
// boxes alone.
bool VolumeDialog::eventFilter(QObject *watched, QEvent *event) {
  const bool in = event->type() == QEvent::FocusIn && userEnteredControl(event);
  // Coming back from another window still counts as entering (the hint returns), but losing the focus
  // to one is not leaving the box.
  const bool out = event->type() == QEvent::FocusOut && userLeftControl(event);
  if (in || out) {
    if (const int field = fieldOf(watched); field >= 0) {
      if (in) {
        screen_.enter(field);
        // After the click that brought the focus, so that typing replaces the value.
        QTimer::singleShot(0, boxes_[field], &QLineEdit::selectAll);
      } else {
        screen_.leave(field);
        refresh();
      }
    } else if (in && watched == sizes_) {
      screen_.enter(Button::sizeDefinitions);
    } else if (in && watched == exit_) {
      screen_.enter(Button::exit);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void VolumeDialog::refresh() {
  // A box with the focus keeps what the user is typing; the others show the model's version of
  // their text.
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    if (!boxes_[i]->hasFocus()) boxes_[i]->setText(text(screen_.text(static_cast<int>(i))));
  volume_->setText(text(screen_.volumeText()));
  container_->setText(text(screen_.containerText()));
  contClass_->setText(text(screen_.contClass()));
}

// The model hears of the exit first, and the dialog closes only if the model then says it is
// closed. Otherwise it stays open.
void VolumeDialog::reject() {
  screen_.press(Button::exit);
  if (screen_.closed()) QDialog::reject();
}

} // namespace ui
