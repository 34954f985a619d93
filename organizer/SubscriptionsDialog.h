#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class QTreeWidget;
class SubscribedCalendars;

// "Subscriptions": the subscribed calendars with their address, refresh
// interval and state, and "Subscribe…", "Update Now" and "Remove".
class SubscriptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // runner shows the dialogs this one opens (exec unless a test replaces it).
    SubscriptionsDialog(SubscribedCalendars& calendars, std::function<int(QDialog&)> runner,
                        QWidget* parent = nullptr);
    QTreeWidget* list() const { return m_list; }

    // "Subscribe…": the address, a name and the refresh interval.
    void subscribeChosen();
    void removeChosen();
    void updateChosen();

private:
    void fill();
    void updateButtons();
    int chosenIndex() const;

    SubscribedCalendars& m_calendars;
    std::function<int(QDialog&)> m_runDialog;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_remove = nullptr;
};
