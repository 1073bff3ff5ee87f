/*
 * Writes and reads the stored text form of times. toIsoString always writes local time without a
 * zone. parseIsoLenient matches one regular expression and builds a QDate and a QTime from its
 * groups. It then treats zoneless text as local, or applies the offset and converts to local, so
 * what it returns is in the same local form that toIsoString writes.
 */
#include "iso_time.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace zoda {

QString toIsoString(const QDateTime& time, int microseconds) {
    QString text = time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    // Only 1..999 is appended, zero-padded to three digits: 7 gives ".123007".
    if (microseconds > 0 && microseconds < 1000)
        text += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    return text;
}

std::optional<QDateTime> parseIsoLenient(const QString& text) {
    return parseIsoLenient(text, nullptr);
}

std::optional<QDateTime> parseIsoLenient(const QString& text, int* microseconds) {
    // Reset first, so that every failing return leaves 0 behind.
    if (microseconds) *microseconds = 0;
    // Groups: 1 year (optional sign, 4 to 6 digits), 2 month, 3 day, 4 to 6 hour, minute and
    // second, 7 fraction, 8 the whole zone, 9 offset sign, 10 and 11 offset hours and minutes.
    // Separators are optional, so "20240305" also matches.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"                        // date
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"  // time
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));            // zone
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;

    int ms = 0;
    const QString fraction = m.captured(7);
    // Two zeros are padded so short fractions scale: "5" gives "500" ms, and "12" gives "1200",
    // cut to "120".
    if (!fraction.isEmpty()) ms = (fraction + QStringLiteral("00")).left(3).toInt();
    // Fraction digits 4 to 6 are the microseconds: "1234" gives "123400", and mid(3, 3) is "400".
    // Digits past the sixth are dropped.
    const int micros =
        fraction.size() > 3 ? (fraction + QStringLiteral("00")).mid(3, 3).toInt() : 0;
    // Missing time groups are empty and read as 0, so a date alone means midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!time.isValid()) return std::nullopt;

    const QString zone = m.captured(8).trimmed();
    if (zone.isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) return std::nullopt;
        if (microseconds) *microseconds = micros;
        return local;
    }
    int offsetSeconds = 0;
    if (zone.compare(QStringLiteral("z"), Qt::CaseInsensitive) != 0) {
        // For example "+05:30" gives 5*3600 + 30*60 = 19800 seconds, negated for "-".
        offsetSeconds = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
        if (m.captured(9) == QStringLiteral("-")) offsetSeconds = -offsetSeconds;
    }
    const QDateTime zoned(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!zoned.isValid()) return std::nullopt;
    if (microseconds) *microseconds = micros;
    return zoned.toLocalTime();
}

}  // namespace zoda
