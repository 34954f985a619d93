/*
 * Defines the app and settings logging categories; their debug messages stay off unless enabled.
 */
#include "app/AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "lf.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "lf.settings", QtInfoMsg)
