#include "names.h"

#include <cctype>
#include <cstring>

namespace orvex::script {

std::string snakeCase(const char* name) {
    std::string out;
    const size_t length = std::strlen(name);
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (std::isupper(c) && i > 0) {
            const auto before = static_cast<unsigned char>(name[i - 1]);
            const bool nextLower =
                i + 1 < length && std::islower(static_cast<unsigned char>(name[i + 1]));
            // A word starts after a small letter or digit, or at the last capital of a run.
            if (std::islower(before) || std::isdigit(before) || (std::isupper(before) && nextLower))
                out += '_';
        }
        out += char(std::tolower(c));
    }
    return out;
}

}  // namespace orvex::script
