/*
 * Maps the settings file's keys onto SettingsValues and back. One table ties each section and key
 * to a member, and read and write walk it, letting std::visit pick the string, integer or boolean
 * IniDocument call by the member's type. load turns a bounded read of the file into values, with
 * defaults as the fallback. save goes through update, which parses the existing file first,
 * applies the change and replaces the file atomically, throwing SettingsWriteError when the read
 * or the write fails.
 */
#include "core/SettingsStore.h"

#include "core/AtomicFile.h"
#include "core/IniDocument.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <variant>

namespace {

using Member =
    std::variant<QString SettingsValues::*, int SettingsValues::*, bool SettingsValues::*>;

// Each key pairs its section and name with a pointer to the SettingsValues member it fills; the
// variant's alternative decides which typed IniDocument call is used.
struct Key
{
    const char* section;
    const char* name;
    Member member;
};

// The one table of settings keys. Save writes them in this order, which is
// therefore the layout of a file written from scratch. Defaults live in
// SettingsValues.
const Key kKeys[] = {
    {"Weather", "WeatherUnits", &SettingsValues::WeatherUnits},
    {"Weather", "CityID", &SettingsValues::CityID},
    {"Weather", "CityName", &SettingsValues::CityName},
    {"Weather", "WeatherInterval", &SettingsValues::WeatherInterval},
    {"Weather", "Provider", &SettingsValues::Provider},
    {"News", "DefLanguage", &SettingsValues::DefLanguage},
    {"News", "NewsUpdateInterval", &SettingsValues::NewsUpdateInterval},
    {"News", "TimeZone", &SettingsValues::TimeZone},
    {"Search", "PagesPer", &SettingsValues::PagesPer},
    {"Nodes", "CurrNode", &SettingsValues::CurrNode},
    {"MainForm", "ClockShowing", &SettingsValues::ClockShowing},
    {"MainForm", "WeatherShowing", &SettingsValues::WeatherShowing},
    {"MainForm", "NewsShowing", &SettingsValues::NewsShowing},
    {"MainForm", "AdShowing", &SettingsValues::AdShowing},
    {"MainForm", "RunWhithWindows", &SettingsValues::RunWhithWindows},
    {"Indexation", "IndexPrio", &SettingsValues::IndexPrio},
    {"MainForm", "IsAppBar", &SettingsValues::IsAppBar},
    {"Sheduler", "PrevPeriod", &SettingsValues::PrevPeriod},
    {"Sheduler", "ReminderEnable", &SettingsValues::ReminderEnable},
};

// The file's contents, or nothing with the reason in error.
std::optional<QByteArray> readBounded(QFile& file, QString* error)
{
    // error must point somewhere, as every failure writes it; on success the file is left open for
    // the caller.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    // Bounded also for what reports no size: a device or a pipe under the name.
    QByteArray contents = file.read(SettingsStore::kMaxFileSize + 1);
    if (file.error() != QFile::NoError) {
        *error = file.errorString();
        return std::nullopt;
    }
    // Reading one byte past the limit tells a file of exactly kMaxFileSize bytes, which is
    // accepted, from a larger one.
    if (contents.size() > SettingsStore::kMaxFileSize) {
        *error =
            QStringLiteral("the file is larger than %1 bytes").arg(SettingsStore::kMaxFileSize);
        return std::nullopt;
    }
    return contents;
}

// Gathers the lambdas' call operators into one type, so std::visit picks the one whose parameter
// matches the member pointer's type.
template <class... F> struct Overloaded : F...
{
    using F::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang 14 builds the fuzz targets).
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// The weather service: as stored when it names one; otherwise the XML service
// for a file that points at a host of it, else the default public service.
QString providerOf(const IniDocument& document)
{
    const QString stored =
        document.readString(QStringLiteral("Weather"), QStringLiteral("Provider"), QString());
    for (const char* known : {"OpenMeteo", "MetNorway", "Classic"}) {
        // The stored text is trimmed and matched without regard to case, and the known spelling is
        // returned: openmeteo gives OpenMeteo.
        if (stored.trimmed().compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(known);
    }
    const bool hostSet =
        !document.readString(QStringLiteral("Services"), QStringLiteral("WeatherHost"), QString())
             .trimmed()
             .isEmpty();
    // An empty document has neither key and falls to the SettingsValues default.
    return hostSet ? QStringLiteral("Classic") : SettingsValues{}.Provider;
}

} // namespace

SettingsWriteError::SettingsWriteError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString()),
      m_reason(reason)
{}

QString SettingsWriteError::explanation() const
{
    return m_reason.isEmpty() ? message() : message() + QStringLiteral(": ") + m_reason;
}

namespace SettingsStore {

QString settingsPathFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading dot as part of the name: /opt/lf/Lantern.bin gives
    // /opt/lf/Lantern.INI, .hidden gives .hidden.INI, and a bare lf gives ./lf.INI.
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.path() + QLatin1Char('/') + base + QStringLiteral(".INI");
}

SettingsValues read(const IniDocument& document)
{
    // Each member's default is passed as the fallback, so a missing or bad key leaves the default
    // in place.
    SettingsValues values;
    for (const Key& key : kKeys) {
        const QString section = QString::fromLatin1(key.section);
        const QString name = QString::fromLatin1(key.name);
        std::visit(Overloaded{
                       [&](QString SettingsValues::*m) {
                           values.*m = document.readString(section, name, values.*m);
                       },
                       [&](int SettingsValues::*m) {
                           values.*m = document.readInteger(section, name, values.*m);
                       },
                       [&](bool SettingsValues::*m) {
                           values.*m = document.readBool(section, name, values.*m);
                       },
                   },
                   key.member);
    }
    // This replaces whatever the table loop read for Provider.
    values.Provider = providerOf(document);
    return values;
}

void write(IniDocument& document, const SettingsValues& values)
{
    // Every key is written, even one equal to its default; existing lines are replaced in place
    // and missing ones are added to their section.
    for (const Key& key : kKeys) {
        const QString section = QString::fromLatin1(key.section);
        const QString name = QString::fromLatin1(key.name);
        std::visit(
            Overloaded{
                [&](QString SettingsValues::*m) { document.writeString(section, name, values.*m); },
                [&](int SettingsValues::*m) { document.writeInteger(section, name, values.*m); },
                [&](bool SettingsValues::*m) { document.writeBool(section, name, values.*m); },
            },
            key.member);
    }
}

std::optional<IniDocument> loadDocument(const QString& path, QString* unreadable)
{
    QFile file(path);
    // A missing file is not an error: an empty document reads as all defaults.
    if (!file.exists())
        return IniDocument();
    QString error;
    const std::optional<QByteArray> contents = readBounded(file, &error);
    if (!contents) {
        // unreadable is written only on failure, so a caller must clear it beforehand to tell the
        // cases apart.
        if (unreadable)
            *unreadable = error;
        return std::nullopt;
    }
    return IniDocument::parse(*contents);
}

SettingsValues load(const QString& path, QString* unreadable)
{
    const std::optional<IniDocument> document = loadDocument(path, unreadable);
    // An unreadable file also gives defaults; only unreadable tells it apart from a missing file.
    return document ? read(*document) : SettingsValues{};
}

void update(const QString& path, const std::function<void(IniDocument&)>& change)
{
    IniDocument document;
    QFile file(path);
    if (file.exists()) {
        // An existing file we cannot read would be replaced by ours without the
        // user's other lines: refuse instead.
        QString error;
        const std::optional<QByteArray> contents = readBounded(file, &error);
        // Nothing is written and change never runs when the existing file cannot be read or is too
        // large.
        if (!contents)
            throw SettingsWriteError(path, error);
        document = IniDocument::parse(*contents);
        // The handle is closed before AtomicFile::write replaces the file beneath it.
        file.close();
    }
    change(document);
    QString error;
    // A failed write leaves the old file as it was and is reported as a SettingsWriteError
    // carrying AtomicFile's reason.
    if (!AtomicFile::write(path, document.serialize(), &error))
        throw SettingsWriteError(path, error);
}

void save(const QString& path, const SettingsValues& values)
{
    // Going through update means lines and keys outside the table survive a save.
    update(path, [&](IniDocument& document) { write(document, values); });
}

} // namespace SettingsStore
