#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Typed reading of a JSON answer from outside. Every miss (not JSON, a field
// missing or of another type, a number out of its range) throws FeedError
// naming the field, so a broken answer never gets as far as the panel.
namespace JsonFields {

QJsonObject parseObject(const QByteArray& bytes);

QJsonObject object(const QJsonObject& parent, const QString& key);
QJsonArray array(const QJsonObject& parent, const QString& key);
QString string(const QJsonObject& parent, const QString& key);
// A finite number from minimum to maximum.
double number(const QJsonValue& value, const QString& name, double minimum, double maximum);
double number(const QJsonObject& parent, const QString& key, double minimum, double maximum);
// As number(), but null or absent gives nothing.
std::optional<double> optionalNumber(const QJsonValue& value, const QString& name, double minimum,
                                     double maximum);
// A whole number from minimum to maximum.
int integer(const QJsonValue& value, const QString& name, int minimum, int maximum);

} // namespace JsonFields
