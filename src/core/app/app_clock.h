#pragma once

// Kept only until connection.cpp includes the header from its new place.
#include "core/util/app_clock.h"
