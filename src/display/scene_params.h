#pragma once

#include <any>
#include <utility>

namespace orvex {

// What a scene is entered with: nothing, or one record of a type the application defines. The
// display layer carries the record without looking inside; a scene asks for the type it
// expects and gets nothing when another came.
class SceneParams {
public:
    SceneParams() = default;
    template <class Record>
    explicit SceneParams(Record record) : record_(std::move(record)) {}

    bool isEmpty() const { return !record_.has_value(); }
    // The record, or nullptr when it is absent or of another type.
    template <class Record>
    const Record* get() const {
        return std::any_cast<Record>(&record_);
    }

private:
    std::any record_;
};

}  // namespace orvex
