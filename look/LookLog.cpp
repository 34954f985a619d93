/*
 * Defines the look's log category; debug messages are off unless enabled.
 */
#include "look/LookLog.h"

Q_LOGGING_CATEGORY(lcLook, "lf.look", QtInfoMsg)
