#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace qm {

class ProjectorView;

// Where the projector view stands. With one screen (or with the window spread
// over two) it fills the operator's window; in presenter mode it stands alone,
// full-screen, on the projector's screen, which is remembered by its name.
// A projector screen that goes away brings the view back into the operator's
// window; the same screen coming back takes it out again.
class ProjectorScreens : public QObject {
  Q_OBJECT
 public:
  ProjectorScreens(QWidget& console, ProjectorView& projector);
  ~ProjectorScreens() override;

  // Presenter mode on the screen of this name; an empty name takes the first
  // screen that is not the operator's.
  void setPresenter(bool on, const QString& screenName);
  bool presenterOn() const { return on_; }
  // The projector view stands on its own screen now.
  bool presenting() const { return presenting_; }
  // The screen the projector view stands on while presenting.
  QScreen* projectorScreen() const;
  // The operator's window and the projector exchange screens; false when
  // not presenting.
  bool swap();
  // The window that holds the projector view while presenting.
  QWidget* projectorWindow() const { return window_; }

 Q_SIGNALS:
  // The projector view was put on its own screen, or back into the window.
  void placed(bool presenting);
  // A swap chose the projector's screen anew: remembered by its name.
  void screenChosen(const QString& name);

 private:
  QScreen* wantedScreen() const;
  // Puts the projector view where it belongs with the screens there are.
  void follow();

  QWidget& console_;
  ProjectorView& projector_;
  QPointer<QWidget> window_;
  bool on_ = false;
  QString screenName_;
  bool presenting_ = false;
};

// The names of the screens there are, for choosing the projector's.
QStringList ScreenNames();

}  // namespace qm
