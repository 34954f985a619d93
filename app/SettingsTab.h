#pragma once

#include <QGroupBox>
#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLayout;
class QSpinBox;
struct LFGlobals;

// One page of the settings dialog: it shows the settings variables of its
// subject in its controls and takes them back when the dialog is saved.
class SettingsTab : public QWidget
{
    Q_OBJECT
public:
    SettingsTab(const char* name, LFGlobals& globals);

    // Shows the variables in the controls.
    virtual void load() = 0;
    // Takes the controls back into the variables, and applies what lives
    // outside the program (autostart, the indexing profile).
    virtual void store() = 0;

protected:
    // The page: its groups one under the other, the room left below them.
    void layOut(const QList<QWidget*>& groups);

    LFGlobals& m_globals;
};

// The controls the pages are built from. Object names are kept: scripts and
// tests drive the dialog by them.
namespace SettingsControls {

template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A number changed with its arrows only: the box cannot be typed into.
QSpinBox* upDown(const char* name, int minimum, int maximum);
// A name from outside the program: cut at the edge of the dialog instead of
// pushing the controls beside it out of sight, and shown whole as a tip.
QLabel* nameLabel(const char* name);
// Names come from outside: shown as typed, never as markup.
void showName(QLabel* label, const QString& text);
QGroupBox* group(const QString& caption, QLayout* layout);
QHBoxLayout* numberRow(const QString& before, QSpinBox* box, const QString& after);

} // namespace SettingsControls
