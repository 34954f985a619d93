/*
 * Reads each field of a JSON answer as it goes. Every accessor either returns a value of the asked
 * type or throws FeedError through fail(), with a message that names the field. Callers can
 * therefore chain object(object(...)) without checks of their own. Numbers are range-checked as
 * the doubles Qt gives, and integer() adds a check for whole numbers on top.
 */
#include "feeds/JsonFields.h"

#include "feeds/FeedError.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace JsonFields {

namespace {

[[noreturn]] void fail(const QString& name, const char* problem)
{
    throw FeedError(QStringLiteral("The answer's \"%1\" %2").arg(name, QLatin1String(problem)));
}

// Tells an absent key (undefined) from one present as null; a null then fails the type check of
// the caller.
QJsonValue member(const QJsonObject& parent, const QString& key)
{
    const QJsonValue value = parent.value(key);
    if (value.isUndefined())
        fail(key, "is missing");
    return value;
}

} // namespace

QJsonObject parseObject(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Checked before isObject(): broken JSON is reported with the offset of the byte, while valid
    // JSON that is not an object gets the second message.
    if (error.error != QJsonParseError::NoError)
        throw FeedError(QStringLiteral("The answer is not JSON: %1 at byte %2")
                            .arg(error.errorString())
                            .arg(error.offset));
    if (!document.isObject())
        throw FeedError(QStringLiteral("The answer is no JSON object"));
    return document.object();
}

QJsonObject object(const QJsonObject& parent, const QString& key)
{
    const QJsonValue value = member(parent, key);
    if (!value.isObject())
        fail(key, "is no object");
    return value.toObject();
}

QJsonArray array(const QJsonObject& parent, const QString& key)
{
    const QJsonValue value = member(parent, key);
    if (!value.isArray())
        fail(key, "is no list");
    return value.toArray();
}

QString string(const QJsonObject& parent, const QString& key)
{
    const QJsonValue value = member(parent, key);
    if (!value.isString())
        fail(key, "is no text");
    return value.toString();
}

double number(const QJsonValue& value, const QString& name, double minimum, double maximum)
{
    if (value.isUndefined())
        fail(name, "is missing");
    // QJsonValue keeps every JSON number as a double, so isDouble() is the number check; null,
    // text and booleans fail here.
    if (!value.isDouble())
        fail(name, "is no number");
    const double number = value.toDouble();
    // NaN compares false with both bounds, so isfinite() is what rejects it.
    if (!std::isfinite(number) || number < minimum || number > maximum)
        fail(name, "is out of range");
    return number;
}

double number(const QJsonObject& parent, const QString& key, double minimum, double maximum)
{
    return number(parent.value(key), key, minimum, maximum);
}

std::optional<double> optionalNumber(const QJsonValue& value, const QString& name, double minimum,
                                     double maximum)
{
    // Only null and absent give nothing; text or an out-of-range number still throws through
    // number().
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return number(value, name, minimum, maximum);
}

int integer(const QJsonValue& value, const QString& name, int minimum, int maximum)
{
    // The range is checked on the double first, so the cast stays within int. 3.5 in range fails
    // the next check, and 3.0 gives 3.
    const double whole = number(value, name, minimum, maximum);
    if (whole != std::floor(whole))
        fail(name, "is no whole number");
    return static_cast<int>(whole);
}

} // namespace JsonFields
