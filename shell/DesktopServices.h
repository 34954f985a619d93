#pragma once

#include "core/SidebarServices.h"

#include <QObject>

#include <functional>

class Notifier;
class UrlOpener;

// The sidebar's services as the desktop gives them: notices go to the log and
// the notification service (the tray's own balloon where there is none), and
// addresses to the user's default application. Lives on the user-interface
// thread; calls from other threads are posted to it and never wait.
class DesktopServices : public QObject, public SidebarServices
{
    Q_OBJECT
public:
    // Shows a notice the notification service did not take: title, text,
    // icon (0 to 3) and milliseconds on show.
    using Fallback = std::function<void(const QString&, const QString&, int, int)>;

    DesktopServices(Notifier& notifier, UrlOpener& opener, Fallback fallback,
                    QObject* parent = nullptr);

    void ShowBaloon(const QString& title, const QString& text, int icon, int timeout) override;
    void OpenURL(const QString& address) override;
    void OpenFile(const QByteArray& nativePath) override;
    void ShowNotice(const QString& title, const QString& text,
                    const QList<QPair<QString, QString>>& buttons,
                    std::function<void(const QString& key)> chosen) override;
    // Lets the notices raised so far reach the desktop, waiting at most maxMs.
    void drainNotices(int maxMs);

private:
    void showNow(const QString& title, const QString& text, int icon, int timeout);
    // Logs a notice as one line and gives its text as the desktop shows it.
    static QString logNotice(const QString& title, const QString& text);
    std::function<void()> fallbackFor(const QString& title, const QString& body, int icon,
                                      int shownMs);

    Notifier& m_notifier;
    UrlOpener& m_opener;
    Fallback m_fallback;
};
