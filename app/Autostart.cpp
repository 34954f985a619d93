/*
 * Writes or removes the login autostart desktop entry that starts the sidebar. entryPath picks the
 * autostart folder, quotedExecArgument escapes the executable path twice, entryText assembles the
 * entry around it, and apply either writes it or deletes it. apply logs failures and never throws,
 * so startup goes on whatever happens to the entry.
 */
#include "app/Autostart.h"

#include "app/AppLog.h"
#include "core/ApplicationId.h"
#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Autostart {

QString entryPath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored as the XDG base directory rules require, falling back
    // to ~/.config.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/Start Lanternfly Desktop.desktop");
}

// Example: /opt/a$b becomes "/opt/a\$b" after the first pass, and then "/opt/a\\$b" once the
// second pass doubles the backslash; 50% becomes "50%%".
QString quotedExecArgument(const QString& argument)
{
    // Inside double quotes '"', '`', '$' and '\' take a backslash; field codes
    // start with '%', so a literal one is doubled.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // The Exec value is a string value too: its own escapes come on top.
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else
            value += c;
    }
    return value;
}

QByteArray entryText(const QString& executablePath)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Lanternfly Desktop\n"
                                  "Comment=Start Lanternfly Desktop\n");
    text += QStringLiteral("Exec=") + quotedExecArgument(executablePath) + u'\n';
    text += QStringLiteral("Icon=") + QString::fromLatin1(kApplicationId) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

// Disabling removes the entry only if it exists; enabling rewrites it in full each time.
void apply(bool enable, const QString& executablePath)
{
    const QString path = entryPath();
    try {
        if (!enable) {
            if (QFileInfo::exists(path) && !QFile::remove(path))
                qCWarning(lcApp).noquote() << "cannot remove the autostart entry" << path;
            return;
        }
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            qCWarning(lcApp).noquote() << "cannot create the folder of" << path;
            return;
        }
        QString error;
        if (!AtomicFile::write(path, entryText(executablePath), &error))
            qCWarning(lcApp).noquote()
                << "cannot write the autostart entry" << path << "-" << error;
    } catch (const std::exception& exception) {
        qCWarning(lcApp) << "autostart not applied:" << exception.what();
    }
}

} // namespace Autostart
