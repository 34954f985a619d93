/*
 * Builds the event editor form from a CalendarEvent and reads it back in event(). The dialog keeps
 * a copy of the event in m_event, so fields without a control pass through unchanged, and the
 * recurrence rule as text in m_recurrence, which only editRecurrence changes. The start and finish
 * edits are linked through m_durationSecs so moving the start keeps the length. For all-day events
 * the finish edit shows the last day, one day before the stored finish. setReadOnly turns the same
 * form into a viewer.
 */
#include "organizer/EventEditorDialog.h"

#include "organizer/CalendarLocale.h"
#include "organizer/CalendarPalette.h"
#include "organizer/RecurrenceDialog.h"
#include "organizer/RecurrenceRule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A label color of 0 is drawn white; every swatch gets a dark gray frame along its edge.
QIcon swatch(int color)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(color == 0 ? Qt::white : QColor::fromRgb(QRgb(color)));
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

// Lead times offered in minutes; an event's value not in this list gets its own entry in the
// constructor.
const int kReminderChoices[] = {0, 5, 10, 15, 30, 60, 120, 240, 720, 1440, 2880, 10080};

} // namespace

EventEditorDialog::EventEditorDialog(const CalendarEvent& event, bool recurrenceEditable,
                                     QWidget* parent)
    : QDialog(parent), m_event(event), m_recurrence(event.recurrenceInfo)
{
    setObjectName(QStringLiteral("EventEditorDialog"));
    setWindowTitle(event.caption.isEmpty() ? tr("Untitled - Event")
                                           : event.caption + tr(" - Event"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    m_subject = new QLineEdit(event.caption, this);
    m_subject->setObjectName(QStringLiteral("SubjectEdit"));
    // Long texts show from their start.
    m_subject->setCursorPosition(0);
    form->addRow(tr("&Subject:"), m_subject);
    m_location = new QLineEdit(event.location, this);
    m_location->setObjectName(QStringLiteral("LocationEdit"));
    m_location->setCursorPosition(0);
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(m_location, 1);
    auto* labelLabel = new QLabel(tr("La&bel:"), this);
    locationRow->addWidget(labelLabel);
    m_label = new QComboBox(this);
    labelLabel->setBuddy(m_label);
    m_label->setObjectName(QStringLiteral("LabelCombo"));
    for (const auto& [name, color] : CalendarPalette::labelColors())
        m_label->addItem(swatch(color), name, color);
    // An unlisted color gets a Custom entry so the lookup below finds it and the color survives an
    // OK.
    if (m_label->findData(event.labelColor) < 0)
        m_label->addItem(swatch(event.labelColor), tr("Custom"), event.labelColor);
    m_label->setCurrentIndex(m_label->findData(event.labelColor));
    locationRow->addWidget(m_label);
    auto* locationLabel = new QLabel(tr("&Location:"), this);
    locationLabel->setBuddy(m_location);
    form->addRow(locationLabel, locationRow);

    const QString format = QStringLiteral("dd.MM.yyyy ") + CalendarLocale::timeFormat();
    m_start = new QDateTimeEdit(event.start, this);
    m_start->setObjectName(QStringLiteral("StartEdit"));
    m_start->setDisplayFormat(format);
    m_start->setCalendarPopup(true);
    // All-day events show their last day: stored Mon 00:00 to Wed 00:00 shows Tue as the finish.
    m_finish = new QDateTimeEdit(event.allDay() ? event.finish.addDays(-1) : event.finish, this);
    m_finish->setObjectName(QStringLiteral("FinishEdit"));
    m_finish->setDisplayFormat(format);
    m_finish->setCalendarPopup(true);
    m_allDay = new QCheckBox(tr("&All day event"), this);
    m_allDay->setObjectName(QStringLiteral("AllDayCheck"));
    m_allDay->setChecked(event.allDay());
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(m_start);
    startRow->addWidget(m_allDay);
    startRow->addStretch();
    auto* startLabel = new QLabel(tr("S&tart time:"), this);
    startLabel->setBuddy(m_start);
    form->addRow(startLabel, startRow);
    form->addRow(tr("&End time:"), m_finish);

    auto* reminderRow = new QHBoxLayout;
    m_reminder = new QCheckBox(tr("&Reminder:"), this);
    m_reminder->setObjectName(QStringLiteral("ReminderCheck"));
    m_reminder->setChecked(event.reminderOn());
    m_reminderMinutes = new QComboBox(this);
    m_reminderMinutes->setObjectName(QStringLiteral("ReminderMinutes"));
    for (int minutes : kReminderChoices)
        m_reminderMinutes->addItem(minutesText(minutes), minutes);
    // An unlisted lead time is added, so the current value is kept rather than the selection
    // falling to none.
    if (m_reminderMinutes->findData(event.reminderMinutes) < 0)
        m_reminderMinutes->addItem(minutesText(event.reminderMinutes), event.reminderMinutes);
    m_reminderMinutes->setCurrentIndex(m_reminderMinutes->findData(event.reminderMinutes));
    // Enabled only while the reminder is on; the toggled connection below keeps this in step.
    m_reminderMinutes->setEnabled(event.reminderOn());
    reminderRow->addWidget(m_reminder);
    reminderRow->addWidget(m_reminderMinutes);
    reminderRow->addWidget(new QLabel(tr("before start"), this));
    reminderRow->addStretch();
    form->addRow(QString(), reminderRow);

    auto* recurrenceRow = new QHBoxLayout;
    m_recurrenceButton = new QPushButton(tr("Re&currence..."), this);
    m_recurrenceButton->setObjectName(QStringLiteral("RecurrenceButton"));
    // Off when one occurrence is edited alone.
    m_recurrenceButton->setEnabled(recurrenceEditable);
    m_recurrenceText = new QLabel(this);
    m_recurrenceText->setObjectName(QStringLiteral("RecurrenceText"));
    // It may show a rule as another program wrote it.
    m_recurrenceText->setTextFormat(Qt::PlainText);
    recurrenceRow->addWidget(m_recurrenceButton);
    recurrenceRow->addWidget(m_recurrenceText, 1);
    form->addRow(QString(), recurrenceRow);
    layout->addLayout(form);

    m_description = new QPlainTextEdit(event.message, this);
    m_description->setObjectName(QStringLiteral("DescriptionEdit"));
    m_description->setAccessibleName(tr("Description"));
    layout->addWidget(m_description, 1);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("EventOk"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);

    // Kept in stored terms: an all-day Mon to Wed event is 172800 seconds.
    m_durationSecs = event.start.secsTo(event.finish);
    // Moving the start keeps the length; a finish before the start is moved along.
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& start) {
        const QSignalBlocker block(m_finish);
        // All-day finishes show one day less, so 86400 comes off, floored at 0: 172800 puts the
        // shown finish one day after the start. The blocker keeps the finish slot from firing.
        m_finish->setDateTime(start.addSecs(
            m_allDay->isChecked() ? std::max<qint64>(0, m_durationSecs - 86400) : m_durationSecs));
    });
    connect(m_finish, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& finish) {
        // A finish before the start is set back to the start, under a blocker so this slot does
        // not run again.
        if (finish < m_start->dateTime()) {
            const QSignalBlocker block(m_finish);
            m_finish->setDateTime(m_start->dateTime());
        }
        m_durationSecs =
            m_start->dateTime().secsTo(m_finish->dateTime()) + (m_allDay->isChecked() ? 86400 : 0);
    });
    connect(m_allDay, &QCheckBox::toggled, this, &EventEditorDialog::updateAllDay);
    connect(m_reminder, &QCheckBox::toggled, m_reminderMinutes, &QWidget::setEnabled);
    connect(m_recurrenceButton, &QPushButton::clicked, this,
            [this] { editRecurrence([](QDialog& dialog) { return dialog.exec(); }); });
    // Sets the date formats for the initial all-day state; the toggled connection handles later
    // changes.
    updateAllDay();
    updateRecurrenceText();
    resize(520, 420);
}

void EventEditorDialog::setReadOnly(const QString& calendarName)
{
    auto* note = new QLabel(
        tr("From the subscribed calendar \u201c%1\u201d: it can be looked at here, and is "
           "changed where that calendar is published.")
            .arg(calendarName),
        this);
    note->setObjectName(QStringLiteral("ReadOnlyNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    // The top layout is the QVBoxLayout made in the constructor; the note goes above the form.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, note);
    m_subject->setReadOnly(true);
    m_location->setReadOnly(true);
    m_description->setReadOnly(true);
    m_start->setReadOnly(true);
    m_finish->setReadOnly(true);
    for (QWidget* control : std::initializer_list<QWidget*>{m_allDay, m_label, m_reminder,
                                                            m_reminderMinutes, m_recurrenceButton})
        control->setEnabled(false);
    // Close replaces OK and Cancel; as a reject button it ends the dialog without Accepted.
    m_buttons->setStandardButtons(QDialogButtonBox::Close);
    setWindowTitle(windowTitle() + tr(" (read-only)"));
}

void EventEditorDialog::updateAllDay()
{
    const QString format = m_allDay->isChecked()
                               ? QStringLiteral("dd.MM.yyyy")
                               : QStringLiteral("dd.MM.yyyy ") + CalendarLocale::timeFormat();
    m_start->setDisplayFormat(format);
    m_finish->setDisplayFormat(format);
}

void EventEditorDialog::updateRecurrenceText()
{
    const auto rule = RecurrenceRule::fromRRule(m_recurrence);
    // No rule reads "Does not repeat", a parsed rule its description, and unparsed text is shown
    // as it is stored.
    m_recurrenceText->setText(
        m_recurrence.isEmpty() ? tr("Does not repeat")
        : rule                 ? rule->describe()
                               : tr("Repeats as %1 (as another calendar wrote it: shown here, but "
                                                    "the recurrence dialog cannot edit it)")
                     .arg(m_recurrence));
    // Only the long raw-rule text wraps.
    m_recurrenceText->setWordWrap(!rule && !m_recurrence.isEmpty());
}

void EventEditorDialog::editRecurrence(const std::function<int(QDialog&)>& runner)
{
    const auto current = RecurrenceRule::fromRRule(m_recurrence);
    // A stored rule the parser cannot read is replaced only after Replace is chosen; Cancel is the
    // default.
    if (!current && !m_recurrence.isEmpty()) {
        // The dialog would show another rule than the one kept: say so first.
        QMessageBox question(QMessageBox::Question, tr("Recurrence"),
                             tr("This event repeats as %1, a rule the recurrence dialog cannot "
                                "show. Replace it with a rule made in the dialog?")
                                 .arg(m_recurrence),
                             QMessageBox::NoButton, this);
        question.setTextFormat(Qt::PlainText);
        QPushButton* replace = question.addButton(tr("Replace"), QMessageBox::AcceptRole);
        replace->setObjectName(QStringLiteral("ReplaceRule"));
        question.setDefaultButton(question.addButton(QMessageBox::Cancel));
        runner(question);
        if (question.clickedButton() != replace)
            return;
    }
    // Starts from the current rule, or a default for the shown start; the flag says whether there
    // is a rule now.
    RecurrenceDialog dialog(current ? *current : RecurrenceRule::defaultFor(m_start->dateTime()),
                            !m_recurrence.isEmpty(), this);
    if (runner(dialog) != QDialog::Accepted)
        return;
    // Removing gives an empty string, so the event no longer repeats; cancelling above keeps the
    // old rule.
    m_recurrence = dialog.removed() ? QString() : dialog.rule().toRRule();
    updateRecurrenceText();
}

CalendarEvent EventEditorDialog::event() const
{
    // Starts from the original, so id, type, parent and keys are carried through untouched.
    CalendarEvent event = m_event;
    event.caption = m_subject->text();
    event.location = m_location->text();
    event.message = m_description->toPlainText();
    event.labelColor = m_label->currentData().toInt();
    event.setOption(EventOption::AllDay, m_allDay->isChecked());
    event.setOption(EventOption::ReminderOn, m_reminder->isChecked());
    event.reminderMinutes = m_reminderMinutes->currentData().toInt();
    event.recurrenceInfo = m_recurrence;
    if (m_allDay->isChecked()) {
        // All-day events run from midnight to the midnight after their last day.
        event.start = QDateTime(m_start->date(), QTime(0, 0));
        event.finish =
            QDateTime(std::max(m_finish->date(), m_start->date()).addDays(1), QTime(0, 0));
    } else {
        event.start = m_start->dateTime();
        // A finish before the start is moved up to the start.
        event.finish = std::max(m_finish->dateTime(), event.start);
    }
    return event;
}
