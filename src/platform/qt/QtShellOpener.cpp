#include "platform/qt/QtShellOpener.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace platform::qt {

QtShellOpener::~QtShellOpener() = default;

bool QtShellOpener::OpenUrl(const std::string& target, Failure onFailure) {
  const QString text = QString::fromStdString(target);
  // An address with a scheme is opened as it stands; anything else is a file path,
  // which QUrl would otherwise misread (a relative path, a ':' or '#' in a name).
  const QUrl url = text.contains(QStringLiteral("://")) ? QUrl(text) : QUrl::fromLocalFile(text);
  if (!url.isValid()) return false;

  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return QDesktopServices::openUrl(url);
  // xdg-open is given the address as QDesktopServices gives it.
  std::string error;
  std::unique_ptr<platform::os::OpenerRun> run =
      platform::os::OpenerRun::Start(opener.toStdString(), url.toEncoded().toStdString(), error);
  if (!run) return QDesktopServices::openUrl(url);  // no process to watch with: as without xdg-open

  auto watched = std::make_unique<Watched>();
  watched->ended = std::make_unique<QSocketNotifier>(run->ReadyDescriptor(), QSocketNotifier::Read);
  watched->run = std::move(run);
  watched->onFailure = std::move(onFailure);
  const Watched* key = watched.get();
  // The notifier is the connection's context: once it is gone the lambda can no longer run.
  QObject::connect(watched->ended.get(), &QSocketNotifier::activated, watched->ended.get(),
                   [this, key] { Ended(key); });
  watched_.push_back(std::move(watched));
  return true;
}

void QtShellOpener::Ended(const Watched* key) {
  const auto at = std::find_if(watched_.begin(), watched_.end(),
                               [key](const std::unique_ptr<Watched>& w) { return w.get() == key; });
  if (at == watched_.end()) return;
  // Out of the list before anything is told: the callback may show a box whose event loop
  // hears of other runs, or open something else.
  std::unique_ptr<Watched> watched = std::move(*at);
  watched_.erase(at);
  watched->ended->setEnabled(false);
  const bool failed = watched->run->Finish() == platform::os::OpenerRun::Outcome::Failed;
  Failure onFailure = std::move(watched->onFailure);
  watched.reset();  // the notifier is inside its own signal here, which Qt allows it to leave
  if (!failed || !onFailure) return;
  try {
    onFailure();
  } catch (...) {
    // A failure to tell is no reason to take the event loop down.
  }
}

}  // namespace platform::qt
