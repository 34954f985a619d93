#pragma once

#include "core/IniDocument.h"
#include "core/SettingsValues.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// Raised when the settings file cannot be written; the text names the file.
class SettingsWriteError : public std::runtime_error
{
public:
    explicit SettingsWriteError(const QString& path, const QString& reason = QString());
    // "Unable to write to <path>".
    QString message() const { return QString::fromStdString(what()); }
    // Why: read-only, permission, disk full and so on; may be empty.
    QString reason() const { return m_reason; }
    // The message with its reason, as the user and the log are told.
    QString explanation() const;

private:
    QString m_reason;
};

// The settings file: where it is, how it is read and how it is written.
namespace SettingsStore {

// The executable's path with its extension replaced by ".INI" (appended when it has none).
QString settingsPathFor(const QString& executablePath);

// Reads every key by the profile rules; a missing key gives its default.
SettingsValues read(const IniDocument& document);
// Writes every key, in place where it exists, else appended in the fresh-file order.
void write(IniDocument& document, const SettingsValues& values);

// The largest settings file read; anything bigger is not one of ours.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// A missing, unreadable or broken file gives the defaults: never an error.
// When the file exists but could not be read (no permission, a folder, larger
// than kMaxFileSize, a read error), unreadable says why, so that the caller can
// keep from writing over it.
SettingsValues load(const QString& path, QString* unreadable = nullptr);
// The file as load reads it, for sections of other owners; an empty
// document for a missing file, nothing for one that could not be read.
std::optional<IniDocument> loadDocument(const QString& path, QString* unreadable = nullptr);

// Updates the file, keeping its other lines, sections and order. The new
// content goes to a temporary file in the same folder that is flushed to disk
// and renamed over the old one, so the file is whole at every moment. A file
// the user made read-only is not replaced. Throws SettingsWriteError.
void save(const QString& path, const SettingsValues& values);
// Applies change to the file's lines and writes them back as save does.
// Throws SettingsWriteError.
void update(const QString& path, const std::function<void(IniDocument&)>& change);

} // namespace SettingsStore
