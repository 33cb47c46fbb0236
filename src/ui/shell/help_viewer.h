#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace ui {

// The help window over the HTML pages of the catalog folder, opened at a topic. It stays open beside
// the screens and is brought forward at each new topic.
class HelpViewer : public QDialog {
  Q_OBJECT

public:
  HelpViewer(QString folder, QWidget *parent = nullptr);

  void showTopic(const QString &topic);
  QString currentPage() const;

private:
  QString folder_;
  QTextBrowser *browser_;
};

} // namespace ui
