#pragma once

#include <QString>

class QLabel;
class QWidget;

// The note panel: the one-line note in NodeLabel, the only place the note
// lives while the program runs. A click on it opens the note editor
// (NodesForm::attachNote).
class NotePanel
{
public:
    explicit NotePanel(QWidget* panel);

    QLabel* label() const { return m_label; }
    QString text() const;
    void setText(const QString& note);

private:
    QLabel* m_label;
};
