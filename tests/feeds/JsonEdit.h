#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

// A JSON fixture with one field changed: path names nested objects by key
// ("current.temperature_2m"); an undefined value removes the field.
inline QJsonObject withField(QJsonObject object, QStringList path, const QJsonValue& value)
{
    const QString key = path.takeFirst();
    if (path.isEmpty()) {
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
    } else {
        object.insert(key, withField(object.value(key).toObject(), path, value));
    }
    return object;
}

inline QByteArray withField(const QByteArray& json, const QString& path, const QJsonValue& value)
{
    return QJsonDocument(withField(QJsonDocument::fromJson(json).object(),
                                   path.split(QLatin1Char('.')), value))
        .toJson(QJsonDocument::Compact);
}
