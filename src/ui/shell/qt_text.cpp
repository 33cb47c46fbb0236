/*
 * Converts table text between Windows-1252 and QString by way of UTF-8, and paths through QFile's
 * file name encoding, without the code page.
 */
#include "ui/shell/qt_text.h"

#include "tables/code_page.h"

#include <QFile>

namespace ui {

QString toQt(std::string_view windows1252) {
  return QString::fromStdString(tables::CodePage::windows1252().toUtf8(windows1252));
}

std::string fromQt(const QString &text) { return tables::CodePage::windows1252().fromUtf8(text.toStdString()); }

QString pathToQt(const std::string &path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string pathFromQt(const QString &path) { return QFile::encodeName(path).toStdString(); }

} // namespace ui
