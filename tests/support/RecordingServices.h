#pragma once

#include "core/SidebarServices.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

// The sidebar's services as a test sees them: every balloon, every notice
// (with its buttons and what a click on one does) and every address or file
// opened is recorded. Callable from any thread, like the real ones.
class RecordingServices : public SidebarServices
{
public:
    struct Balloon
    {
        QString title;
        QString text;
        int icon = 0;
        int timeout = 0;
    };
    struct Notice
    {
        QString title;
        QString text;
        QStringList buttons; // "key=label"
        std::function<void(const QString&)> chosen;
    };

    void ShowBaloon(const QString& title, const QString& text, int icon, int timeout) override
    {
        std::lock_guard lock(m_mutex);
        m_balloons.push_back({title, text, icon, timeout});
    }
    void OpenURL(const QString& address) override
    {
        std::lock_guard lock(m_mutex);
        m_opened << address;
    }
    // A file is recorded as its name reads, and by its bytes.
    void OpenFile(const QByteArray& nativePath) override
    {
        std::lock_guard lock(m_mutex);
        m_opened << QString::fromUtf8(nativePath);
        m_openedFiles.push_back(nativePath);
    }

    void ShowNotice(const QString& title, const QString& text,
                    const QList<QPair<QString, QString>>& buttons,
                    std::function<void(const QString&)> chosen) override
    {
        QStringList labels;
        for (const auto& button : buttons)
            labels << button.first + QLatin1Char('=') + button.second;
        std::lock_guard lock(m_mutex);
        m_notices.push_back({title, text, labels, std::move(chosen)});
    }

    std::vector<Balloon> balloons() const
    {
        std::lock_guard lock(m_mutex);
        return m_balloons;
    }
    QStringList titles() const
    {
        QStringList result;
        for (const Balloon& balloon : balloons())
            result << balloon.title;
        return result;
    }
    QStringList opened() const
    {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }
    std::vector<Notice> notices() const
    {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }
    std::vector<QByteArray> openedFiles() const
    {
        std::lock_guard lock(m_mutex);
        return m_openedFiles;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_balloons.clear();
        m_notices.clear();
        m_opened.clear();
        m_openedFiles.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Balloon> m_balloons;
    std::vector<Notice> m_notices;
    QStringList m_opened;
    std::vector<QByteArray> m_openedFiles;
};
