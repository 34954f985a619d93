#include "app/SettingsForm.h"

#include "app/AppLog.h"
#include "app/NewsSettingsTab.h"
#include "app/OrganizerSettingsTab.h"
#include "app/SearchSettingsTab.h"
#include "app/SystemSettingsTab.h"
#include "app/WeatherSettingsTab.h"
#include "core/SettingsChange.h"
#include "core/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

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

} // namespace

SettingsForm::SettingsForm(LFGlobals& globals, SettingsFormHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_globals(globals), m_hooks(std::move(hooks))
{
    using SettingsControls::named;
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
    m_weatherTab = new WeatherSettingsTab(m_globals, m_hooks);
    m_newsTab = new NewsSettingsTab(m_globals);
    auto* systemTab = new SystemSettingsTab(m_globals, m_hooks.executablePath);
    m_tabs = {m_weatherTab, m_newsTab, new SearchSettingsTab(m_globals, m_hooks),
              new OrganizerSettingsTab(m_globals), systemTab};
    const QString captions[] = {QStringLiteral("Weather"), QStringLiteral("News"),
                                QStringLiteral("Search"), QStringLiteral("Organaizer"),
                                QStringLiteral("System")};
    for (int index = 0; index < m_tabs.size(); ++index)
        m_pc->addTab(m_tabs[index], captions[index]);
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
    for (SettingsTab* tab : std::as_const(m_tabs))
        tab->load();
}

void SettingsForm::SaveExecute()
{
    WaitCursor waitCursor;
    for (SettingsTab* tab : std::as_const(m_tabs))
        tab->store();
    waitCursor.restore();
    accept();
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
