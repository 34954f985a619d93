#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// The indexer's parameter file ContentIndex.ini: the 24 tuning values of the
// resource profiles under [ContentIndex], and under [Catalog] the folders to
// index ("Folders", separated by ';') and the name patterns to leave out
// ("Exclude", wildcards separated by ';'), whether the user paused indexing
// ("Paused") and whether full passes wait while on battery ("PauseOnBattery").
struct IndexParameters
{
    static constexpr int kValueCount = 24;
    // Names in the order a profile writes them.
    static const std::array<const char*, kValueCount> kNames;
    // The values of profile 1, 2 and 3 in that order.
    static std::optional<std::array<std::uint32_t, kValueCount>> profile(int number);

    std::array<std::uint32_t, kValueCount> values{};
    // MaxReaders under [ContentIndex]: files read at once at most; 0 (or
    // absent): one per processor. Not one of the profiles' values.
    std::uint32_t maxReaders = 0;
    QStringList folders;
    QStringList excludePatterns;
    bool paused = false;
    bool pauseOnBattery = true;

    std::uint32_t value(const char* name) const;

    // Reads the file; a missing or bad value takes profile 1's, a missing
    // scope the home folder.
    static IndexParameters load(const QString& path);
    // Writes profile 1 and the default scope when the file is absent. Returns
    // false when it could not be written (the defaults then apply); error,
    // when given, then says why.
    static bool ensureExists(const QString& path, QString* error = nullptr);
    // Updates the 24 values of an existing file to a profile, keeping
    // everything else; does nothing for another profile number or a missing
    // file. Returns false when nothing was written; error, when given, says why.
    static bool applyProfile(const QString& path, int profile, QString* error = nullptr);

    // Writes the [Catalog] values of parameters (folders, exclusions, paused,
    // pause on battery) into the file as the service reads them, keeping every
    // other value and the order of the lines; a missing file is made first
    // with the normal profile. Returns false when nothing was written; error,
    // when given, says why.
    static bool saveCatalog(const QString& path, const IndexParameters& parameters,
                            QString* error = nullptr);

    static QStringList defaultExcludePatterns();
};
