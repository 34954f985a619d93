/*
 * Copies text into a destination string, turning each carriage return and each line feed into a
 * caller-given replacement.
 */
#include "core/TextUtils.h"

void ReplaceLineBreaks(const QString& source, const QString& replacement, QString& destination)
{
    destination.reserve(destination.size() + source.size());
    for (const QChar c : source) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            destination += replacement;
        else
            destination += c;
    }
}
