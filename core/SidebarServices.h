#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// What every panel and worker may ask of the sidebar: a notice at the tray and
// opening an address or file with the user's default application. Both are
// callable from any thread; calls from other threads are posted to the
// user-interface thread. Tests use a recording fake.
class SidebarServices
{
public:
    enum Icon
    {
        NoIcon = 0,
        Information = 1,
        Warning = 2,
        Error = 3
    };

    virtual ~SidebarServices() = default;
    virtual void ShowBaloon(const QString& title, const QString& text, int icon, int timeout) = 0;
    virtual void OpenURL(const QString& address) = 0;
    // Opens the local file with these path bytes, which need not be UTF-8.
    // Services that only know addresses open the name as it reads.
    virtual void OpenFile(const QByteArray& nativePath) { OpenURL(QFile::decodeName(nativePath)); }
    // Opens the folder holding this file in the file manager.
    virtual void OpenFolderOf(const QByteArray& nativePath)
    {
        const qsizetype slash = nativePath.lastIndexOf('/');
        OpenFile(slash > 0 ? nativePath.left(slash) : QByteArray("/"));
    }
    // A notice with buttons, each a key and its label, staying until the
    // user acts; chosen(key) runs on the user-interface thread when one is
    // clicked. User-interface thread only. Where buttons cannot be shown it
    // is a plain notice.
    virtual void ShowNotice(const QString& title, const QString& text,
                            const QList<QPair<QString, QString>>& buttons,
                            std::function<void(const QString& key)> chosen)
    {
        static_cast<void>(buttons);
        static_cast<void>(chosen);
        ShowBaloon(title, text, Information, 15);
    }
};
