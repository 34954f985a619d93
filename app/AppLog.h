#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
// The settings dialog: at debug, where its controls are and what a city search found.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
