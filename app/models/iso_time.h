#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace zoda {

// The stored text form of a time: local ISO-8601 without a zone, with milliseconds, e.g.
// "2024-03-05T14:07:09.123", and three more digits when microseconds (0..999 past the
// millisecond, which QDateTime cannot hold) are given and not zero: "2024-03-05T14:07:09.123456".
QString toIsoString(const QDateTime& time, int microseconds = 0);

// Reads an ISO-8601 text leniently: date alone or with a time ("T" or a space), with or without
// seconds and fraction (any number of digits; milliseconds are kept), with or without a zone
// ("Z" or an offset; such times are converted to local time). Nothing for text that does not
// parse.
std::optional<QDateTime> parseIsoLenient(const QString& text);
// The same, with the microseconds past the millisecond (0..999) that the text holds.
std::optional<QDateTime> parseIsoLenient(const QString& text, int* microseconds);

}  // namespace zoda
