#include "app/SettingsForm.h"

#include "app/AppLog.h"
#include "app/Autostart.h"
#include "app/IndexProfile.h"
#include "core/LFGlobals.h"
#include "core/NewsLocationsTable.h"
#include "core/SettingsChange.h"
#include "core/SettingsStore.h"
#include "core/SidebarServices.h"
#include "feeds/CityLookup.h"
#include "feeds/FeedFetcher.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

Q_LOGGING_CATEGORY(lcSettings, "lf.settings", QtInfoMsg)

namespace {

constexpr int kMinute = 60000;

// The hourglass for as long as the guard lives, restored on every path.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
        m_active = false;
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_active = true;
};

template <typename Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A number changed with its arrows only: the box cannot be typed into.
QSpinBox* upDown(const char* name, int minimum, int maximum)
{
    auto* box = named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->setReadOnly(true);
    return box;
}

// A name from outside the program: cut at the edge of the dialog instead of
// pushing the controls beside it out of sight, and shown whole as a tip.
QLabel* nameLabel(const char* name)
{
    auto* label = named(new QLabel, name);
    label->setTextFormat(Qt::PlainText);
    // Takes the room left in its row, never more; its row gives it the stretch.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Names come from the weather service: shown as typed, never as markup.
void showName(QLabel* label, const QString& text)
{
    label->setText(text);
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

QWidget* tab(const char* name, const QList<QWidget*>& groups)
{
    auto* page = named(new QWidget, name);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(2);
    for (QWidget* widget : groups)
        column->addWidget(widget);
    column->addStretch();
    return page;
}

} // namespace

SettingsForm::SettingsForm(LFGlobals& globals, SettingsFormHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_globals(globals), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(true);
    setFixedSize(516, 362);
    move(183, 154);
    if (!m_hooks.showError)
        m_hooks.showError = [this](const QString& text) {
            QMessageBox::critical(parentWidget(), QStringLiteral("Lanternfly Desktop"), text);
        };
    if (!m_hooks.showInformation)
        m_hooks.showInformation = [this](const QString& text) {
            // The text holds a place name from the weather service: plain text, never markup.
            QMessageBox box(QMessageBox::Information, QStringLiteral("Lanternfly Desktop"), text,
                            QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        };

    m_pc = named(new QTabWidget(this), "PC");
    m_pc->setGeometry(8, 8, 500, 313);
    m_weatherTab = buildWeatherTab();
    m_pc->addTab(m_weatherTab, QStringLiteral("Weather"));
    m_newsTab = buildNewsTab();
    m_pc->addTab(m_newsTab, QStringLiteral("News"));
    m_pc->addTab(buildSearchTab(), QStringLiteral("Search"));
    m_pc->addTab(buildShedulerTab(), QStringLiteral("Organaizer"));
    QWidget* systemTab = buildSystemTab();
    m_pc->addTab(systemTab, QStringLiteral("System"));
    m_pc->setCurrentWidget(systemTab);
    connect(m_pc, &QTabWidget::currentChanged, this, [this] {
        // The new page is laid out when it is shown, after this signal.
        QTimer::singleShot(0, this, &SettingsForm::logLayout);
    });

    auto* saveAction = named(new QAction(QStringLiteral("Save"), this), "Save");
    connect(saveAction, &QAction::triggered, this, &SettingsForm::SaveExecute);
    auto* closeAction = named(new QAction(QStringLiteral("CloseForm"), this), "CloseForm");
    connect(closeAction, &QAction::triggered, this, &SettingsForm::CloseFormExecute);

    m_closeButton = named(new QPushButton(QStringLiteral("Close"), this), "CloseButton");
    m_closeButton->setGeometry(8, 329, 75, 25);
    connect(m_closeButton, &QPushButton::clicked, closeAction, &QAction::trigger);
    m_saveButton = named(new QPushButton(QStringLiteral("Save"), this), "SaveButton");
    m_saveButton->setGeometry(433, 329, 75, 25);
    connect(m_saveButton, &QPushButton::clicked, saveAction, &QAction::trigger);

    // Enter clicks no button: in the city list or an up-down box it would
    // otherwise start a search or save the dialog behind the user's back.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

SettingsForm::~SettingsForm()
{
    if (!m_citySearch)
        return;
    m_cancelCitySearch = true;
    m_citySearch->wait();
    delete m_citySearch.data();
    if (m_searchingCity)
        QApplication::restoreOverrideCursor();
}

QWidget* SettingsForm::buildWeatherTab()
{
    m_celsius = named(new QRadioButton(QStringLiteral("Celsius")), "Celsius");
    m_fahrenheit = named(new QRadioButton(QStringLiteral("Fahrenheit")), "Fahrenheit");
    auto* units = new QHBoxLayout;
    units->addWidget(m_celsius);
    units->addWidget(m_fahrenheit);
    units->addStretch();

    m_wUpDown = upDown("WUpDown", 20, 360);

    m_provider = named(new QComboBox, "Provider");
    for (const WeatherProvider provider :
         {WeatherProvider::OpenMeteo, WeatherProvider::MetNorway, WeatherProvider::Classic})
        m_provider->addItem(WeatherProviders::displayName(provider),
                            WeatherProviders::settingOf(provider));
    m_provider->setToolTip(QStringLiteral("Where the weather comes from; the city search asks "
                                          "the same service"));

    m_acLabel = nameLabel("ACLabel");
    m_acLabel->setText(QStringLiteral("AC"));
    QFont bold = m_acLabel->font();
    bold.setBold(true);
    m_acLabel->setFont(bold);
    m_needCity = named(new QLineEdit, "NeedCity");
    m_searchCity = named(new QPushButton(QStringLiteral("Search")), "SearchCity");
    m_list = named(new QListWidget, "List");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumHeight(64);
    m_useThis = named(new QPushButton(QStringLiteral("Use This City")), "UseThis");
    connect(m_useThis, &QPushButton::clicked, this, &SettingsForm::UseThisClick);
    connect(m_searchCity, &QPushButton::clicked, this, &SettingsForm::SearchCityClick);
    connect(m_needCity, &QLineEdit::returnPressed, this, &SettingsForm::SearchCityClick);

    auto* city = new QGridLayout;
    auto* provider = new QHBoxLayout;
    provider->addWidget(new QLabel(QStringLiteral("Provider")));
    provider->addWidget(m_provider);
    provider->addStretch();
    city->addLayout(provider, 0, 0, 1, 2);
    auto* active = new QHBoxLayout;
    active->addWidget(new QLabel(QStringLiteral("Active City =")));
    active->addWidget(m_acLabel, 1);
    city->addLayout(active, 1, 0, 1, 2);
    city->addWidget(new QLabel(QStringLiteral("Find City (Like \"London, UK\" or \"London\")")), 2,
                    0, 1, 2);
    city->addWidget(m_needCity, 3, 0);
    city->addWidget(m_searchCity, 3, 1);
    city->addWidget(m_list, 4, 0);
    city->addWidget(m_useThis, 4, 1, Qt::AlignTop);

    // Units and interval side by side, so that the city list keeps its rows
    // whatever the size of the desktop's font.
    auto* settings = new QWidget;
    auto* row = new QHBoxLayout(settings);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(group(QStringLiteral(" Weather Units "), units));
    row->addWidget(
        group(QStringLiteral(" Weather Update Interval"),
              numberRow(QStringLiteral("Time to update"), m_wUpDown, QStringLiteral("Minutes"))));
    return tab("WeatherTab", {settings, group(QStringLiteral(" Active City "), city)});
}

QWidget* SettingsForm::buildNewsTab()
{
    m_al = nameLabel("AL");
    m_newsBox = named(new QComboBox, "NewsBox");
    m_newsBox->setEditable(false);
    m_newsBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* language = new QHBoxLayout;
    language->addWidget(new QLabel(QStringLiteral("Active Language =")));
    language->addWidget(m_al, 1);
    language->addWidget(m_newsBox);

    m_nUpDown = upDown("NUpDown", 20, 360);
    m_zUpDown = upDown("ZUpDown", -12, 12);
    return tab(
        "NewsTab",
        {group(QStringLiteral("News Language "), language),
         group(QStringLiteral(" News Update Interval"),
               numberRow(QStringLiteral("Update interval"), m_nUpDown, QStringLiteral("Minutes"))),
         group(QStringLiteral(" Time Zone "), numberRow(QStringLiteral("Specify your timezone"),
                                                        m_zUpDown, QStringLiteral("Hours")))});
}

QWidget* SettingsForm::buildSearchTab()
{
    m_srUpDown = upDown("SRUpDown", 15, 360);
    return tab("SearchTab", {group(QStringLiteral(" Search Results "),
                                   numberRow(QStringLiteral("Show"), m_srUpDown,
                                             QStringLiteral("Results Per Page")))});
}

QWidget* SettingsForm::buildShedulerTab()
{
    m_reminderCheck =
        named(new QCheckBox(QStringLiteral("Enable Windows reminder")), "ReminderCheck");
    auto* reminder = new QVBoxLayout;
    reminder->addWidget(m_reminderCheck);

    auto* periods = new QVBoxLayout;
    const std::pair<const char*, const char*> buttons[] = {{"PDay", "The next Day"},
                                                           {"PWeek", "The next Week"},
                                                           {"PMonth", "The next Month"},
                                                           {"PYear", "The next Year"},
                                                           {"PCent", "The next Century"}};
    for (const auto& [name, caption] : buttons) {
        m_periods.append(named(new QRadioButton(QString::fromLatin1(caption)), name));
        periods->addWidget(m_periods.last());
    }
    return tab("ShedulerTab", {group(QStringLiteral("Reminder"), reminder),
                               group(QStringLiteral("Organaizer Preview - Date Period"), periods)});
}

QWidget* SettingsForm::buildSystemTab()
{
    m_runCheck =
        named(new QCheckBox(QStringLiteral("Start Lanternfly Desktop with Windows")), "RunCheck");
    auto* launch = new QVBoxLayout;
    launch->addWidget(m_runCheck);

    m_hpCheck = named(new QRadioButton(QStringLiteral("Normal Priority")), "HPCheck");
    m_bpCheck = named(new QRadioButton(QStringLiteral("Balanced Priority")), "BPCheck");
    m_ipCheck = named(new QRadioButton(QStringLiteral("Idle Priority")), "IPCheck");
    auto* indexation = new QVBoxLayout;
    indexation->addWidget(new QLabel(QStringLiteral("Indexation service priority:")));
    indexation->addWidget(m_hpCheck);
    indexation->addWidget(m_bpCheck);
    indexation->addWidget(m_ipCheck);

    m_appBarCheck = named(new QCheckBox(QStringLiteral("Run like Windows toolbar")), "AppBarCheck");
    auto* toolbar = new QVBoxLayout;
    toolbar->addWidget(m_appBarCheck);
    return tab("SystemTab", {group(QStringLiteral("Launch"), launch),
                             group(QStringLiteral("Indexation"), indexation),
                             group(QStringLiteral("Like Windows toolbar"), toolbar)});
}

void SettingsForm::GoSettings()
{
    exec();
}

void SettingsForm::showOnTab(QWidget* page)
{
    m_pc->setCurrentWidget(page);
    GoSettings();
}

void SettingsForm::WConfigureClick()
{
    showOnTab(m_weatherTab);
}

void SettingsForm::NConfigureClick()
{
    showOnTab(m_newsTab);
}

void SettingsForm::showEvent(QShowEvent* event)
{
    // A window restored by the window manager keeps what the user was editing.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, &SettingsForm::logLayout);
}

void SettingsForm::logLayout() const
{
    // Where the named controls of the page on show are, in the dialog's own
    // coordinates: lets a script drive the dialog with real pointer input.
    if (!lcSettings().isDebugEnabled() || !isVisible())
        return;
    const auto line = [](const QString& what, const QRect& rect) {
        qCDebug(lcSettings).noquote() << QStringLiteral("layout %1 %2 %3 %4 %5")
                                             .arg(what)
                                             .arg(rect.x())
                                             .arg(rect.y())
                                             .arg(rect.width())
                                             .arg(rect.height());
    };
    const QTabBar* tabs = m_pc->tabBar();
    for (int index = 0; index < tabs->count(); ++index)
        line(QStringLiteral("tab:") + m_pc->widget(index)->objectName(),
             QRect(tabs->mapTo(this, tabs->tabRect(index).topLeft()), tabs->tabRect(index).size()));
    QList<QWidget*> controls = m_pc->currentWidget()->findChildren<QWidget*>();
    controls << m_closeButton << m_saveButton;
    for (const QWidget* control : std::as_const(controls)) {
        if (control && !control->objectName().isEmpty() && control->isVisible() &&
            !control->objectName().startsWith(QLatin1String("qt_")))
            line(m_pc->currentWidget()->objectName() + QLatin1Char(':') + control->objectName(),
                 QRect(control->mapTo(this, QPoint(0, 0)), control->size()));
    }
}

void SettingsForm::FormShow()
{
    m_srUpDown->setValue(m_globals.PagesPer);
    m_zUpDown->setValue(m_globals.TimeZone);
    if (m_globals.WeatherUnits == QLatin1String("C"))
        m_celsius->setChecked(true);
    else
        m_fahrenheit->setChecked(true);
    showName(m_acLabel, m_globals.CityName);
    m_wUpDown->setValue(m_globals.WeatherInterval / kMinute);
    const WeatherProvider provider =
        WeatherProviders::fromSetting(m_globals.Provider).value_or(WeatherProvider::OpenMeteo);
    m_provider->setCurrentIndex(m_provider->findData(WeatherProviders::settingOf(provider)));

    m_newsBox->clear();
    m_newsBox->addItems(NewsLocationsTable::languagesSorted());
    m_newsBox->setCurrentIndex(m_newsBox->findText(m_globals.DefLanguage, Qt::MatchExactly));
    showName(m_al, m_globals.DefLanguage);
    m_nUpDown->setValue(m_globals.NewsUpdateInterval / kMinute);

    for (QRadioButton* period : std::as_const(m_periods)) {
        if (period->objectName() == m_globals.PrevPeriod)
            period->setChecked(true);
    }
    m_reminderCheck->setChecked(m_globals.ReminderEnable);
    m_runCheck->setChecked(m_globals.RunWhithWindows);
    switch (m_globals.IndexPrio) {
    case 1:
        m_hpCheck->setChecked(true);
        break;
    case 2:
        m_bpCheck->setChecked(true);
        break;
    case 3:
        m_ipCheck->setChecked(true);
        break;
    default:
        break;
    }
    m_appBarCheck->setChecked(m_globals.IsAppBar);
}

void SettingsForm::SaveExecute()
{
    WaitCursor waitCursor;
    m_globals.PagesPer = m_srUpDown->value();
    m_globals.WeatherUnits = m_celsius->isChecked() ? QStringLiteral("C") : QStringLiteral("F");
    m_globals.WeatherInterval = m_wUpDown->value() * kMinute;
    m_globals.Provider = WeatherProviders::settingOf(chosenProvider());
    m_globals.NewsUpdateInterval = m_nUpDown->value() * kMinute;
    m_globals.TimeZone = m_zUpDown->value();
    m_globals.DefLanguage = m_newsBox->currentText();
    if (const auto location = NewsLocationsTable::locationOf(m_globals.DefLanguage))
        m_globals.NewsLocation = *location;
    waitCursor.restore();
    accept();

    for (QRadioButton* period : std::as_const(m_periods)) {
        if (period->isChecked())
            m_globals.PrevPeriod = period->objectName();
    }
    m_globals.ReminderEnable = m_reminderCheck->isChecked();
    m_globals.RunWhithWindows = m_runCheck->isChecked();
    Autostart::apply(m_globals.RunWhithWindows, m_hooks.executablePath);
    if (m_hpCheck->isChecked())
        m_globals.IndexPrio = 1;
    else if (m_bpCheck->isChecked())
        m_globals.IndexPrio = 2;
    else if (m_ipCheck->isChecked())
        m_globals.IndexPrio = 3;
    applyIndexProfile(m_globals.IndexPrio);
    m_globals.IsAppBar = m_appBarCheck->isChecked();
    // Weather and news are fetched again, the upcoming events rebuilt and the
    // sidebar docked or floated after the new values, whatever changed.
    emit settingsChanged(SettingsChange::everything());
    if (!m_hooks.saveSettings)
        return;
    try {
        m_hooks.saveSettings();
    } catch (const SettingsWriteError& error) {
        qCWarning(lcSettings).noquote() << "settings not saved:" << error.explanation();
        m_hooks.showError(error.explanation());
    }
}

void SettingsForm::CloseFormExecute()
{
    reject();
}

WeatherProvider SettingsForm::chosenProvider() const
{
    return WeatherProviders::fromSetting(m_provider->currentData().toString())
        .value_or(WeatherProvider::OpenMeteo);
}

void SettingsForm::UseThisClick()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    for (const QListWidgetItem* item : selected) {
        const QString entry = item->text();
        CityLookup::Location location;
        // A place of the public providers carries its coordinates; it is
        // weather of the service that found it, which therefore takes effect with it.
        const QString coordinates = item->data(Qt::UserRole).toString();
        if (!coordinates.isEmpty()) {
            location = {coordinates, entry};
            m_globals.Provider = WeatherProviders::settingOf(m_listProvider);
        } else if (!CityLookup::parseEntry(entry, &location)) {
            continue;
        }
        m_globals.CityID = location.id;
        m_globals.CityName = location.name;
        m_hooks.showInformation(QStringLiteral("City ") + entry + QStringLiteral(" Selected"));
        showName(m_acLabel, m_globals.CityName);
    }
}

void SettingsForm::SearchCityClick()
{
    // One search at a time; a finished worker may still await its deletion,
    // so the flag, not the worker, tells whether one runs.
    if (m_searchingCity || !m_hooks.makeFetcher)
        return;
    m_searchingCity = true;
    // The worker holds only its own copies: the dialog may go while it runs.
    const std::shared_ptr<FeedFetcher> fetcher = m_hooks.makeFetcher(&m_cancelCitySearch);
    m_searchProvider = chosenProvider();
    const bool publicProvider = WeatherProviders::isPublic(m_searchProvider);
    const QString typed = m_needCity->text();
    const QString address = publicProvider
                                ? CityLookup::placesAddress(m_hooks.openMeteoGeocodingUrl, typed)
                                : CityLookup::requestAddress(m_hooks.weatherHost, typed);
    qCInfo(lcSettings).noquote() << "city search: asking" << address;
    // The result passes under a lock of its own: the queued finished signal
    // orders the two threads, but only inside the toolkit.
    struct HandOver
    {
        std::mutex mutex;
        CityLookup::Result result;
    };
    auto handOver = std::make_shared<HandOver>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_searchCity->setEnabled(false);
    m_citySearch = QThread::create([fetcher, address, typed, publicProvider, handOver] {
        CityLookup::Result result = publicProvider
                                        ? CityLookup::searchPlaces(*fetcher, address, typed)
                                        : CityLookup::search(*fetcher, address);
        const std::lock_guard lock(handOver->mutex);
        handOver->result = std::move(result);
    });
    connect(m_citySearch, &QThread::finished, this, [this, handOver] {
        CityLookup::Result result;
        {
            const std::lock_guard lock(handOver->mutex);
            result = std::move(handOver->result);
        }
        finishCitySearch(result);
    });
    connect(m_citySearch, &QThread::finished, m_citySearch, &QObject::deleteLater);
    m_citySearch->start(QThread::LowPriority);
}

void SettingsForm::finishCitySearch(const CityLookup::Result& result)
{
    m_searchingCity = false;
    QApplication::restoreOverrideCursor();
    m_searchCity->setEnabled(true);
    switch (result.outcome) {
    case CityLookup::Result::Outcome::Offline:
        if (m_hooks.services)
            m_hooks.services->ShowBaloon(
                QStringLiteral("Error of recieving weather"),
                QStringLiteral("Bad connection to Internet\r\nPlease, check up connection to the "
                               "Internet"),
                SidebarServices::Error, 15);
        break;
    case CityLookup::Result::Outcome::BadAnswer:
        m_hooks.showError(result.error);
        break;
    case CityLookup::Result::Outcome::Found:
        m_list->clear();
        m_listProvider = m_searchProvider;
        for (const CityLookup::Location& location : result.locations) {
            if (!WeatherProviders::isPublic(m_listProvider)) {
                m_list->addItem(CityLookup::entryText(location));
                continue;
            }
            auto* item = new QListWidgetItem(location.name, m_list);
            item->setData(Qt::UserRole, location.id);
        }
        qCDebug(lcSettings) << "city search listed" << m_list->count() << "places";
        break;
    }
    emit citySearchFinished();
}
