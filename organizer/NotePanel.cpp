#include "organizer/NotePanel.h"

#include <QLabel>

NotePanel::NotePanel(QWidget* panel) : m_label(new QLabel(panel))
{
    m_label->setObjectName(QStringLiteral("NodeLabel"));
    m_label->setGeometry(15, 15, 183, 74);
    // The note is the user's text, never markup; what does not fit is cut off.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setFont(QFont(QStringLiteral("Arial"), 8));
    m_label->setForegroundRole(QPalette::WindowText);
    m_label->setCursor(Qt::PointingHandCursor);
}

QString NotePanel::text() const
{
    return m_label->text();
}

void NotePanel::setText(const QString& note)
{
    m_label->setText(note);
}
