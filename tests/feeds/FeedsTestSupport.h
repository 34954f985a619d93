#pragma once

#include "core/SidebarServices.h"
#include "feeds/FeedFetcher.h"
#include "tests/feeds/Fixtures.h"
#include "tests/support/RecordingServices.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <map>
#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A network answering from a table; an address it does not know fails.
class FakeFetcher : public FeedFetcher
{
public:
    bool online = true;
    std::map<QString, QByteArray> answers;
    QStringList requested;

    bool InternetAvailable() override { return online; }
    QByteArray download(const QString& url) override;
};
