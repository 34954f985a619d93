#pragma once

#include "search/QuickMatch.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QuickResultsList;
class QuickSearchWorker;
class SidebarServices;

// Files found while typing, below the search panel: once the search field
// holds two letters or more and typing pauses, the text is looked up off the
// user-interface thread and the list shows what was found. While it shows,
// Up and Down move its selection, Enter opens the selected file, Escape or a
// click elsewhere closes it; Enter without a selection is the search field's
// own (the results page).
class QuickSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPause{150};

    // The list is a child of window, placed below panel.
    QuickSearch(QLineEdit* edit, QWidget* panel, QWidget* window, const QString& catalogPath,
                SidebarServices& services);
    ~QuickSearch() override;

    // A key pressed in the search field: true when the list took it.
    bool handleKey(QKeyEvent* event);
    QuickResultsList* list() const { return m_list; }
    void close();

signals:
    // "All results…" was chosen: the results page of the text.
    void allResultsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);
    void lookUp();
    void showHits(const QString& typed, const std::vector<QuickHit>& hits);
    void open(const QByteArray& path);

    QLineEdit* m_edit;
    QWidget* m_panel;
    QWidget* m_window;
    SidebarServices& m_services;
    QuickResultsList* m_list;
    QTimer m_pause;
    // Last member: its thread ends before what it delivers to goes.
    std::unique_ptr<QuickSearchWorker> m_worker;
};
