#pragma once

#include <QElapsedTimer>
#include <QString>

#include <string>

class QEvent;
class QKeyEvent;

// What the read-only list windows (client and claim lists, the lookup's browse and pricing windows)
// do with keys and clicks.
namespace ui {

// Typing in a list window: the characters typed add up into one search text until the user pauses
// longer than the keyboard search's interval, then it starts afresh.
class TypeAhead {
public:
  TypeAhead(qint64 intervalMs, bool upperCase) : intervalMs_(intervalMs), upperCase_(upperCase) {}
  // The text to search for after `characters`, in the tables' code page; empty (and the characters
  // dropped) when the code page cannot hold them.
  std::string add(const QString &characters);
  const QString &typed() const { return typed_; }

private:
  qint64 intervalMs_;
  bool upperCase_;
  QString typed_;
  QElapsedTimer since_;
};

bool isEnter(const QKeyEvent *key);
// A printable character typed without Ctrl or Alt.
bool isTyping(const QKeyEvent *key);
// The right mouse button, which closes a list window like Escape.
bool isRightClick(const QEvent *event);

} // namespace ui
