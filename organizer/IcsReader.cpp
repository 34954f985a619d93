/*
 * Reads a whole iCalendar file into one IcsReading. Files that are too large, binary or badly
 * nested are refused before libical parses them; each VCALENDAR found is then read by an
 * IcsCalendarReader into the same reading. On a refusal only error is set.
 */
#include "organizer/IcsReader.h"

#include "organizer/IcsCalendarReader.h"
#include "organizer/IcsStructure.h"

#include <QLocale>

#include <memory>

namespace {

struct ComponentFree
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

} // namespace

namespace IcsReader {

QString sizeError(qint64 bytes)
{
    if (bytes <= kMaxBytes)
        return QString();
    // For 20 MiB this gives "20.0 MB" against 16 MB, the first number written in the user's
    // locale.
    return QStringLiteral("The file is too large (%1 MB); calendars of up to %2 MB are read.")
        .arg(QLocale().toString(double(bytes) / (1024 * 1024), 'f', 1))
        .arg(kMaxBytes / (1024 * 1024));
}

IcsReading read(const QByteArray& bytes)
{
    IcsReading reading;
    reading.error = sizeError(bytes.size());
    if (!reading.error.isEmpty())
        return reading;
    // The parser takes a C string, so a NUL byte would silently end the text early.
    if (bytes.contains('\0')) {
        reading.error = QStringLiteral("The file is not an iCalendar calendar: it is not text.");
        return reading;
    }
    reading.error = IcsStructure::error(bytes);
    if (!reading.error.isEmpty())
        return reading;
    Component root(icalparser_parse_string(bytes.constData()));
    icalerror_clear_errno();
    if (!root) {
        reading.error = QStringLiteral("The file could not be read as a calendar.");
        return reading;
    }
    // The root is either the one calendar or holds several; each VCALENDAR directly under it is
    // read in turn.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        IcsCalendarReader(root.get(), reading).read();
    } else {
        for (icalcomponent* calendar =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             calendar;
             calendar = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            IcsCalendarReader(calendar, reading).read();
    }
    return reading;
}

} // namespace IcsReader
