/*
 * Rebuilds damaged JSON in one forward pass, copying what is readable to an output text and
 * putting null in place of unreadable values. A stack of frames, one for each open object or list,
 * records what may come next and how much of the output is complete. `run` takes one token at a
 * time through `step`; at a break that cannot be mended, `closeAtBreak` cuts the output back to
 * the last complete member and closes the open frames. Reading ends with the first whole value,
 * and text after it is ignored. `salvageObject` then parses the result like any other JSON.
 */
#include "core/files/json_salvage.h"

#include <QJsonDocument>
#include <charconv>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/files/json_store.h"

namespace orvex::jsonSalvage {

namespace {

// Deeper than anything of ours; the limit keeps hostile nesting cheap.
constexpr size_t kMaxDepth = 256;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at `p`, or 0 when it is not one.
int utf8Length(const unsigned char* p, const unsigned char* end) {
    // The bytes C3 A9 give length 2 and code (3 << 6) | 0x29 = 0xE9, which is at least the minimum
    // 0x80, so 2 is returned.
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    int length = 0;
    unsigned min = 0;
    unsigned code = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = c & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop so that a sequence cut off by the end of the text is not read past
    // it.
    if (end - p < length) return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i])) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // `min` refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogates, such as ED A0 80
    // for 0xD800, and codes above 0x10FFFF are no valid UTF-8 either.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

struct StringToken {
    qsizetype end = -1;  // one past the closing quote; -1 when the text ends first
    bool valid = true;
};

// `start` is the opening quote. Damage only clears `valid` and the scan goes on to the closing
// quote, so the caller can replace the whole string and continue behind it.
StringToken scanString(const QByteArray& s, qsizetype start) {
    StringToken token;
    const auto* data = reinterpret_cast<const unsigned char*>(s.constData());
    const auto* end = data + s.size();
    qsizetype i = start + 1;
    while (i < s.size()) {
        const unsigned char c = data[i];
        if (c == '"') {
            token.end = i + 1;
            return token;
        }
        if (c == '\\') {
            if (i + 1 >= s.size()) return token;
            const char e = s[i + 1];
            if (e == 'u') {
                for (int k = 2; k < 6; ++k) {
                    if (i + k >= s.size() || !isHex(s[i + k])) token.valid = false;
                }
                i += 2;
            } else {
                // `strchr` also finds the terminating zero of its list, so a NUL byte after the
                // backslash needs its own test.
                if (!std::strchr("\"\\/bfnrt", e) || e == '\0') token.valid = false;
                i += 2;
            }
            continue;
        }
        // JSON allows no raw control characters inside a string; a tab or line break must be
        // escaped.
        if (c < 0x20) {
            token.valid = false;
            ++i;
            continue;
        }
        const int length = utf8Length(data + i, end);
        // Goes on by a single byte after a bad one, so that a quote right behind it still ends the
        // string.
        if (length == 0) {
            token.valid = false;
            ++i;
        } else {
            i += length;
        }
    }
    return token;
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '+' || c == '-' || c == '.';
}

// JSON's number grammar, and a value that a double holds (no overflow, no underflow).
bool isGoodNumber(QByteArrayView token) {
    // The grammar is checked by hand because `from_chars` is more lenient: it would take "012" or
    // "1.". Here "012" stops after its leading 0 with i = 1 and n = 3, and is refused.
    qsizetype i = 0;
    const qsizetype n = token.size();
    if (i < n && token[i] == '-') ++i;
    if (i >= n) return false;
    if (token[i] == '0') {
        ++i;
    } else if (token[i] >= '1' && token[i] <= '9') {
        while (i < n && token[i] >= '0' && token[i] <= '9') ++i;
    } else {
        return false;
    }
    if (i < n && token[i] == '.') {
        ++i;
        const qsizetype digits = i;
        while (i < n && token[i] >= '0' && token[i] <= '9') ++i;
        if (i == digits) return false;
    }
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        const qsizetype digits = i;
        while (i < n && token[i] >= '0' && token[i] <= '9') ++i;
        if (i == digits) return false;
    }
    if (i != n) return false;
    double value = 0;
    const auto [end, error] = std::from_chars(token.constData(), token.constData() + n, value);
    // "1e999" passes the grammar but gives a range error here, so it becomes null.
    return error == std::errc() && end == token.constData() + n;
}

// Works on one text and is used for one `run`. It holds a reference to the input, which must
// outlive it.
class Repairer {
public:
    explicit Repairer(const QByteArray& in) : in_(in) { out_.reserve(in.size()); }

    QByteArray run() {
        while (!finished_) {
            skipSpace();
            if (i_ >= in_.size() || !step()) return closeAtBreak();
        }
        return out_;
    }

private:
    // The "OrEnd" states apply right after an opening bracket, where an empty object or list may
    // close. After a comma the state is plain Key or Value, so a trailing comma counts as a break.
    enum class Expect { Value, KeyOrEnd, Key, Colon, CommaOrEnd, ValueOrEnd };
    struct Frame {
        char close;
        Expect expect;
        // Length of the output after the frame's last complete member, or just after its opening
        // bracket while it has none.
        qsizetype lastGood;
    };

    void skipSpace() {
        while (i_ < in_.size() && isSpace(in_[i_])) ++i_;
    }

    Expect expecting() const { return frames_.empty() ? Expect::Value : frames_.back().expect; }
    void expect(Expect next) {
        if (!frames_.empty()) frames_.back().expect = next;
    }

    // Called after each complete value, including a closed object or list, which is itself a value
    // of the frame around it. With no frame left, the outermost value is complete and the run
    // ends.
    void valueDone() {
        if (frames_.empty()) {
            finished_ = true;
            return;
        }
        frames_.back().expect = Expect::CommaOrEnd;
        frames_.back().lastGood = out_.size();
    }

    // One token; false at a break that cannot be mended.
    bool step() {
        const char c = in_[i_];
        switch (expecting()) {
            case Expect::KeyOrEnd:
                if (c == '}') return closeFrame();
                [[fallthrough]];
            case Expect::Key:
                return key();
            case Expect::Colon:
                if (c != ':') return false;
                out_ += ':';
                ++i_;
                expect(Expect::Value);
                return true;
            case Expect::CommaOrEnd:
                if (c == ',') {
                    out_ += ',';
                    ++i_;
                    expect(frames_.back().close == '}' ? Expect::Key : Expect::Value);
                    return true;
                }
                if (c == frames_.back().close) return closeFrame();
                return false;
            case Expect::ValueOrEnd:
                if (c == ']') return closeFrame();
                [[fallthrough]];
            case Expect::Value:
                return value();
        }
        return false;
    }

    // Pops before calling `valueDone`, so that the enclosing frame, not the closed one, is marked
    // complete up to here.
    bool closeFrame() {
        out_ += frames_.back().close;
        ++i_;
        frames_.pop_back();
        valueDone();
        return true;
    }

    bool key() {
        if (in_[i_] != '"') return false;
        const StringToken token = scanString(in_, i_);
        if (token.end < 0) return false;
        // A key that cannot be read costs its member only: it matches no name of ours.
        if (token.valid)
            out_.append(in_.constData() + i_, token.end - i_);
        else
            out_ += "\"\\ufffd\"";
        i_ = token.end;
        expect(Expect::Colon);
        return true;
    }

    bool value() {
        const char c = in_[i_];
        if (c == '{' || c == '[') {
            // Too deep counts as a break: what was complete before this bracket is kept and the
            // rest is dropped.
            if (frames_.size() >= kMaxDepth) return false;
            out_ += c;
            ++i_;
            frames_.push_back({c == '{' ? '}' : ']',
                               c == '{' ? Expect::KeyOrEnd : Expect::ValueOrEnd, out_.size()});
            return true;
        }
        if (c == '"') {
            const StringToken token = scanString(in_, i_);
            // Without a closing quote there is no telling where the value ends, so this is a break
            // and not a null.
            if (token.end < 0) return false;
            if (token.valid)
                out_.append(in_.constData() + i_, token.end - i_);
            else
                out_ += "null";
            i_ = token.end;
            valueDone();
            return true;
        }
        const bool number = c == '-' || (c >= '0' && c <= '9');
        // Punctuation cannot start a value: "[1,,2]" breaks at the second comma and yields "[1]".
        if (!number && !isWordChar(c)) return false;
        qsizetype end = i_;
        // "-Infinity" and "12abc" are one token each, so that they cost one value.
        while (end < in_.size() && isWordChar(in_[end])) ++end;
        // A token that runs into the end of the text may have been cut short.
        if (end >= in_.size()) return false;
        const QByteArrayView token(in_.constData() + i_, end - i_);
        // Whole words only: "NaN", "True" and "+1" are each one token and become null.
        const bool good =
            number ? isGoodNumber(token) : token == "true" || token == "false" || token == "null";
        if (good)
            out_.append(token);
        else
            out_ += "null";
        i_ = end;
        valueDone();
        return true;
    }

    // Keeps what was complete before the break and closes what is open around it.
    QByteArray closeAtBreak() {
        // Not even an opening bracket was read, so there is nothing to close.
        if (frames_.empty()) return finished_ ? out_ : QByteArray();
        // For the input {"a":1,"b":[2,3 the final 3 may be cut short, so the output is cut back to
        // just after the 2 and closed as {"a":1,"b":[2]}. Only the innermost frame's mark is
        // needed, since the outer frames are still waiting for this one to end.
        out_.truncate(frames_.back().lastGood);
        while (!frames_.empty()) {
            out_ += frames_.back().close;
            frames_.pop_back();
        }
        return out_;
    }

    const QByteArray& in_;
    QByteArray out_;
    std::vector<Frame> frames_;
    qsizetype i_ = 0;
    bool finished_ = false;
};

}  // namespace

QByteArray repair(const QByteArray& bytes) {
    return Repairer(bytes).run();
}

// A text whose outermost value is a list or a single value can be repaired, but still gives
// nothing here.
std::optional<QJsonObject> salvageObject(const QByteArray& bytes) {
    return jsonStore::parseObject(repair(bytes));
}

}  // namespace orvex::jsonSalvage
