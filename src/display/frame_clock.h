#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

namespace orvex {

// Time for everything that moves: per-frame callbacks at 60 frames per second, one-shot and
// repeating timers, and tweens. In the app a 60 Hz timer keeps it in step with the wall clock;
// tests step it by hand with advance(), so nothing depends on real time. In real time a precise
// single-shot timer is armed for each next grid point against an elapsed clock, so frames keep
// to the grid instead of drifting against it.
//
// Frames fall on a fixed grid (frame k at k × 1000/60 ms). A timer fires at its own due time,
// before a frame due at the same moment. Within a frame, tweens step first, then the per-frame
// callbacks, then the frame-end callbacks, each group in the order it was registered. Anything
// registered with an owner goes away with cancelOwnedBy(owner); display objects do that when they
// are removed.
class FrameClock {
public:
    using Id = quint64;
    static constexpr int kFramesPerSecond = 60;
    static constexpr double kFrameMs = 1000.0 / kFramesPerSecond;

    FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    Id addFrameCallback(std::function<void()> callback, const void* owner = nullptr);
    // Runs once every frame's callbacks have run: for what must see all of the frame's work.
    Id addFrameEndCallback(std::function<void()> callback, const void* owner = nullptr);
    // iterations: 1 for a one-shot timer, 0 (or less) to repeat until cancelled.
    Id addTimer(double delayMs, std::function<void()> callback, int iterations = 1,
                const void* owner = nullptr);
    // step(progress) runs every frame with progress from 0 to 1; the frame that reaches 1
    // ends the tween and then calls done.
    Id addTween(double durationMs, std::function<void(double progress)> step,
                std::function<void()> done = {}, const void* owner = nullptr);

    void cancel(Id id);
    void cancelOwnedBy(const void* owner);
    void pause(Id id);
    void resume(Id id);
    bool isActive(Id id) const;
    bool isPaused(Id id) const;

    // Fraction of duration that elapsed covers, from 0 to 1; 1 for no duration. Sums of frame
    // steps that should meet the duration exactly do.
    static double progress(double elapsed, double duration);

    // Moves time on by ms, running every timer and frame that falls due on the way.
    void advance(double ms);
    double now() const { return now_; }
    qint64 frameCount() const { return frameIndex_; }
    // True while a callback of this clock is running.
    bool isBusy() const { return depth_ > 0; }

    void startRealTime();
    void stopRealTime();
    bool isRealTime() const { return running_; }

private:
    enum class Kind { Frame, FrameEnd, Timer, Tween };
    struct Entry {
        Kind kind = Kind::Frame;
        const void* owner = nullptr;
        std::function<void()> callback;    // frame and timer callbacks; tween's done
        std::function<void(double)> step;  // tweens
        double due = 0;                    // timers: absolute due time
        double interval = 0;               // timers
        int remaining = 1;                 // timers: firings left, 0 = without end
        double start = 0;                  // tweens
        double duration = 0;               // tweens
        double heldFor = 0;                // while paused: time left (timers) or run (tweens)
        bool paused = false;
        bool dead = false;
    };

    Id add(Entry entry);
    // Marks an entry for the next sweep.
    void kill(Id id, Entry& entry);
    void fireTimer(Id id);
    void runFrame();
    void sweep();
    void realTimeTick();
    double wallNow() const;

    std::map<Id, Entry> entries_;  // ids grow, so the map keeps registration order
    std::unordered_map<const void*, std::vector<Id>> byOwner_;
    std::vector<Id> dying_;  // dead entries the next sweep erases
    Id lastId_ = 0;
    double now_ = 0;
    qint64 frameIndex_ = 0;
    int depth_ = 0;
    QTimer realTime_;
    QElapsedTimer wall_;
    double wallOffset_ = 0;
    bool running_ = false;
};

}  // namespace orvex
