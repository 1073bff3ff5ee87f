/*
 * Escapes text for three places in generated script: inside a single-quoted string, inside a line
 * comment, and as a JSON string literal. Besides \n and \r, U+2028 and U+2029 are handled because
 * script treats them as line terminators too.
 */
#include "js_text.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zoda::js {

namespace {

bool isLineTerminator(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

}  // namespace

QString singleQuotedContent(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\'':
                out += QStringLiteral("\\'");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case 0x2028:
                out += QStringLiteral("\\u2028");
                break;
            case 0x2029:
                out += QStringLiteral("\\u2029");
                break;
            default:
                // Every other character, double quotes and tabs included, is copied unchanged.
                out += c;
        }
    }
    return out;
}

QString commentText(const QString& text) {
    QString out = text;
    // Replaces in place, one blank per terminator, so the length stays the same.
    for (QChar& c : out)
        if (isLineTerminator(c)) c = u' ';
    return out;
}

QString jsonStringLiteral(const QString& text) {
    // One-element array: the compact form is ["..."], whose inside is the literal.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the first and last bytes, which are the array's brackets. For a"b the array text is
    // ["a\"b"], and the result is "a\"b", quotes included.
    QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    // JSON allows these two raw inside strings; older script engines do not.
    literal.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    literal.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return literal;
}

}  // namespace zoda::js
