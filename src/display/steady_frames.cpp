/*
 * Applies two process-wide settings, the allocator one only where glibc provides it.
 */
#include "display/steady_frames.h"

#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orvex {

void tuneProcessForSteadyFrames() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
#ifdef __GLIBC__
    // A limit of zero disables fastbins.
    mallopt(M_MXFAST, 0);
#endif
}

}  // namespace orvex
