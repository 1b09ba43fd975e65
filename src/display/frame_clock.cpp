#include "display/frame_clock.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "display/display_log.h"

namespace orvex {

namespace {

// Sums of frame-sized steps are not exact in binary; this keeps them on the grid.
constexpr double kSlackMs = 1e-6;
// A repeating timer fires at most once per this many ms, so a 0 ms repeat cannot spin.
constexpr double kMinRepeatMs = 1;
// After a stall (a debugger, a blocked event loop) time resumes instead of catching up.
constexpr double kMaxCatchUpMs = 100;
// Timers wake late, by a millisecond or more under load, and never early: the real-time tick
// is aimed this far before the next grid point, and a tick that lands within kEarlyWindowMs
// of that point runs its frame at once, so frames keep to the grid without a busy wait.
constexpr double kAimEarlyMs = 1;
constexpr double kEarlyWindowMs = 2;

double frameTime(qint64 index) {
    return static_cast<double>(index) * 1000.0 / FrameClock::kFramesPerSecond;
}

}  // namespace

FrameClock::FrameClock() {
    // Armed afresh after each tick for the next grid point, measured against the elapsed
    // clock: a fixed 16 ms interval would drift against the 16.67 ms grid and now and then
    // skip a frame, leaving 33 ms between two.
    realTime_.setTimerType(Qt::PreciseTimer);
    realTime_.setSingleShot(true);
    realTime_.setInterval(0);
    QObject::connect(&realTime_, &QTimer::timeout, &realTime_, [this] { realTimeTick(); });
}

FrameClock::Id FrameClock::add(Entry entry) {
    const Id id = ++lastId_;
    if (entry.owner) byOwner_[entry.owner].push_back(id);
    entries_.emplace(id, std::move(entry));
    return id;
}

void FrameClock::kill(Id id, Entry& entry) {
    if (entry.dead) return;
    entry.dead = true;
    dying_.push_back(id);
}

FrameClock::Id FrameClock::addFrameCallback(std::function<void()> callback, const void* owner) {
    Entry entry;
    entry.kind = Kind::Frame;
    entry.owner = owner;
    entry.callback = std::move(callback);
    return add(std::move(entry));
}

FrameClock::Id FrameClock::addFrameEndCallback(std::function<void()> callback, const void* owner) {
    Entry entry;
    entry.kind = Kind::FrameEnd;
    entry.owner = owner;
    entry.callback = std::move(callback);
    return add(std::move(entry));
}

FrameClock::Id FrameClock::addTimer(double delayMs, std::function<void()> callback, int iterations,
                                    const void* owner) {
    Entry entry;
    entry.kind = Kind::Timer;
    entry.owner = owner;
    entry.callback = std::move(callback);
    entry.interval = std::max(delayMs, 0.0);
    entry.due = now_ + entry.interval;
    entry.remaining = std::max(iterations, 0);
    if (entry.remaining != 1) entry.interval = std::max(entry.interval, kMinRepeatMs);
    return add(std::move(entry));
}

FrameClock::Id FrameClock::addTween(double durationMs, std::function<void(double)> step,
                                    std::function<void()> done, const void* owner) {
    Entry entry;
    entry.kind = Kind::Tween;
    entry.owner = owner;
    entry.step = std::move(step);
    entry.callback = std::move(done);
    entry.start = now_;
    entry.duration = std::max(durationMs, 0.0);
    return add(std::move(entry));
}

double FrameClock::progress(double elapsed, double duration) {
    if (duration <= 0 || elapsed >= duration - kSlackMs) return 1.0;
    return std::clamp(elapsed / duration, 0.0, 1.0);
}

void FrameClock::cancel(Id id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    kill(id, it->second);
    sweep();
}

void FrameClock::cancelOwnedBy(const void* owner) {
    if (!owner) return;
    // Through the owner's own list: a display with thousands of callbacks removes its objects
    // one by one.
    const auto owned = byOwner_.find(owner);
    if (owned == byOwner_.end()) return;
    for (const Id id : owned->second) {
        if (auto it = entries_.find(id); it != entries_.end()) kill(id, it->second);
    }
    sweep();
}

void FrameClock::pause(Id id) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.dead || it->second.paused) return;
    Entry& entry = it->second;
    entry.paused = true;
    if (entry.kind == Kind::Timer) entry.heldFor = entry.due - now_;
    if (entry.kind == Kind::Tween) entry.heldFor = now_ - entry.start;
}

void FrameClock::resume(Id id) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.dead || !it->second.paused) return;
    Entry& entry = it->second;
    entry.paused = false;
    if (entry.kind == Kind::Timer) entry.due = now_ + entry.heldFor;
    if (entry.kind == Kind::Tween) entry.start = now_ - entry.heldFor;
}

bool FrameClock::isActive(Id id) const {
    auto it = entries_.find(id);
    return it != entries_.end() && !it->second.dead;
}

bool FrameClock::isPaused(Id id) const {
    auto it = entries_.find(id);
    return it != entries_.end() && !it->second.dead && it->second.paused;
}

void FrameClock::advance(double ms) {
    if (depth_ > 0) {
        qCWarning(lcDisplay) << "FrameClock::advance called from one of its own callbacks";
        return;
    }
    const double target = now_ + std::max(ms, 0.0);
    for (;;) {
        const double nextFrame = frameTime(frameIndex_ + 1);
        Id timer = 0;
        double due = 0;
        for (const auto& [id, entry] : entries_) {
            if (entry.kind != Kind::Timer || entry.dead || entry.paused) continue;
            if (timer == 0 || entry.due < due) {
                timer = id;
                due = entry.due;
            }
        }
        if (timer != 0 && due <= nextFrame + kSlackMs && due <= target + kSlackMs) {
            now_ = std::max(now_, due);
            fireTimer(timer);
        } else if (nextFrame <= target + kSlackMs) {
            now_ = std::max(now_, nextFrame);
            ++frameIndex_;
            runFrame();
        } else {
            break;
        }
        sweep();
    }
    now_ = std::max(now_, target);
}

void FrameClock::fireTimer(Id id) {
    Entry& entry = entries_.at(id);
    if (entry.remaining == 1) {
        kill(id, entry);
    } else {
        if (entry.remaining > 1) --entry.remaining;
        entry.due += entry.interval;
    }
    ++depth_;
    entry.callback();
    --depth_;
}

void FrameClock::runFrame() {
    std::vector<Id> tweens;
    std::vector<Id> frames;
    std::vector<Id> ends;
    for (const auto& [id, entry] : entries_) {
        if (entry.kind == Kind::Tween) tweens.push_back(id);
        if (entry.kind == Kind::Frame) frames.push_back(id);
        if (entry.kind == Kind::FrameEnd) ends.push_back(id);
    }
    ++depth_;
    for (Id id : tweens) {
        auto it = entries_.find(id);
        if (it == entries_.end() || it->second.dead || it->second.paused) continue;
        Entry& entry = it->second;
        const double p = progress(now_ - entry.start, entry.duration);
        if (entry.step) entry.step(p);
        if (p >= 1.0 && !entry.dead) {
            kill(id, entry);
            if (entry.callback) entry.callback();
        }
    }
    for (const std::vector<Id>* group : {&frames, &ends}) {
        for (Id id : *group) {
            auto it = entries_.find(id);
            if (it == entries_.end() || it->second.dead || it->second.paused) continue;
            it->second.callback();
        }
    }
    --depth_;
}

void FrameClock::sweep() {
    if (depth_ > 0) return;
    for (const Id id : std::exchange(dying_, {})) {
        const auto it = entries_.find(id);
        if (it == entries_.end()) continue;
        if (const void* owner = it->second.owner) {
            if (auto owned = byOwner_.find(owner); owned != byOwner_.end()) {
                std::erase(owned->second, id);
                if (owned->second.empty()) byOwner_.erase(owned);
            }
        }
        entries_.erase(it);
    }
}

void FrameClock::startRealTime() {
    if (running_) return;
    running_ = true;
    wall_.start();
    wallOffset_ = now_;
    realTime_.start(0);
}

void FrameClock::stopRealTime() {
    running_ = false;
    realTime_.stop();
}

double FrameClock::wallNow() const {
    return wallOffset_ + static_cast<double>(wall_.nsecsElapsed()) / 1e6;
}

void FrameClock::realTimeTick() {
    double behind = wallNow() - now_;
    if (behind > kMaxCatchUpMs) {
        wallOffset_ -= behind - kFrameMs;
        behind = kFrameMs;
    }
    const double nextFrame = frameTime(frameIndex_ + 1);
    const double wall = now_ + behind;
    const double target = nextFrame - wall <= kEarlyWindowMs ? std::max(wall, nextFrame) : wall;
    if (target > now_) advance(target - now_);
    if (!running_) return;
    // The next frame, aimed a little early, or a timer due before it, at its time.
    double wait = std::round(frameTime(frameIndex_ + 1) - wallNow() - kAimEarlyMs);
    for (const auto& [id, entry] : entries_) {
        if (entry.kind == Kind::Timer && !entry.dead && !entry.paused)
            wait = std::min(wait, std::ceil(entry.due - wallNow()));
    }
    realTime_.start(static_cast<int>(std::clamp(wait, 0.0, std::ceil(kFrameMs))));
}

}  // namespace orvex
