#pragma once

#include <QString>

// Whether the machine runs on battery. Tests derive from it to simulate one.
class PowerSource
{
public:
    virtual ~PowerSource() = default;
    // True only when the machine draws on a battery now: false on a desktop
    // without one, on mains, and when nothing can be told.
    virtual bool onBattery() const = 0;
};

// The kernel's power-supply class (/sys/class/power_supply): on battery when
// no adapter (Mains, USB, a wireless charger) is online and a battery of the
// system (not a mouse's, scope "Device") is discharging. Needs no session bus,
// so the indexing service can ask it too. Cheap: a few small files per call.
class SysfsPowerSource : public PowerSource
{
public:
    explicit SysfsPowerSource(QString folder = QStringLiteral("/sys/class/power_supply"));
    bool onBattery() const override;

private:
    QString m_folder;
};
