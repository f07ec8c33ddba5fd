#include "app/projector_screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "display/projector_view.h"

namespace qm {

QStringList ScreenNames() {
  QStringList names;
  for (QScreen* s : QGuiApplication::screens()) names << s->name();
  return names;
}

ProjectorScreens::ProjectorScreens(QWidget& console, ProjectorView& projector)
    : QObject(&console), console_(console), projector_(projector) {
  // Screens come and go (a projector's cable): the view follows once the
  // platform has moved its windows off a screen that went away.
  const auto later = [this] { QTimer::singleShot(0, this, [this] { follow(); }); };
  connect(qApp, &QGuiApplication::screenAdded, this, later);
  connect(qApp, &QGuiApplication::screenRemoved, this, later);
}

// The projector's window is a child of the operator's: it goes with it.
ProjectorScreens::~ProjectorScreens() = default;

void ProjectorScreens::setPresenter(bool on, const QString& screenName) {
  on_ = on;
  screenName_ = screenName;
  follow();
}

QScreen* ProjectorScreens::wantedScreen() const {
  if (!on_) return nullptr;
  QScreen* mine = console_.screen();
  for (QScreen* s : QGuiApplication::screens()) {
    if (s == mine) continue;
    if (screenName_.isEmpty() || s->name() == screenName_) return s;
  }
  return nullptr;
}

QScreen* ProjectorScreens::projectorScreen() const {
  return presenting_ && window_ ? window_->screen() : nullptr;
}

void ProjectorScreens::follow() {
  QScreen* target = wantedScreen();
  // The keys stay with the operator's window whatever the projector does.
  const bool consoleActive = console_.isActiveWindow();
  const auto keepKeys = [this, consoleActive] {
    if (window_ && (consoleActive || window_->isActiveWindow())) console_.activateWindow();
  };
  if (target) {
    if (!window_) {
      // A window of its own, owned by the operator's window.
      window_ = new QWidget(&console_, Qt::Window | Qt::FramelessWindowHint |
                                         Qt::WindowDoesNotAcceptFocus);
      window_->setObjectName(QStringLiteral("projectorWindow"));
      window_->setWindowTitle(console_.windowTitle());
      // The projector never takes the keyboard from the operator's window.
      window_->setAttribute(Qt::WA_ShowWithoutActivating);
      window_->setFocusPolicy(Qt::NoFocus);
    }
    window_->setGeometry(target->geometry());
    if (projector_.parentWidget() != window_) {
      projector_.setParent(window_);
      projector_.setGeometry(window_->rect());
      projector_.show();
    }
    window_->show();
    if (window_->windowHandle()) window_->windowHandle()->setScreen(target);
    window_->setGeometry(target->geometry());
    projector_.setGeometry(window_->rect());
    keepKeys();
    if (!presenting_) {
      presenting_ = true;
      Q_EMIT placed(true);
    }
    return;
  }
  if (projector_.parentWidget() != &console_) {
    projector_.setParent(&console_);
    projector_.setGeometry(console_.rect());
    projector_.lower();
    projector_.show();
  }
  if (window_) window_->hide();
  keepKeys();
  if (presenting_) {
    presenting_ = false;
    Q_EMIT placed(false);
  }
}

bool ProjectorScreens::swap() {
  if (!presenting_ || !window_) return false;
  QScreen* mine = console_.screen();
  QScreen* theirs = window_->screen();
  if (!mine || !theirs || mine == theirs) return false;
  // The operator's window moves first, so that the projector's screen is
  // then the one it left.
  console_.setGeometry(theirs->geometry());
  if (console_.windowHandle()) console_.windowHandle()->setScreen(theirs);
  screenName_ = mine->name();
  Q_EMIT screenChosen(screenName_);
  follow();
  return true;
}

}  // namespace qm
