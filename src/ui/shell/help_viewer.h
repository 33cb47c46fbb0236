#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace ui {

// The help window over the HTML pages of the catalog folder, opened at a topic with a fresh
// history. It is not modal: it stays open beside the screens, takes input while a modal screen is
// open, and is brought forward at each new topic.
class HelpViewer : public QDialog {
  Q_OBJECT

public:
  HelpViewer(QString folder, QWidget *parent = nullptr);

  void showTopic(const QString &topic);
  QString currentPage() const;
  bool canGoBack() const;

protected:
  bool event(QEvent *event) override;

private:
  // Belongs to the innermost modal screen, so that the screen's modality does not block it.
  void followModalScreen();

  QString folder_;
  QTextBrowser *browser_;
};

} // namespace ui
