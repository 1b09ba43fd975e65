#pragma once

#include <QString>

namespace orvex {

// "Win", "Mac OS X" or, on Linux, "Linux" (which takes the rules of "any other platform").
QString platformName();
QString buildIdentifier();

}  // namespace orvex
