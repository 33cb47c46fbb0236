#pragma once

#include <QString>

#include <string>
#include <string_view>

// Text crosses between the core (Windows-1252, as the tables hold it) and Qt (Unicode) only here.
// Paths are the file system's own bytes and are not table text.
namespace ui {

QString toQt(std::string_view windows1252);
// A character that Windows-1252 cannot hold is a tables::CodePageError naming it.
std::string fromQt(const QString &text);

QString pathToQt(const std::string &path);
std::string pathFromQt(const QString &path);

} // namespace ui
