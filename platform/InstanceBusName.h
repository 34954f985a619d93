#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The running instance's name on the session bus (the application id), with
// the methods Show, Hide, Toggle and FocusSearch at kObjectPath under the
// interface of the same name, so that a second start, or a key the user binds
// on the desktop, can reach a sidebar that has no tray icon to click.
class InstanceBusName : public QObject
{
    Q_OBJECT
public:
    static constexpr char kObjectPath[] = "/io/github/lanternfly/Desktop";

    struct Commands
    {
        std::function<void()> show;
        std::function<void()> hide;
        std::function<void()> toggle;
        std::function<void()> focusSearch;
    };

    explicit InstanceBusName(Commands commands, QObject* parent = nullptr);
    // Gives the name back.
    ~InstanceBusName() override;

    // Takes the name; false with the reason when there is no session bus or
    // another process holds the name.
    bool claim(QString* error);

    // From a second start: asks the running instance to show itself, waiting
    // up to waitMs for it to take its name (it may be starting). False with the
    // reason when there is no session bus or no instance answered.
    static bool askRunningInstanceToShow(int waitMs, QString* error);

public slots:
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void Hide();
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void FocusSearch();

private:
    Commands m_commands;
    bool m_claimed = false;
};
