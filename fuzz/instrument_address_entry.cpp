// Arbitrary bytes as an instrument's address, typed on the keypad or given with --connect. An
// address the link takes must name what it says: a literal address prints back as itself, and
// anything else is a host name. Addresses made from the bytes are always taken.
#include <QHostAddress>
#include <QRegularExpression>
#include <cstdlib>
#include <cstring>

#include "core/link/connection.h"
#include "fuzz_entries.h"

namespace orvex::fuzz {

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

// Labels of letters, digits and "-", neither starting nor ending with "-", not all digits.
bool isHostName(const QString& text) {
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]*$"));
    return name.match(text).hasMatch() && !digitsAndDots.match(text).hasMatch();
}

// Four decimal numbers from 0 to 255 as they print, then whatever further pieces the address
// has, which the link does not examine.
bool isDottedAddress(const QString& text) {
    const QStringList pieces = text.split('.');
    if (pieces.size() < 4) return false;
    const QString first = pieces.mid(0, 4).join('.');
    QHostAddress address;
    return address.setAddress(first) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.toString() == first;
}

bool isIpv6Literal(const QString& text) {
    QHostAddress address;
    if (text != text.trimmed() || !address.setAddress(text)) return false;
    return address.protocol() == QAbstractSocket::IPv6Protocol &&
           QHostAddress(address.toString()) == address;
}

}  // namespace

int instrumentAddress(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (isValidInstrumentAddress(text))
        check(isDottedAddress(text) || isIpv6Literal(text) || isHostName(text));

    if (size >= 4) {
        const QString dotted =
            QHostAddress(quint32(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3])
                .toString();
        check(isValidInstrumentAddress(dotted));
    }
    if (size >= 16) {
        Q_IPV6ADDR bytes;
        std::memcpy(bytes.c, data, 16);
        check(isValidInstrumentAddress(QHostAddress(bytes).toString()));
    }
    return 0;
}

}  // namespace orvex::fuzz
