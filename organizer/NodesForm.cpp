/*
 * A fixed-size dialog that edits the text of QLabels used as notes. attachNote() hooks a label
 * into eventFilter(), and a left-button release inside the label calls NodeLabelClick(). That
 * method remembers the label, loads its text into the memo and shows the dialog centred on the
 * primary screen. SaveClick() writes the memo back to the remembered label with its line breaks
 * turned into spaces, and both buttons close the dialog. One form can serve several labels, with
 * m_nodeLabel holding the one clicked last.
 */
#include "organizer/NodesForm.h"

#include "core/TextUtils.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

// CustomizeWindowHint turns off Qt's default title-bar hints, so only what WindowTitleHint asks
// for is kept.
NodesForm::NodesForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("NodesForm"));
    setWindowTitle(QStringLiteral("Notes"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(346, 229);
    // The sidebar takes no clicks while the note is being edited.
    setWindowModality(Qt::ApplicationModal);

    auto* caption = new QLabel(QStringLiteral("Note Text"), this);
    caption->setObjectName(QStringLiteral("NoteTextLabel"));
    caption->move(8, 8);
    caption->adjustSize();

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("NodeMemo"));
    m_memo->setAccessibleName(QStringLiteral("Note Text"));
    m_memo->setGeometry(8, 27, 330, 159);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Through the palette, not a style sheet, so the scroll bar keeps the skin's look.
    QPalette memoColours = m_memo->palette();
    memoColours.setColor(QPalette::Base, Qt::white);
    memoColours.setColor(QPalette::Text, Qt::black);
    m_memo->setPalette(memoColours);

    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("Save"));
    m_save->setGeometry(263, 196, 75, 25);
    // The buttons are not auto-default, so they do not become the dialog's default button when
    // focused and Return does not fire them.
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &NodesForm::SaveClick);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("CloseForm"));
    m_close->setGeometry(8, 196, 75, 25);
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &NodesForm::CloseFormClick);
}

void NodesForm::attachNote(QLabel* nodeLabel)
{
    if (!nodeLabel)
        return;
    // The hand cursor shows the label can be clicked, and the filter on this form catches the
    // label's mouse events.
    nodeLabel->setCursor(Qt::PointingHandCursor);
    nodeLabel->installEventFilter(this);
}

bool NodesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release still inside the label counts, so dragging off the label
        // cancels the click; a counted click is consumed.
        if (label && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->pos())) {
            NodeLabelClick(label);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NodesForm::NodeLabelClick(QLabel* nodeLabel)
{
    // The label is remembered for SaveClick, which writes to whichever label was clicked last.
    m_nodeLabel = nodeLabel;
    m_memo->setPlainText(nodeLabel->text());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // show() returns at once, and the application-modal setting blocks the other windows until the
    // dialog closes.
    show();
    raise();
    activateWindow();
    m_memo->setFocus();
}

QString NodesForm::noteFromMemo(const QString& memoText)
{
    QString note;
    // ReplaceLineBreaks fills note, joining the memo's lines with a single space.
    ReplaceLineBreaks(memoText, QStringLiteral(" "), note);
    return note;
}

void NodesForm::SaveClick()
{
    // If no label has been clicked yet, nothing is written, but the dialog still closes as
    // accepted.
    if (m_nodeLabel)
        m_nodeLabel->setText(noteFromMemo(m_memo->toPlainText()));
    accept();
}

void NodesForm::CloseFormClick()
{
    // Escape and a close request from the window manager end up here too.
    reject();
}
