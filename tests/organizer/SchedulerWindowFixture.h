/*
 * Gives each scheduler test its own folder holding a newly created organizer database, globals
 * that point every folder there, a fake clock starting at kSchedulerNow, and a panel widget with
 * three labels. start() builds a ShedulerForm over these members and runs the panel's two timer
 * handlers once, so the form opens already populated. fillEditor and QuestionAnswers stand in for
 * the user on modal dialogs handed to a dialog runner. shootWidget saves pictures only when
 * LF_SCREENSHOT_DIR is set.
 */
#pragma once

#include "core/LFGlobals.h"
#include "organizer/EventEditorDialog.h"
#include "organizer/OrgPanelController.h"
#include "organizer/ShedulerForm.h"
#include "tests/organizer/TestDatabase.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingServices.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <gtest/gtest.h>
#include <memory>
#include <utility>

// Monday 11 March 2024, 10:00.
inline const QDateTime kSchedulerNow(QDate(2024, 3, 11), QTime(10, 0, 0));

// The scheduler window over a database file of its own in a fresh folder,
// with the sidebar's organizer panel beside it and an injected clock.
class SchedulerWindowTest : public ::testing::Test
{
protected:
    // All four folders are the same path ending in a slash, so paths made by appending a file name
    // land in the test's folder.
    SchedulerWindowTest() : m_clock(kSchedulerNow)
    {
        m_globals.ProgramFolder = m_folder.path() + QLatin1Char('/');
        m_globals.UserConfigFolder = m_globals.ProgramFolder;
        m_globals.UserDataFolder = m_globals.ProgramFolder;
        m_globals.UserCacheFolder = m_globals.ProgramFolder;
        m_globals.PrevPeriod = QStringLiteral("PWeek");
        m_globals.ReminderEnable = true;
        m_panel.setObjectName(QStringLiteral("OrgPanel"));
        for (int i = 1; i <= 3; ++i)
            new QLabel(&m_panel);
        // EXPECT rather than ASSERT: a failed creation is recorded while the fixture still
        // finishes constructing.
        EXPECT_TRUE(createOrganizerDatabase(databasePath()));
    }
    QString databasePath() const { return m_folder.filePath("Organaizer.db"); }
    // The form keeps references to the fixture's globals, services, panel and clock. It must
    // therefore be destroyed before the fixture, which the tests' local unique_ptr ensures. Both
    // panel timer handlers run once, load first, before the form is returned.
    std::unique_ptr<ShedulerForm> start()
    {
        auto form = std::make_unique<ShedulerForm>(m_globals, m_services, &m_panel, &m_clock);
        form->panel()->LoadORGTimerTimer();
        form->panel()->OrgTimerTimer();
        return form;
    }
    QLabel* label(int index) const
    {
        return m_panel.findChild<QLabel*>(QStringLiteral("ORGLab%1").arg(index));
    }
    // Saves a picture of widget when LF_SCREENSHOT_DIR names a folder.
    static void shoot(QWidget& widget, const QString& name) { shootWidget(widget, name); }

public:
    // Public so QuestionAnswers can call it. It creates the folder if needed and writes the
    // widget's grab as name.png.
    static void shootWidget(QWidget& widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("LF_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

protected:
    // The editor as a user fills it: subject, reminder, and a weekly recurrence.
    static std::function<int(QDialog&)> fillEditor(const QString& subject, bool weekly,
                                                   int reminderMinutes)
    {
        // Dialogs other than the event editor are rejected. The reminder combo is set to the entry
        // whose data equals `reminderMinutes`; findData gives −1 when no entry matches, which
        // leaves the combo with no current item. For a weekly event, the recurrence dialog gets a
        // nested runner that clicks WeeklyRadio and accepts.
        return [=](QDialog& dialog) {
            auto* editor = qobject_cast<EventEditorDialog*>(&dialog);
            if (!editor)
                return int(QDialog::Rejected);
            editor->findChild<QLineEdit*>(QStringLiteral("SubjectEdit"))->setText(subject);
            editor->findChild<QCheckBox*>(QStringLiteral("ReminderCheck"))->setChecked(true);
            auto* minutes = editor->findChild<QComboBox*>(QStringLiteral("ReminderMinutes"));
            minutes->setCurrentIndex(minutes->findData(reminderMinutes));
            if (weekly)
                editor->editRecurrence([](QDialog& recurrence) {
                    recurrence.findChild<QAbstractButton*>(QStringLiteral("WeeklyRadio"))->click();
                    return int(QDialog::Accepted);
                });
            return int(QDialog::Accepted);
        };
    }

    TestFolder m_folder;
    LFGlobals m_globals;
    RecordingServices m_services;
    FakeClock m_clock;
    QWidget m_panel;
};

// Answers the calendar's questions: each question box gets the next button
// name of `buttons` clicked (its text is kept in `asked`); any other dialog
// goes to `other`.
struct QuestionAnswers
{
    QStringList buttons;
    QStringList asked;
    std::function<int(QDialog&)> other = [](QDialog&) {
        return int(QDialog::Rejected);
    };
    // A picture of the first question, under this name (see shoot()).
    QString screenshot;

    // The returned function captures `this`, so this object must outlive every dialog it answers.
    // Buttons are looked up by object name, and Cancel is used once `buttons` runs out.
    // std::exchange clears `screenshot`, so only the first question is pictured.
    std::function<int(QDialog&)> runner()
    {
        return [this](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box)
                return other(dialog);
            asked << box->text();
            if (!screenshot.isEmpty()) {
                box->show();
                QApplication::processEvents();
                SchedulerWindowTest::shootWidget(*box, std::exchange(screenshot, QString()));
                box->hide();
            }
            const QString name = buttons.isEmpty() ? QStringLiteral("Cancel") : buttons.takeFirst();
            auto* button = box->findChild<QAbstractButton*>(name);
            if (!button) {
                ADD_FAILURE() << "no button " << name.toStdString()
                              << " in: " << box->text().toStdString();
                return int(QDialog::Rejected);
            }
            button->click();
            // The box's own result after the click, so the caller sees what that button means.
            return box->result();
        };
    }
};
