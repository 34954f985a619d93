#pragma once

#include <QByteArray>
#include <QString>

// The nesting of an iCalendar file's BEGIN and END lines, checked before
// libical reads it: libical takes a file cut short without a word; the
// organizer's reader must not.
namespace IcsStructure {

// What is wrong with the nesting (or that there is no VCALENDAR), as a
// sentence for the user naming the lines; an empty string when all is well.
QString error(const QByteArray& bytes);

} // namespace IcsStructure
