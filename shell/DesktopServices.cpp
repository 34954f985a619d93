/*
 * Passes the sidebar's notices and open requests to the desktop. ShowBaloon, OpenURL and OpenFile
 * re-post themselves to this object's thread when called from another one and return at once;
 * ShowNotice runs on the caller's thread. Every notice is logged through logNotice, then handed to
 * the notifier together with a closure that would show the same notice through m_fallback.
 * Addresses and files go to the UrlOpener, files as file addresses with their bytes escaped.
 */
#include "shell/DesktopServices.h"

#include "core/UrlEncoding.h"
#include "platform/Notifier.h"
#include "platform/UrlOpener.h"
#include "shell/ShellLog.h"

#include <QThread>

#include <algorithm>

DesktopServices::DesktopServices(Notifier& notifier, UrlOpener& opener, Fallback fallback,
                                 QObject* parent)
    : QObject(parent), m_notifier(notifier), m_opener(opener), m_fallback(std::move(fallback))
{}

// The lambda copies all four arguments, so the queued call does not depend on the caller's
// strings; with this as the context, Qt drops the call if this object is gone first.
void DesktopServices::ShowBaloon(const QString& title, const QString& text, int icon, int timeout)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { showNow(title, text, icon, timeout); }, Qt::QueuedConnection);
        return;
    }
    showNow(title, text, icon, timeout);
}

void DesktopServices::showNow(const QString& title, const QString& text, int icon, int timeout)
{
    const QString body = logNotice(title, text);
    // The program's time-outs (5 to 20) sit below the ten seconds a notice
    // needs to be read; the desktop's own minimum was always what showed.
    const int shownMs = std::max(timeout, 10000);
    // For example a timeout of 15 becomes 10000 ms, while 12000 stays 12000.
    m_notifier.notify(title, body, icon, shownMs, fallbackFor(title, body, icon, shownMs));
}

void DesktopServices::ShowNotice(const QString& title, const QString& text,
                                 const QList<QPair<QString, QString>>& buttons,
                                 std::function<void(const QString& key)> chosen)
{
    // The notifier gets timeout 0, but the fallback gets a fixed 10000 ms; buttons keep their
    // order as actions.
    const QString body = logNotice(title, text);
    QList<NoticeAction> actions;
    for (const auto& [key, label] : buttons)
        actions.push_back({key, label});
    // Up until the user acts on it.
    m_notifier.notifyWithActions(title, body, Information, 0, actions, std::move(chosen),
                                 fallbackFor(title, body, Information, 10000));
}

// The log line folds CR LF, lone LF and lone CR each into the two characters "\n", CR LF first so
// it is not escaped twice: "a\r\nb\rc" logs as "a\nb\nc". The returned body turns only CR LF into
// LF and keeps a lone CR.
QString DesktopServices::logNotice(const QString& title, const QString& text)
{
    QString oneLine = text;
    oneLine.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    oneLine.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    oneLine.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    qCInfo(lcBalloon).noquote() << title + QStringLiteral(" | ") + oneLine;
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return body;
}

std::function<void()> DesktopServices::fallbackFor(const QString& title, const QString& body,
                                                   int icon, int shownMs)
{
    // The closure copies the notice, so it may run after the caller's strings are gone. It
    // captures this, so the object must outlive the notifier's use of it. An empty m_fallback
    // makes it do nothing.
    return [this, title, body, icon, shownMs] {
        if (m_fallback)
            m_fallback(title, body, icon, shownMs);
    };
}

void DesktopServices::drainNotices(int maxMs)
{
    m_notifier.drain(maxMs);
}

void DesktopServices::OpenURL(const QString& address)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { OpenURL(address); }, Qt::QueuedConnection);
        return;
    }
    // An empty address is dropped; any other goes through UrlEncoding::addressToOpen before the
    // opener sees it.
    if (address.isEmpty())
        return;
    m_opener.open(UrlEncoding::addressToOpen(address));
}

void DesktopServices::OpenFile(const QByteArray& nativePath)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { OpenFile(nativePath); }, Qt::QueuedConnection);
        return;
    }
    if (nativePath.isEmpty())
        return;
    // A file address with the path's bytes escaped names the file whatever its
    // bytes; a path handed over as text could only name it in UTF-8.
    m_opener.open(QStringLiteral("file://") +
                  QString::fromLatin1(nativePath.toPercentEncoding("/")));
}
