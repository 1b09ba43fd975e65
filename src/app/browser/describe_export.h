#pragma once

#include <QString>

#include "core/files/export_functions.h"

namespace orvex {

struct SettingsSnapshot;

// The pixel width of the PNG figure written with a description.
inline constexpr int kDescribePngWidth = 1600;

// Stores the snapshot as a new configuration file in `folder` and writes its methods paragraph
// (".txt"), parameter table (".md") and figure (".svg", ".png") under the same name beside it,
// then opens the folder. `stored` only when every file was written.
exportFunctions::StoreResult describeExport(const QString& folder,
                                            const SettingsSnapshot& snapshot);

// The SVG rendered `width` pixels wide, the height to scale, as PNG bytes; empty on failure.
QByteArray renderedPng(const QByteArray& svg, int width);

}  // namespace orvex
