/*
 * Reads and writes the indexer's INI parameter file. The ContentIndex section holds numeric values
 * named in kNames, and the Catalog section holds folders, exclusion patterns and pause switches.
 * load() starts from the first built-in profile, the home folder and the default patterns, and
 * each key present in the file replaces its default; a missing or unreadable file yields the
 * defaults. ensureExists() writes those same defaults when no file exists, while saveCatalog() and
 * applyProfile() each rewrite one section through AtomicFile and write the other keys back as
 * read.
 */
#include "indexer/IndexParameters.h"

#include "core/AtomicFile.h"
#include "core/IniDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kValuesSection = QStringLiteral("ContentIndex");
const QString kCatalogSection = QStringLiteral("Catalog");

// Three rows of values in kNames order, one per profile. profile(1) returns the first row, which
// is also the row load() and ensureExists() start from.
constexpr std::array<std::array<std::uint32_t, IndexParameters::kValueCount>, 3> kProfiles = {{
    {0,           5,      5,  2,  1,    5,    5,    50,  1024,  0, 0, 0,
     4294967295u, 100000, 32, 32, 1012, 1024, 1024, 100, 10000, 0, 1, 1},
    {1,   20,    32, 4, 10, 2,    90,   25, 256,  100, 60,   3,
     820, 60000, 8,  8, 25, 1024, 1024, 10, 5000, 60,  4096, 2},
    {1,   20,    32, 1, 10, 10,  180, 20, 206,  100, 120,  3,
     410, 60000, 8,  8, 10, 512, 512, 10, 5000, 120, 8192, 4},
}};

std::optional<IniDocument> readIni(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return IniDocument::parse(file.readAll());
}

// Splits on ';', trims each item and drops empty ones: " a ; ;b" gives a and b.
QStringList splitList(const QString& text)
{
    QStringList items;
    for (const QString& item : text.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items.append(trimmed);
    }
    return items;
}

} // namespace

const std::array<const char*, IndexParameters::kValueCount> IndexParameters::kNames = {
    "DelayUsnReadOnLowResource",
    "FilterDelayInterval",
    "FilterRemainingThreshold",
    "FilterRetries",
    "DelayedFilterRetries",
    "FilterRetryInterval",
    "LowResourceSleep",
    "MaxIndexes",
    "MinSizeMergeWordlists",
    "MinWordlistBattery",
    "WordlistUserIdle",
    "ScanBackoff",
    "MaxWordlistIo",
    "MaxFreshCount",
    "PropertyStoreMappedCache",
    "SecPropertyStoreMappedCache",
    "MaxWordLists",
    "PropertyStoreBackupSize",
    "SecPropertyStoreBackupSize",
    "MaxWordlistIoDiskPerf",
    "MaxFreshDeletes",
    "UsnReadTimeout",
    "UsnReadMinSize",
    "ServiceUsage",
};

// Profiles are numbered 1 to 3; any other number gives nothing, which applyProfile reports as an
// error.
std::optional<std::array<std::uint32_t, IndexParameters::kValueCount>>
IndexParameters::profile(int number)
{
    if (number < 1 || number > 3)
        return std::nullopt;
    return kProfiles[static_cast<size_t>(number - 1)];
}

// A linear search of kNames by exact, case-sensitive match. An unknown name returns 0, which
// cannot be told apart from a stored zero.
std::uint32_t IndexParameters::value(const char* name) const
{
    for (int i = 0; i < kValueCount; ++i)
        if (qstrcmp(kNames[static_cast<size_t>(i)], name) == 0)
            return values[static_cast<size_t>(i)];
    return 0;
}

QStringList IndexParameters::defaultExcludePatterns()
{
    return {QStringLiteral("*~"),          QStringLiteral("*.tmp"),
            QStringLiteral("*.swp"),       QStringLiteral("*.o"),
            QStringLiteral("*.pyc"),       QStringLiteral("node_modules"),
            QStringLiteral("__pycache__"), QStringLiteral("CMakeFiles")};
}

IndexParameters IndexParameters::load(const QString& path)
{
    IndexParameters parameters;
    // Defaults come first, so a missing file or a missing key keeps them.
    parameters.values = kProfiles[0];
    parameters.folders = {QDir::homePath()};
    parameters.excludePatterns = defaultExcludePatterns();
    const auto ini = readIni(path);
    if (!ini)
        return parameters;
    for (size_t i = 0; i < kValueCount; ++i) {
        // Values are 32-bit unsigned like the registry's; -1 reads as all bits set.
        const auto text = ini->value(kValuesSection, QLatin1String(kNames[i]));
        if (!text)
            continue;
        bool ok = false;
        // A "0x" prefix in either case reads hexadecimal; anything else reads decimal. A value
        // that is not a number, or lies outside -1 to 4294967295, keeps its default.
        const qlonglong number = text->startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                     ? text->mid(2).toLongLong(&ok, 16)
                                     : text->toLongLong(&ok);
        if (ok && number >= -1 && number <= 0xffffffffLL)
            parameters.values[i] = static_cast<std::uint32_t>(number);
    }
    if (const auto readers = ini->value(kValuesSection, QStringLiteral("MaxReaders"))) {
        bool ok = false;
        // Kept only when the whole trimmed text is an unsigned number; otherwise maxReaders keeps
        // its default.
        const uint number = readers->trimmed().toUInt(&ok);
        if (ok)
            parameters.maxReaders = number;
    }
    // Relative folders are dropped, not resolved. A Folders key holding only relative paths, or
    // nothing, leaves an empty list in place of the home folder.
    if (const auto folders = ini->value(kCatalogSection, QStringLiteral("Folders"))) {
        QStringList absolute;
        for (const QString& folder : splitList(*folders))
            if (QDir::isAbsolutePath(folder))
                absolute.append(QDir::cleanPath(folder));
        parameters.folders = absolute;
    }
    // An Exclude key that is present but empty clears the default patterns.
    if (const auto exclude = ini->value(kCatalogSection, QStringLiteral("Exclude")))
        parameters.excludePatterns = splitList(*exclude);
    parameters.paused = ini->readBool(kCatalogSection, QStringLiteral("Paused"), false);
    parameters.pauseOnBattery =
        ini->readBool(kCatalogSection, QStringLiteral("PauseOnBattery"), true);
    return parameters;
}

// An existing file is left as it is, whatever it holds. Otherwise the folder is created and a file
// is written with the first profile's values, the home folder, the default patterns and
// PauseOnBattery on. Paused is not written, so load() reads it as false.
bool IndexParameters::ensureExists(const QString& path, QString* error)
{
    if (QFileInfo::exists(path))
        return true;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    IniDocument ini;
    for (size_t i = 0; i < kValueCount; ++i)
        ini.setValue(kValuesSection, QLatin1String(kNames[i]), QString::number(kProfiles[0][i]));
    ini.setValue(kCatalogSection, QStringLiteral("Folders"), QDir::homePath());
    ini.setValue(kCatalogSection, QStringLiteral("Exclude"), defaultExcludePatterns().join(u';'));
    ini.writeBool(kCatalogSection, QStringLiteral("PauseOnBattery"), true);
    return AtomicFile::write(path, ini.serialize(), error);
}

bool IndexParameters::saveCatalog(const QString& path, const IndexParameters& parameters,
                                  QString* error)
{
    // Makes sure a file exists first so the read below finds one. Keys other than the four Catalog
    // ones, including the ContentIndex values, are written back as read.
    if (!ensureExists(path, error))
        return false;
    auto ini = readIni(path);
    if (!ini) {
        if (error)
            *error = QStringLiteral("the file cannot be read");
        return false;
    }
    ini->setValue(kCatalogSection, QStringLiteral("Folders"), parameters.folders.join(u';'));
    ini->setValue(kCatalogSection, QStringLiteral("Exclude"),
                  parameters.excludePatterns.join(u';'));
    ini->writeBool(kCatalogSection, QStringLiteral("Paused"), parameters.paused);
    ini->writeBool(kCatalogSection, QStringLiteral("PauseOnBattery"), parameters.pauseOnBattery);
    return AtomicFile::write(path, ini->serialize(), error);
}

// Replaces every ContentIndex value with the chosen profile's values and keeps the Catalog
// section. Unlike saveCatalog, it does not create a missing file; a missing file fails with "the
// file cannot be read".
bool IndexParameters::applyProfile(const QString& path, int number, QString* error)
{
    const auto values = profile(number);
    if (!values) {
        if (error)
            *error = QStringLiteral("there is no profile %1").arg(number);
        return false;
    }
    auto ini = readIni(path);
    if (!ini) {
        if (error)
            *error = QStringLiteral("the file cannot be read");
        return false;
    }
    for (size_t i = 0; i < kValueCount; ++i)
        ini->setValue(kValuesSection, QLatin1String(kNames[i]), QString::number((*values)[i]));
    return AtomicFile::write(path, ini->serialize(), error);
}
