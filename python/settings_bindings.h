#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "core/model/instrument.h"

namespace orvex::script {

// A settings object for scripts: a model instrument that never connects, so that every
// assignment goes through the blocks' own field tables and clamps.
struct Settings {
    std::shared_ptr<Instrument> model;

    static Settings make();
    static Settings of(const SettingsSnapshot& snapshot);
    SettingsSnapshot snapshot() const { return model->getSettings(); }
};

void bindSettings(pybind11::module_& module);

}  // namespace orvex::script
