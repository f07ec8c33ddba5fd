#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include "ui/prompter.h"

class QSpinBox;
class QWidget;

namespace qm::settings_dialog {

// Small pieces both tabs of the settings dialog build with.

// Captions written with CR or CR LF break the line on screen.
QString ScreenText(QString s);
// A small "font" picture for the title and subtitle font buttons.
QIcon FontIcon();
Prompter::FontChoice ChoiceOf(const QFont& f, const QColor& c);
void ApplyChoice(QFont& f, QColor& c, const Prompter::FontChoice& ch);
QSpinBox* NumberBox(int lo, int hi, QWidget* parent);

}  // namespace qm::settings_dialog
