#include "ui/shell/qt_ui.h"

#include "ui/shell/focus_return.h"
#include "ui/shell/help_viewer.h"
#include "ui/shell/message_dialogs.h"
#include "ui/shell/notice_window.h"
#include "ui/shell/pick_list.h"
#include "ui/shell/qt_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QStatusBar>

namespace ui {

// The label belongs to the window, the notice window to this object. The window is kept as a plain
// pointer and must outlive both.
QtUi::QtUi(QMainWindow *window) : window_(window), status_(new QLabel(window)), notice_(std::make_unique<NoticeWindow>(window)) {
  // A permanent label: the hints that menus show while hovered pass over it and leave it standing.
  status_->setObjectName("lblStatus");
  window_->statusBar()->addWidget(status_, 1);
}

// Defined here because the unique_ptr needs the complete NoticeWindow type to delete it.
QtUi::~QtUi() = default;

void QtUi::alert(const std::string &text) { showAlert(dialogParent() ? dialogParent() : window_, text); }

bool QtUi::yesno(const std::string &text, bool defaultYes) {
  return askYesNo(dialogParent() ? dialogParent() : window_, text, defaultYes);
}

void QtUi::notice(const std::string &text, int seconds) { notice_->wait(messageText(text), seconds); }

void QtUi::workNotice(const std::string &text) { notice_->stand(messageText(text)); }

void QtUi::workDone() { notice_->dismiss(); }

bool QtUi::progress(const std::string &text, bool cancellable) {
  // A step that ends within moments shows nothing; a longer one its window, painted again about ten
  // times a second. Between paintings the work goes on undisturbed.
  if (!progressBegun_.isValid()) progressBegun_.start();
  if (progressBegun_.elapsed() < minimumProgressMs) return true;
  // A Cancel offered or taken back is painted at once: none may stand over work it can no longer stop.
  if (progress_ && progressPainted_.isValid() && progressPainted_.elapsed() < progressPaintMs && cancellable == progressCancellable_)
    return !(cancellable && progress_->wasCanceled());
  if (!progress_) {
    progress_ = std::make_unique<QProgressDialog>(dialogParent() ? dialogParent() : window_);
    progress_->setObjectName(QStringLiteral("workProgress"));
    progress_->setWindowTitle(QStringLiteral("Please wait"));
    // Modal: while the work goes on the only input taken is the Cancel of its own window.
    progress_->setWindowModality(Qt::ApplicationModal);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setRange(0, 0);
    progress_->setMinimumDuration(0);
    // The counts say more than a standing notice, which would cover them.
    notice_->dismiss();
  }
  // A step that cannot be canceled (one unit of work) offers no Cancel, and Escape does not take
  // its window away.
  if (!cancellable && progress_->wasCanceled()) progress_->reset();
  progress_->setCancelButtonText(cancellable ? QStringLiteral("Cancel") : QString());
  progress_->setLabelText(messageText(text));
  if (!progress_->isVisible()) progress_->show();
  // Paint and the Cancel click only: the other windows take no input while the modal window stands.
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  progressPainted_.start();
  progressCancellable_ = cancellable;
  return !(cancellable && progress_->wasCanceled());
}

void QtUi::progressDone() {
  progress_.reset();
  progressBegun_.invalidate();
  progressPainted_.invalidate();
}

void QtUi::status(const std::string &text) { status_->setText(toQt(text)); }

QString QtUi::statusText() const { return status_->text(); }

HelpViewer *QtUi::helpViewer() const { return help_; }

void QtUi::setHelpFolder(const QString &folder) {
  helpFolder_ = folder;
  // Deleting the viewer also clears the QPointer, so the next showHelp() builds one for the new
  // folder.
  delete help_;
}

void QtUi::showHelp(const std::string &topic) {
  if (helpFolder_.isEmpty()) return;
  if (!help_) help_ = new HelpViewer(helpFolder_, window_);
  help_->showTopic(toQt(topic));
}

std::string QtUi::locateFile(const std::string &prompt, const std::vector<std::string> &patterns) {
  QStringList filters;
  for (const auto &p : patterns) filters << QString::fromStdString(p);
  // Qt wants the patterns in one bracket, parted by blanks: "*.a" and "*.b" become "Tables (*.a
  // *.b)".
  QString filter = QString("Tables (%1)").arg(filters.join(' '));
  FocusReturn back(window_);
  QString chosen = QFileDialog::getOpenFileName(dialogParent() ? dialogParent() : window_, toQt(prompt), QString(), filter);
  // A cancelled dialog gives an empty string, which passes through as an empty path.
  return pathFromQt(chosen);
}

std::string QtUi::saveFile(const std::string &prompt, const std::string &proposed,
                           const std::vector<std::string> &patterns) {
  QStringList filters;
  for (const auto &p : patterns) filters << QString::fromStdString(p);
  QString filter = QString("Files (%1)").arg(filters.join(' '));
  // The program asks about an existing file itself, in its own words.
  QString chosen = QFileDialog::getSaveFileName(dialogParent() ? dialogParent() : window_, toQt(prompt),
                                                proposed.empty() ? QDir::homePath() : pathToQt(proposed), filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
  return pathFromQt(chosen);
}

std::string QtUi::chooseFolder(const std::string &prompt) {
  QString chosen =
      QFileDialog::getExistingDirectory(dialogParent() ? dialogParent() : window_, toQt(prompt), QDir::homePath());
  // The slash is added only to a real choice: "/data/claims" becomes "/data/claims/". Added to a
  // cancelled choice, it would name the root folder.
  return chosen.isEmpty() ? std::string() : pathFromQt(chosen) + "/";
}

int QtUi::pickList(const std::string &title, const std::vector<std::string> &items) {
  QStringList rows;
  for (const auto &item : items) rows << toQt(item);
  // Rows keep the order of `items`, so the index returned is valid in the caller's vector; -1
  // means no choice.
  return showPickList(dialogParent() ? dialogParent() : window_, toQt(title), rows);
}

} // namespace ui
