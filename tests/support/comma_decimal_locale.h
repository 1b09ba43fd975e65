#pragma once

#include <clocale>
#include <string>

namespace orvex::test {

// Switches the process to a locale whose decimal point is ",", as a user's may be, for as
// long as it lives, and puts the previous locale back. active() is false when the system has
// no such locale (scripts/install-deps.sh generates de_DE.UTF-8); tests then skip.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
                name_ = name;
                return;
            }
        }
        std::setlocale(LC_ALL, previous_.c_str());
    }
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return name_ != nullptr; }
    // For child processes: the value of LC_ALL that selects the same locale.
    const char* name() const { return name_; }

    static constexpr const char* kSkipReason =
        "no comma-decimal locale on this system; scripts/install-deps.sh generates de_DE.UTF-8";

private:
    std::string previous_;
    const char* name_ = nullptr;
};

}  // namespace orvex::test
