/*
 * Stands in for SidebarServices in tests by storing every balloon, notice and opened address in
 * public containers instead of showing anything. A test reads them afterwards in call order.
 */
#pragma once

#include "core/SidebarServices.h"

#include <QStringList>

// Records the balloons and addresses asked of the sidebar.
class RecordingServices : public SidebarServices
{
public:
    struct Balloon
    {
        QString title;
        QString text;
        int icon;
        int timeout;
    };
    void ShowBaloon(const QString& title, const QString& text, int icon, int timeout) override
    {
        balloons.push_back({title, text, icon, timeout});
    }
    void OpenURL(const QString& address) override { opened << address; }
    struct Notice
    {
        QString title;
        QString text;
        QStringList buttons;
        std::function<void(const QString&)> chosen;
    };
    void ShowNotice(const QString& title, const QString& text,
                    const QList<QPair<QString, QString>>& buttons,
                    std::function<void(const QString&)> chosen) override
    {
        // Each button pair is kept as one "first=second" string. The chosen callback is kept so a
        // test can call it as if a button had been pressed.
        QStringList labels;
        for (const auto& button : buttons)
            labels << button.first + QLatin1Char('=') + button.second;
        notices.push_back({title, text, labels, std::move(chosen)});
    }

    std::vector<Balloon> balloons;
    std::vector<Notice> notices;
    QStringList opened;
};
