/*
 * Connects the search field to the quick results list. Each text change restarts a single-shot
 * pause timer, its timeout asks the worker for the current text, and the worker's callback shows
 * the hits under the panel. While the list is shown, an application-wide event filter closes it on
 * outside presses or deactivation, and handleKey lets the field steer the selection. close stops
 * the timer, cancels the worker, hides the list and removes the filter; choosing, Escape,
 * too-short text and outside presses all end in it.
 */
#include "search/QuickSearch.h"

#include "core/SidebarServices.h"
#include "search/QuickResultsList.h"
#include "search/QuickSearchWorker.h"
#include "search/SearchLog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

QuickSearch::QuickSearch(QLineEdit* edit, QWidget* panel, QWidget* window,
                         const QString& catalogPath, SidebarServices& services)
    : QObject(window), m_edit(edit), m_panel(panel), m_window(window), m_services(services),
      m_list(new QuickResultsList(window))
{
    setObjectName(QStringLiteral("QuickSearch"));
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPause);
    // The callback passes the text each answer was for, so showHits can drop answers that are out
    // of date.
    m_worker = std::make_unique<QuickSearchWorker>(
        catalogPath, this,
        [this](const QString& typed, const std::vector<QuickHit>& hits) { showHits(typed, hits); });
    connect(&m_pause, &QTimer::timeout, this, &QuickSearch::lookUp);
    connect(m_edit, &QLineEdit::textChanged, this, &QuickSearch::textChanged);
    connect(m_list, &QuickResultsList::fileChosen, this, &QuickSearch::open);
    connect(m_list, &QuickResultsList::allResultsChosen, this, [this] {
        close();
        emit allResultsRequested();
    });
}

QuickSearch::~QuickSearch()
{
    // The filter is still installed if the list was open. Removing one that is not installed does
    // nothing.
    qApp->removeEventFilter(this);
}

void QuickSearch::textChanged(const QString& text)
{
    // What was asked for an older text is of no use any more.
    m_worker->cancel();
    // Fewer than 2 letters starts no lookup and closes any list already shown.
    if (QuickMatch::letterCount(text) < 2) {
        close();
        return;
    }
    // Restarting the timer on each change means lookUp runs only once typing has paused for
    // kPause.
    m_pause.start();
}

void QuickSearch::lookUp()
{
    m_worker->request(m_edit->text());
}

void QuickSearch::showHits(const QString& typed, const std::vector<QuickHit>& hits)
{
    // Drops an answer for text that has since changed, or for a field that is no longer visible.
    if (typed != m_edit->text() || !m_edit->isVisible())
        return;
    // The list is a child of the window, so the panel's bottom-left corner is mapped into window
    // coordinates.
    m_list->showHits(hits, m_panel->mapTo(m_window, QPoint(0, m_panel->height())),
                     m_panel->width());
    // Installing the filter again on each answer does not add it twice; Qt treats it as installed
    // last.
    qApp->installEventFilter(this);
    QStringList names;
    for (const QuickHit& hit : hits)
        names << hit.name;
    qCDebug(lcSearch).noquote() << QStringLiteral("quick list shows %1: %2")
                                       .arg(hits.size())
                                       .arg(names.join(QStringLiteral(" | ")));
}

void QuickSearch::close()
{
    m_pause.stop();
    m_worker->cancel();
    if (m_list->isVisible())
        qCDebug(lcSearch) << "quick list closed";
    m_list->hide();
    qApp->removeEventFilter(this);
}

void QuickSearch::open(const QByteArray& path)
{
    close();
    m_services.OpenFile(path);
}

bool QuickSearch::handleKey(QKeyEvent* event)
{
    if (!m_list->isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        m_list->moveSelection(event->key() == Qt::Key_Down ? 1 : -1);
        qCDebug(lcSearch) << "quick list selects" << m_list->selection();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int selected = m_list->selection();
        const bool allResults = m_list->allResultsSelected();
        // The selection, the entry flag and the hits are read first, then the list is closed
        // before the choice is acted on.
        const std::vector<QuickHit> hits = m_list->hits();
        close();
        if (selected < 0)
            return false; // the search field's own Enter
        if (allResults)
            emit allResultsRequested();
        else
            m_services.OpenFile(hits[static_cast<size_t>(selected)].path);
        return true;
    }
    default:
        return false;
    }
}

bool QuickSearch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A press anywhere but on the list or in the search field closes it.
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf also covers presses on widgets inside the list.
        if (widget && widget != m_edit && widget != m_list && !m_list->isAncestorOf(widget))
            close();
        break;
    }
    case QEvent::ApplicationDeactivate:
        close();
        break;
    case QEvent::WindowDeactivate:
        // Only the main window's deactivation closes the list; other windows deactivating are
        // ignored.
        if (watched == m_window)
            close();
        break;
    default:
        break;
    }
    // The event is never consumed, so a press still reaches its target after the list closes.
    return QObject::eventFilter(watched, event);
}
