/*
 * Turns a reply body into text by its Content-Type header. The header is split into a lower-case
 * media type and an optional charset by parse(), and decodeBody() picks the decoder from those two
 * values.
 */
#include "http_text.h"

#include <QList>
#include <QStringDecoder>

#include "app/platform/format_exception.h"

namespace zoda::http {

namespace {

// The parts of a Content-Type header that decodeBody() uses.
struct ContentType {
    QByteArray mediaType;  // lower case, without parameters
    QByteArray charset;    // as sent, without quotes; empty when none
};

ContentType parse(const QByteArray& header) {
    ContentType type;
    const QList<QByteArray> parts = header.split(';');
    type.mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        // Parameters other than charset, or without "=", are skipped. When charset appears twice,
        // the last one wins.
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        // The example header "Application/JSON; charset=\"utf-8\"" gives the media type
        // "application/json" and the charset utf-8.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        type.charset = value;
    }
    return type;
}

}  // namespace

QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const ContentType type = parse(contentType);
    std::optional<QStringConverter::Encoding> encoding;
    if (!type.charset.isEmpty()) {
        // An unknown charset name gives no encoding, so the body is read as Latin-1.
        encoding = QStringConverter::encodingForName(type.charset.constData());
    } else if (type.mediaType == "application/json") {
        encoding = QStringConverter::Utf8;
    }
    if (!encoding || *encoding == QStringConverter::Latin1 || *encoding == QStringConverter::System)
        return QString::fromLatin1(body);

    // Stateless: the decoder carries nothing over from earlier calls.
    QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) throw FormatException("Unexpected extension byte (at offset 0)");
    return text;
}

}  // namespace zoda::http
