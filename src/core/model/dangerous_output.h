#pragma once

#include <QStringList>

namespace orvex {

class Instrument;

// The played amplitudes and the train's level that make the output dangerous, as the alert
// names them ("Event 3 Amp 1 50.000 V", "Train H/O Level 40.000 V"), largest first. When none
// passes the instrument's usual thresholds (it asked all the same), the largest played one.
QStringList dangerousValues(const Instrument& instrument);

}  // namespace orvex
