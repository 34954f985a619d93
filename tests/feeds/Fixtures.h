#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file of tests/feeds/fixtures; empty when it is missing.
inline QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(LF_FEEDS_FIXTURES "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
