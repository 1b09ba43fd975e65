#pragma once

namespace orvex {

// Settles two process-wide habits that stall frames on a GUI thread. Qt's raster engine hands
// every fill taller than about a hundred lines to the global thread pool in slices and waits
// for them: on a machine with many cores, the hand-offs and wake-ups cost more than the fills
// of a frame, so the pool keeps one worker. glibc keeps small freed blocks aside and sorts
// them all at once when a large free region forms: after thousands of objects are released
// (an old file list, a screen), that one free takes tens of milliseconds, so small blocks are
// sorted as they are freed. The stage calls it before its first frame.
void tuneProcessForSteadyFrames();

}  // namespace orvex
