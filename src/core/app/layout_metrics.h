#pragma once

namespace orvex {

struct MyData;

// Sets the canvas size and everything derived from it: the usable area, tile size, font and
// the screens' layout records.
void setLayoutMetrics(MyData& data, double screenW, double screenH);
// After a resize: the usable area, tile width and font size again, from the stored canvas.
void recomputeContentMetrics(MyData& data);

}  // namespace orvex
