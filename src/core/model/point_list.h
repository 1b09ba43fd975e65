#pragma once

#include <cstddef>
#include <vector>

namespace orvex {

// An outline: point k is (x[k], y[k]), x in µs from the trigger, y in amplitude units.
struct PointList {
    std::vector<double> x;
    std::vector<double> y;

    size_t size() const { return x.size(); }
    bool empty() const { return x.empty(); }
    double lastX() const { return x.empty() ? 0 : x.back(); }
    void append(double px, double py) {
        x.push_back(px);
        y.push_back(py);
    }
    // Appends every point of `other` with `shift` added to its x.
    void append(const PointList& other, double shift) {
        for (size_t k = 0; k < other.size(); ++k) append(other.x[k] + shift, other.y[k]);
    }
    void truncate(size_t count) {
        if (count < size()) {
            x.resize(count);
            y.resize(count);
        }
    }
    bool operator==(const PointList&) const = default;
};

}  // namespace orvex
