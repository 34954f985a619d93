/*
 * Drives the settings form through its widgets, found by object name, against a fixed set of
 * globals. makeForm replaces the form's side effects with hooks that save to a test path and
 * record errors and messages; a slot records each change the form announces. The tests cover
 * loading on show, save and close, the language and feed rules, the indexing profile and
 * autostart, failures on write, city selection, which tab opens first, and layout with long names.
 * TemporaryConfigHome keeps the indexer's parameter file and the autostart entry inside a
 * temporary folder.
 */
#include "app/SettingsForm.h"

#include "app/Autostart.h"
#include "app/WeatherSettingsTab.h"
#include "core/LFGlobals.h"
#include "core/NewsLocationsTable.h"
#include "core/SettingsChange.h"
#include "core/SettingsStore.h"
#include "indexer/IndexParameters.h"
#include "indexer/IndexerPaths.h"
#include "tests/support/ConfigHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class SettingsFormTest : public ::testing::Test
{
protected:
    SettingsFormTest()
    {
        // Starts from default settings and then sets the values the tests assume, so no result
        // depends on the defaults.
        globals.assignSettings(SettingsValues{});
        globals.WeatherUnits = QStringLiteral("C");
        // The interval spin boxes show the value divided by 60000, so 1200000 shows as 20 and
        // 1500000 as 25.
        globals.WeatherInterval = 1200000;
        globals.NewsUpdateInterval = 1500000;
        globals.PagesPer = 20;
        globals.IndexPrio = 2;
        globals.PrevPeriod = QStringLiteral("PWeek");
        globals.CityName = QStringLiteral("Oakton, XX");
    }

    std::unique_ptr<SettingsForm> makeForm()
    {
        SettingsFormHooks hooks;
        // Reads settingsPath when a save happens, not when the form is made, so a test may change
        // the path before calling makeForm.
        hooks.saveSettings = [this] {
            SettingsStore::save(settingsPath, globals.settings());
        };
        hooks.executablePath = QStringLiteral("/opt/lanternfly dir/lanternfly-desktop");
        hooks.showError = [this](const QString& text) {
            errors << text;
        };
        hooks.showInformation = [this](const QString& text) {
            messages << text;
        };
        auto form = std::make_unique<SettingsForm>(globals, std::move(hooks));
        // Records the subjects of every announcement and the PagesPer value at that moment, which
        // shows whether the globals were updated before the signal went out.
        QObject::connect(form.get(), &SettingsForm::settingsChanged,
                         [this](const SettingsChange& change) {
                             announced.push_back(change.subjects);
                             // The values are in place when the change is announced.
                             pagesPerAnnounced = globals.PagesPer;
                         });
        return form;
    }

    // A missing child adds a failure naming the object, but the test goes on and gets nullptr.
    template <typename T> T* child(SettingsForm& form, const char* name)
    {
        auto* widget = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    TemporaryConfigHome configHome;
    TestFolder folder;
    // Declared after folder, because its initializer needs folder to exist already.
    QString settingsPath = folder.filePath(QStringLiteral("lanternfly-desktop.INI"));
    LFGlobals globals;
    std::vector<unsigned> announced;
    int pagesPerAnnounced = 0;
    QStringList errors;
    QStringList messages;
};

QString firstLanguage()
{
    return QString::fromUtf8(NewsLocationsTable::storedRows().front().language);
}

} // namespace

TEST_F(SettingsFormTest, ShowingLoadsTheVariables)
{
    // Lower case "c" still counts as Fahrenheit, because only the exact string "C" selects
    // Celsius.
    globals.WeatherUnits = QStringLiteral("c"); // anything but "C" is Fahrenheit
    globals.IndexPrio = 3;
    globals.PrevPeriod = QStringLiteral("PMonth");
    globals.DefLanguage = firstLanguage();
    globals.RunWhithWindows = true;
    auto form = makeForm();
    form->show();

    EXPECT_EQ(child<QSpinBox>(*form, "WUpDown")->value(), 20);
    // 1500000 / 60000 = 25.
    EXPECT_EQ(child<QSpinBox>(*form, "NUpDown")->value(), 25);
    EXPECT_EQ(child<QSpinBox>(*form, "SRUpDown")->value(), 20);
    EXPECT_TRUE(child<QRadioButton>(*form, "Fahrenheit")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*form, "IPCheck")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*form, "PMonth")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*form, "RunCheck")->isChecked());
    EXPECT_EQ(child<QLabel>(*form, "ACLabel")->text(), QStringLiteral("Oakton, XX"));
    EXPECT_EQ(child<QComboBox>(*form, "NewsBox")->count(),
              qsizetype(NewsLocationsTable::storedRows().size()));
    EXPECT_EQ(child<QComboBox>(*form, "NewsBox")->currentText(), firstLanguage());
    EXPECT_EQ(child<QLabel>(*form, "AL")->text(), firstLanguage());
    // The first showing is on the System tab.
    EXPECT_EQ(child<QTabWidget>(*form, "PC")->currentWidget()->objectName(),
              QStringLiteral("SystemTab"));

    // Values outside the choices leave the buttons as they were.
    globals.IndexPrio = 7;
    // IndexPrio 7 and "PFortnight" match no button, so the buttons loaded from 3 and "PMonth" stay
    // checked.
    globals.PrevPeriod = QStringLiteral("PFortnight");
    form->hide();
    form->show();
    EXPECT_TRUE(child<QRadioButton>(*form, "IPCheck")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*form, "PMonth")->isChecked());
}

TEST_F(SettingsFormTest, SaveTakesTheControlsBackAndAnnouncesThem)
{
    // An unknown unit shows as Fahrenheit and is saved as "F".
    globals.WeatherUnits = QStringLiteral("X");
    auto form = makeForm();
    form->show();
    child<QSpinBox>(*form, "WUpDown")->setValue(45);
    child<QSpinBox>(*form, "ZUpDown")->setValue(-5);
    child<QSpinBox>(*form, "SRUpDown")->setValue(50);
    child<QRadioButton>(*form, "PYear")->setChecked(true);
    child<QCheckBox>(*form, "AppBarCheck")->setChecked(true);
    form->SaveExecute();

    EXPECT_FALSE(form->isVisible());
    // 45 * 60000 = 2700000.
    EXPECT_EQ(globals.WeatherInterval, 2700000);
    EXPECT_EQ(globals.NewsUpdateInterval, 1500000);
    EXPECT_EQ(globals.WeatherUnits, QStringLiteral("F"));
    EXPECT_EQ(globals.TimeZone, -5);
    EXPECT_EQ(globals.PagesPer, 50);
    // PagesPer was already 50 when settingsChanged was emitted.
    EXPECT_EQ(pagesPerAnnounced, 50);
    EXPECT_EQ(globals.PrevPeriod, QStringLiteral("PYear"));
    EXPECT_TRUE(globals.IsAppBar);

    // Everything the dialog edits, whether it changed or not: a save fetches anew.
    EXPECT_EQ(announced, std::vector<unsigned>{SettingsChange::everything().subjects});

    const SettingsValues stored = SettingsStore::load(settingsPath);
    EXPECT_EQ(stored.WeatherInterval, 2700000);
    EXPECT_EQ(stored.WeatherUnits, QStringLiteral("F"));
    EXPECT_EQ(stored.PrevPeriod, QStringLiteral("PYear"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SettingsFormTest, UnknownLanguageSavesEmptyAndKeepsTheFeed)
{
    globals.DefLanguage = QStringLiteral("Klingon");
    globals.NewsLocation = QStringLiteral("http://feeds.example/previous.rss");
    auto form = makeForm();
    form->show();
    // A language missing from the news table leaves the combo box with no selection, and saving
    // stores an empty language.
    EXPECT_EQ(child<QComboBox>(*form, "NewsBox")->currentIndex(), -1);
    form->SaveExecute();
    EXPECT_EQ(globals.DefLanguage, QString());
    EXPECT_EQ(globals.NewsLocation, QStringLiteral("http://feeds.example/previous.rss"));

    // Choosing a listed language takes its feed.
    form->show();
    child<QComboBox>(*form, "NewsBox")->setCurrentText(firstLanguage());
    form->SaveExecute();
    EXPECT_EQ(globals.DefLanguage, firstLanguage());
    // A listed language replaces the feed with the table's location for that language.
    EXPECT_EQ(globals.NewsLocation, *NewsLocationsTable::locationOf(firstLanguage()));
}

TEST_F(SettingsFormTest, CloseChangesNothing)
{
    const SettingsValues before = globals.settings();
    auto form = makeForm();
    form->show();
    child<QSpinBox>(*form, "WUpDown")->setValue(300);
    child<QRadioButton>(*form, "Fahrenheit")->setChecked(true);
    child<QCheckBox>(*form, "RunCheck")->setChecked(true);
    // Closing discards the edits: the globals stay as they were, no settings file or autostart
    // entry is written and nothing is announced.
    form->CloseFormExecute();

    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(globals.settings(), before);
    EXPECT_FALSE(QFileInfo::exists(settingsPath));
    EXPECT_FALSE(QFileInfo::exists(Autostart::entryPath()));
    EXPECT_TRUE(announced.empty());
}

TEST_F(SettingsFormTest, SaveAppliesAutostartAndTheIndexingProfile)
{
    // The path lies under the temporary config home, so the profile written here never reaches the
    // real user's file.
    const QString parameters = IndexerPaths::parameterFilePath();
    ASSERT_TRUE(parameters.startsWith(configHome.path()));
    auto form = makeForm();

    // Without the indexer's file nothing is created.
    form->show();
    child<QRadioButton>(*form, "IPCheck")->setChecked(true);
    form->SaveExecute();
    // The indexing profile is written only into a parameter file that already exists.
    EXPECT_FALSE(QFileInfo::exists(parameters));

    ASSERT_TRUE(IndexParameters::ensureExists(parameters));
    form->show();
    child<QCheckBox>(*form, "RunCheck")->setChecked(true);
    child<QRadioButton>(*form, "IPCheck")->setChecked(true);
    form->SaveExecute();
    // IPCheck stores priority 3 and HPCheck stores 1; each writes its own set of parameter values.
    EXPECT_EQ(globals.IndexPrio, 3);
    EXPECT_TRUE(QFileInfo::exists(Autostart::entryPath()));
    IndexParameters written = IndexParameters::load(parameters);
    EXPECT_EQ(written.value("UsnReadMinSize"), 8192u);
    EXPECT_EQ(written.value("ServiceUsage"), 4u);
    EXPECT_EQ(written.value("MinSizeMergeWordlists"), 206u);

    form->show();
    child<QCheckBox>(*form, "RunCheck")->setChecked(false);
    child<QRadioButton>(*form, "HPCheck")->setChecked(true);
    form->SaveExecute();
    EXPECT_EQ(globals.IndexPrio, 1);
    // Unchecking RunCheck removes the autostart entry made by the save before.
    EXPECT_FALSE(QFileInfo::exists(Autostart::entryPath()));
    written = IndexParameters::load(parameters);
    EXPECT_EQ(written.value("MaxWordlistIo"), 4294967295u);
    EXPECT_EQ(written.value("ServiceUsage"), 1u);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SettingsFormTest, UnwritableIndexingProfileIsLoggedOnceAndSaveGoesOn)
{
    // Left behind read-only, for example by a run as root.
    const QString parameters = IndexerPaths::parameterFilePath();
    ASSERT_TRUE(IndexParameters::ensureExists(parameters));
    // Owner, group and others may read but nobody may write.
    QFile::setPermissions(parameters, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = [&] {
        QFile file(parameters);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    auto form = makeForm();
    form->show();
    child<QRadioButton>(*form, "IPCheck")->setChecked(true);
    child<QSpinBox>(*form, "SRUpDown")->setValue(40);
    testing::internal::CaptureStderr();
    // stderr is captured around the save so the log line can be counted.
    form->SaveExecute();
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());

    // The message is logged exactly once and names the profile number and the path; no error is
    // shown to the user.
    EXPECT_EQ(log.count(QStringLiteral("indexing profile 3 not written to ") + parameters +
                        QStringLiteral(" (the file is read-only)")),
              1)
        << log.toStdString();
    EXPECT_TRUE(errors.isEmpty());
    // The settings file is still saved with the new values even though the profile could not be
    // written.
    EXPECT_TRUE(folder.read(QStringLiteral("lanternfly-desktop.INI")).contains("PagesPer=40\n"));
    EXPECT_TRUE(folder.read(QStringLiteral("lanternfly-desktop.INI")).contains("IndexPrio=3\n"));
    QFile file(parameters);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(SettingsFormTest, WriteFailureIsReportedAfterEverythingApplied)
{
    // The parent folders do not exist, so saving the settings file fails.
    settingsPath = folder.filePath(QStringLiteral("missing/folder/lanternfly-desktop.INI"));
    auto form = makeForm();
    form->show();
    child<QSpinBox>(*form, "WUpDown")->setValue(60);
    testing::internal::CaptureStderr();
    form->SaveExecute();
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    // The user and the log are told why.
    const QString expected = QStringLiteral("Unable to write to ") + settingsPath +
                             QStringLiteral(": No such file or directory");
    // The hook gets one error naming the path and the system's reason, and the same text goes to
    // the log after "settings not saved: ".
    EXPECT_EQ(errors, QStringList{expected});
    EXPECT_TRUE(log.contains(QStringLiteral("settings not saved: ") + expected))
        << log.toStdString();
    // The globals are updated and the change is announced even though the file was not written: 60
    // * 60000 = 3600000.
    EXPECT_EQ(globals.WeatherInterval, 3600000);
    EXPECT_EQ(announced.size(), 1u);
}

TEST_F(SettingsFormTest, UseThisCityTakesTheSelectedEntry)
{
    auto form = makeForm();
    form->show();
    auto* list = child<QListWidget>(*form, "List");

    // Nothing selected: nothing happens.
    list->addItems(
        {QStringLiteral("(ABCD0001) Oakton, XX"), QStringLiteral("(AB12) Short Id, YY")});
    form->weatherTab().UseThisClick();
    EXPECT_TRUE(messages.isEmpty());

    struct Case
    {
        int row;
        const char* id;
        const char* name;
    };
    // The id is the text in the parentheses and the name is what follows; the two rows show that
    // ids of different lengths are split the same way.
    for (const Case& c : {Case{0, "ABCD0001", "Oakton, XX"}, Case{1, "AB12", "Short Id, YY"}}) {
        messages.clear();
        list->setCurrentRow(c.row);
        form->weatherTab().UseThisClick();
        EXPECT_EQ(globals.CityID, QString::fromUtf8(c.id));
        EXPECT_EQ(globals.CityName, QString::fromUtf8(c.name));
        EXPECT_EQ(child<QLabel>(*form, "ACLabel")->text(), QString::fromUtf8(c.name));
        // The message repeats the row's whole text between "City " and " Selected".
        EXPECT_EQ(messages, QStringList{QStringLiteral("City ") + list->item(c.row)->text() +
                                        QStringLiteral(" Selected")});
    }
}

TEST_F(SettingsFormTest, ConfigureOpensOnTheFeedsTabAndTheTabIsKept)
{
    auto form = makeForm();
    auto* pc = child<QTabWidget>(*form, "PC");
    QString shownOn;
    // shownOn is read right after each call returns, so the zero timer has to fire while that call
    // is still running and the form is showing; it records the current tab and closes the form.
    const auto closeWhenShown = [&] {
        QTimer::singleShot(0, form.get(), [&] {
            shownOn = pc->currentWidget()->objectName();
            form->CloseFormExecute();
        });
    };
    closeWhenShown();
    form->NConfigureClick();
    EXPECT_EQ(shownOn, QStringLiteral("NewsTab"));
    closeWhenShown();
    form->WConfigureClick();
    EXPECT_EQ(shownOn, QStringLiteral("WeatherTab"));
    // GoSettings keeps the tab left open last instead of choosing one.
    pc->setCurrentWidget(child<QWidget>(*form, "SearchTab"));
    closeWhenShown();
    form->GoSettings();
    EXPECT_EQ(shownOn, QStringLiteral("SearchTab"));
}

TEST_F(SettingsFormTest, LongNamesLeaveEveryControlInsideTheDialog)
{
    // Both names come from outside: the weather service and the settings file.
    globals.CityName = QStringLiteral("Very Long Place Name, ").repeated(8);
    globals.DefLanguage = QStringLiteral("Unknown Language ").repeated(8);
    auto form = makeForm();
    form->show();
    auto* pc = child<QTabWidget>(*form, "PC");
    const struct
    {
        const char* tab;
        std::vector<const char*> controls;
    } pages[] = {{"WeatherTab",
                  {"Celsius", "Fahrenheit", "WUpDown", "ACLabel", "NeedCity", "SearchCity", "List",
                   "UseThis"}},
                 {"NewsTab", {"AL", "NewsBox", "NUpDown", "ZUpDown"}}};
    for (const auto& [tab, controls] : pages) {
        auto* page = child<QWidget>(*form, tab);
        pc->setCurrentWidget(page);
        // Lets the layout settle on the newly shown page before geometry is measured.
        QCoreApplication::processEvents();
        for (const char* name : controls) {
            auto* control = child<QWidget>(*form, name);
            // The control's rectangle is mapped into page coordinates, so it can be compared with
            // the page's own rectangle.
            const QRect rect(control->mapTo(page, QPoint(0, 0)), control->size());
            EXPECT_TRUE(page->rect().contains(rect)) << tab << " " << name;
            // Labels may be narrower than their size hint, because a long name may be cut there;
            // every other control must get at least its hinted width.
            if (!qobject_cast<QLabel*>(control)) {
                EXPECT_GE(control->width(), control->sizeHint().width()) << name;
            }
        }
    }
    // The whole name stays available where it is cut.
    EXPECT_EQ(child<QLabel>(*form, "ACLabel")->toolTip(),
              Qt::convertFromPlainText(globals.CityName));
}
