#include "platform/PowerSource.h"

#include <QDir>
#include <QFile>

namespace {

QByteArray attribute(const QDir& supply, const char* name)
{
    QFile file(supply.filePath(QLatin1String(name)));
    // Attributes are one short line; a broken or huge file reads as unknown.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64).trimmed();
}

} // namespace

SysfsPowerSource::SysfsPowerSource(QString folder) : m_folder(std::move(folder)) {}

bool SysfsPowerSource::onBattery() const
{
    const QDir folder(m_folder);
    bool discharging = false;
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QDir supply(folder.filePath(name));
        const QByteArray type = attribute(supply, "type");
        if (type == "Battery") {
            if (attribute(supply, "scope") == "Device")
                continue;
            discharging = discharging || attribute(supply, "status") == "Discharging";
        } else if (attribute(supply, "online") == "1") {
            // Mains, USB and wireless adapters say whether they feed the machine.
            return false;
        }
    }
    return discharging;
}
