#include "shell/MainForm.h"

#include "core/LFGlobals.h"
#include "core/SidebarServices.h"
#include "look/Artwork.h"
#include "shell/ClickableImage.h"
#include "shell/DockController.h"
#include "shell/ShellLog.h"
#include "shell/SidebarPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

constexpr int kTitleHeight = 34;
// The first-run rule hides one panel on screens at most this high.
constexpr int kSmallScreenHeight = 800;

} // namespace

MainForm::MainForm(LFGlobals& globals, ScreenEdgeDock& dock, SidebarServices& services,
                   std::function<bool()> trayAvailable, QWidget* parent)
    : QWidget(parent), m_globals(globals), m_services(services),
      m_trayAvailable(std::move(trayAvailable))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Lanternfly Desktop"));
    // A tool window has no taskbar button; the tray icon is the way in.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedWidth(kWidth);
    // Created transparent; the show handler makes it opaque once it is in place.
    setWindowOpacity(0.0);

    buildActions();
    // The window follows the screen. The column of panels is at least as tall as
    // the panels need, so on a short screen the lowest ones are cut off instead
    // of being squeezed or the window growing past the screen's edge.
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("PanelColumn"));
    m_column->installEventFilter(this);
    m_stack = new QVBoxLayout(m_column);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    buildTitleStrip();
    auto* back = new QLabel(this);
    back->setObjectName(QStringLiteral("BackImage"));
    back->setScaledContents(true);
    back->setPixmap(Artwork::sidebarBackground(kWidth, 64));
    // Fills whatever is left, down to nothing: it never makes the window taller.
    back->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    m_stack->addWidget(back, 1);

    // The native window exists from here on; the dock's properties are set
    // before every show (setVisible).
    winId();
    m_dock = new DockController(*this, dock, m_globals);
}

MainForm::~MainForm() = default;

void MainForm::buildActions()
{
    const auto addAction = [this](const char* name, void (MainForm::*slot)()) {
        auto* action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
    };
    addAction("CloseApp", &MainForm::CloseApp);
    addAction("ShowApp", &MainForm::ShowApp);
    addAction("HideApp", &MainForm::HideApp);
    addAction("DrawItems", &MainForm::DrawItems);
}

void MainForm::buildTitleStrip()
{
    auto* strip = addPanel(QStringLiteral("TopImage"), kTitleHeight);
    strip->setBackgroundRole(QPalette::NoRole);
    auto* title = new QLabel(QStringLiteral("Lanternfly Desktop"), strip);
    title->setObjectName(QStringLiteral("TitleLabel"));
    title->setGeometry(10, 8, 140, 18);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    strip->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(strip, &QWidget::customContextMenuRequested, this,
            [this, strip](const QPoint& at) { emit menuRequested(strip->mapToGlobal(at)); });
    const auto atPointer = [this] {
        emit menuRequested(QCursor::pos());
    };

    auto* add = new ClickableImage(QStringLiteral("AddImage"),
                                   Artwork::titleButton(Artwork::TitleButton::Add), strip);
    add->move(159, 5);
    connect(add, &ClickableImage::clicked, this, atPointer);
    connect(add, &ClickableImage::rightClicked, this, atPointer);
    auto* minimize =
        new ClickableImage(QStringLiteral("MinimizeImage"),
                           Artwork::titleButton(Artwork::TitleButton::Minimize), strip);
    minimize->move(176, 5);
    connect(minimize, &ClickableImage::clicked, this, &MainForm::HideApp);
    auto* close = new ClickableImage(QStringLiteral("CloseImage"),
                                     Artwork::titleButton(Artwork::TitleButton::Close), strip);
    close->move(192, 5);
    connect(close, &ClickableImage::clicked, this, &MainForm::HideApp);
}

SidebarPanel* MainForm::addPanel(const QString& name, int height)
{
    auto* panel = new SidebarPanel(name, Artwork::panelBackground(name, kWidth, height), this);
    // Above the background picture that fills the rest.
    m_stack->insertWidget(std::max(0, m_stack->count() - 1), panel);
    return panel;
}

void MainForm::addSwitch(SidebarPanel* panel, QAction* checkItem)
{
    m_switches.push_back({panel, checkItem});
    // QAction toggles the check mark before triggered(), so the panels follow the new state.
    connect(checkItem, &QAction::triggered, this, &MainForm::DrawItems);
}

void MainForm::addCloseControl(SidebarPanel* panel, const QString& name, QPoint at)
{
    auto* control = new ClickableImage(name, Artwork::closeControl(), panel);
    control->move(at);
    connect(control, &ClickableImage::clicked, this, [this, panel] { hidePanel(panel); });
}

QMenu* MainForm::addOptionMenu(SidebarPanel* panel, const QString& menuName,
                               const QString& closeName)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(menuName);
    QAction* close =
        menu->addAction(QStringLiteral("Close"), this, [this, panel] { hidePanel(panel); });
    close->setObjectName(closeName);
    close->setIcon(Artwork::menuIcon(Artwork::MenuIcon::Exit));
    panel->setContextMenu(menu);
    return menu;
}

void MainForm::hidePanel(SidebarPanel* panel)
{
    panel->hide();
    for (const Switch& item : m_switches) {
        if (item.panel == panel)
            item.checkItem->setChecked(false);
    }
}

void MainForm::layOutColumn()
{
    const int needed = m_stack->minimumSize().height();
    m_column->setGeometry(0, 0, width(), std::max(height(), needed));
}

void MainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutColumn();
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    // A panel shown or hidden changes the room the column needs.
    if (watched == m_column && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &MainForm::layOutColumn, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void MainForm::DrawItems()
{
    for (const Switch& item : m_switches)
        item.panel->setVisible(item.checkItem->isChecked());
    QCoreApplication::processEvents();
    // Once per process: a marker that cannot be written must not bring the
    // rule (and its report) back at every toggle of a panel.
    if (m_firstRunRuleDone)
        return;
    m_firstRunRuleDone = true;
    try {
        applyFirstRunRule();
    } catch (const std::exception& error) {
        qCWarning(lcShell).noquote() << "first-run marker:" << error.what();
        m_services.ShowBaloon(QStringLiteral("Error!"), QString::fromUtf8(error.what()),
                              SidebarServices::Error, 15);
    }
}

void MainForm::applyFirstRunRule()
{
    const QString marker = m_globals.UserConfigFolder + QStringLiteral("Temp.ini");
    if (QFile::exists(marker))
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (m_smallScreenPanel && screen && screen->geometry().height() <= kSmallScreenHeight)
        hidePanel(m_smallScreenPanel);
    QFile file(marker);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2")
                                     .arg(marker, file.errorString())
                                     .toStdString());
}

void MainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every time the window becomes visible the docking decision runs again.
    m_dock->AppBarTimerTimer();
}

void MainForm::setVisible(bool visible)
{
    if (visible && !isVisible())
        m_dock->prepareShow();
    QWidget::setVisible(visible);
}

void MainForm::ShowApp()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (m_globals.IsAppBar)
        m_dock->GoAppBar();
    else
        m_dock->GoNoAppBar();
    QCoreApplication::processEvents();
    setWindowOpacity(1.0);
    QCoreApplication::processEvents();
    show();
    raise();
}

void MainForm::HideApp()
{
    QCoreApplication::processEvents();
    setWindowOpacity(0.0);
    hide();
    // A hidden sidebar never keeps its strip of the screen.
    m_dock->GoNoAppBar();
    QCoreApplication::processEvents();
    if (!m_toldHowToShowAgain && !m_trayAvailable()) {
        m_toldHowToShowAgain = true;
        m_services.ShowBaloon(
            QStringLiteral("Lanternfly Desktop"),
            QStringLiteral("The sidebar is hidden and this desktop has no tray icon to "
                           "bring it back: start Lanternfly Desktop again to show it."),
            SidebarServices::Information, 15);
    }
}

void MainForm::ToggleApp()
{
    if (isVisible())
        HideApp();
    else
        ShowApp();
}

void MainForm::CloseApp()
{
    m_closing = true;
    close();
    QCoreApplication::quit();
}

void MainForm::closeEvent(QCloseEvent* event)
{
    // Only "Exit" ends the program; a close request from the window manager hides it.
    if (m_closing) {
        event->accept();
        return;
    }
    event->ignore();
    HideApp();
}
