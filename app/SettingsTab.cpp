/*
 * Provides the shared building blocks for the settings pages. A page keeps the program's globals
 * and stacks its groups in one column. The SettingsControls helpers make named spin boxes,
 * plain-text name labels, captioned groups and labelled number rows.
 */
#include "app/SettingsTab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>

SettingsTab::SettingsTab(const char* name, LFGlobals& globals) : m_globals(globals)
{
    // The object name is what scripts and tests find the page by; it is read as Latin-1.
    setObjectName(QString::fromLatin1(name));
}

void SettingsTab::layOut(const QList<QWidget*>& groups)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    for (QWidget* widget : groups)
        column->addWidget(widget);
    // The stretch keeps the groups packed at the top when the page is taller than they are.
    column->addStretch();
}

namespace SettingsControls {

QSpinBox* upDown(const char* name, int minimum, int maximum)
{
    auto* box = named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    // With its inner line edit read-only, the box changes only by stepping; if no line edit is
    // found, it stays typable.
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->setReadOnly(true);
    return box;
}

QLabel* nameLabel(const char* name)
{
    auto* label = named(new QLabel, name);
    label->setTextFormat(Qt::PlainText);
    // Takes the room left in its row, never more; its row gives it the stretch.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

void showName(QLabel* label, const QString& text)
{
    label->setText(text);
    // The tip is converted from plain text too, so markup characters in a name show literally
    // there as well.
    label->setToolTip(Qt::convertFromPlainText(text));
}

QGroupBox* group(const QString& caption, QLayout* layout)
{
    auto* box = new QGroupBox(caption);
    box->setLayout(layout);
    return box;
}

QHBoxLayout* numberRow(const QString& before, QSpinBox* box, const QString& after)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(before));
    row->addWidget(box);
    row->addWidget(new QLabel(after));
    row->addStretch();
    return row;
}

} // namespace SettingsControls
