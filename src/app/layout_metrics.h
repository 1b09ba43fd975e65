#pragma once

namespace orvex {

struct AppData;

// Sets the canvas size and everything derived from it: the usable area, tile size, font and
// the screens' layout records.
void setLayoutMetrics(AppData& data, double screenW, double screenH);
// After a resize: the usable area, tile width and font size again, from the stored canvas.
void recomputeContentMetrics(AppData& data);

}  // namespace orvex
