/*
 * Defines the display code's logging category, which drops debug messages by default.
 */
#include "display/display_log.h"

Q_LOGGING_CATEGORY(lcDisplay, "orvex.display", QtInfoMsg)
