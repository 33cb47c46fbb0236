#pragma once

#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <cstdlib>
#if APPRAISAL_HAVE_CUPS
#include <cups/cups.h>
#endif
#include <filesystem>
#include <string>

namespace print_test {

// The print system of one test: its own cupsd (cups_rig.sh beside this file) with the virtual PDF
// queue `kQueue` as the default, and this process's print support pointed at it. It must exist
// before anything asks for printers. Where the machine cannot run it, `skipped` says why.
// Points this process's print support at `server` (a socket), also after it asked another.
inline void usePrintSystem(const QByteArray &server) {
  qputenv("CUPS_SERVER", server);
#if APPRAISAL_HAVE_CUPS
  cupsSetServer(nullptr); // read again from the environment
#endif
}

class CupsRig {
public:
  static constexpr const char *kQueue = "ReportPDF";

  CupsRig() {
    // The print system's filters run as its own user, who must reach the spool inside this folder.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
    QProcess start;
    start.start(QStringLiteral(APPRAISAL_SOURCE_DIR "/tests/print/cups_rig.sh"),
                {QStringLiteral("start"), QString::fromStdString(dir_.path() + "/cups"), QString::fromLatin1(kQueue)});
    start.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(start.readAllStandardOutput());
    if (start.exitCode() == 77) {
      skipped = QString::fromLocal8Bit(start.readAllStandardError()).trimmed().toStdString();
      return;
    }
    failure = start.exitCode() == 0 ? std::string() : "the print system did not start: " + start.readAllStandardError().toStdString();
    for (const QString &line : out.split('\n')) {
      if (line.startsWith(QLatin1String("CUPS_SERVER="))) server_ = line.mid(12);
      if (line.startsWith(QLatin1String("CUPS_PDF_DIR="))) pdfs_ = line.mid(13);
    }
    usePrintSystem(server_.toLocal8Bit());
    running_ = failure.empty();
  }
  ~CupsRig() {
    QProcess::execute(QStringLiteral(APPRAISAL_SOURCE_DIR "/tests/print/cups_rig.sh"),
                      {QStringLiteral("stop"), QString::fromStdString(dir_.path() + "/cups")});
  }
  CupsRig(const CupsRig &) = delete;
  CupsRig &operator=(const CupsRig &) = delete;

  bool running() const { return running_; }
  std::string skipped, failure;

  // A print system command (lpadmin, cupsdisable, lpstat...) on this rig; its output, or what failed.
  QString admin(const QString &tool, const QStringList &args, int *status = nullptr) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server_);
    env.insert(QStringLiteral("PATH"), env.value(QStringLiteral("PATH")) + QStringLiteral(":/usr/sbin"));
    p.setProcessEnvironment(env);
    p.start(tool, args);
    p.waitForFinished(30000);
    if (status) *status = p.exitCode();
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
  }
  void addQueue(const QString &name) const {
    admin(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-E"),
                                      QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"),
                                      QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")});
  }
  // The jobs the queues have had, done or not, one line each, of one queue or of all.
  QStringList jobs(const QString &queue = {}) const {
    QStringList all = admin(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")})
                          .split('\n', Qt::SkipEmptyParts);
    if (!queue.isEmpty()) all = all.filter(QRegularExpression(QStringLiteral("^%1-\\d+ ").arg(queue)));
    return all;
  }
  // The end of the print system's log, for a failure message.
  std::string log() const {
    QFile f(QString::fromStdString(dir_.path() + "/cups/log/error_log"));
    f.open(QIODevice::ReadOnly);
    return f.readAll().right(3000).toStdString();
  }
  QStringList pdfs() const { return QDir(pdfs_).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed); }

  // The PDF a job wrote since the PDFs `before` were there, once no job is pending; empty when none
  // came within a minute.
  QString waitForNewPdf(const QStringList &before) const {
    QString found;
    QTest::qWaitFor(
        [&] {
          for (const QString &f : pdfs())
            if (!before.contains(f)) found = f;
          return !found.isEmpty() && admin(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed().isEmpty();
        },
        60000);
    return found.isEmpty() ? QString() : QDir(pdfs_).filePath(found);
  }

private:
  testing_support::TempDir dir_;
  QString server_, pdfs_;
  bool running_ = false;
};

} // namespace print_test
