#include "site_name.h"

#include <unicode/uscript.h>
#include <unicode/uset.h>
#include <unicode/uspoof.h>

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace zoda::plugins {

namespace {

// The checker, made once: ICU allows checks from several threads on one that is not changed.
class SpoofChecker {
public:
    SpoofChecker() {
        UErrorCode status = U_ZERO_ERROR;
        checker_ = uspoof_open(&status);
        if (U_FAILURE(status)) {
            checker_ = nullptr;
            return;
        }
        uspoof_setRestrictionLevel(checker_, USPOOF_HIGHLY_RESTRICTIVE);
        USet* allowed = uset_openEmpty();
        uset_addAll(allowed, uspoof_getRecommendedSet(&status));
        uset_addAll(allowed, uspoof_getInclusionSet(&status));
        // Latin letters that read as other Latin letters (dotless i and j, a script g, kra,
        // small capitals) are no part of a name shown.
        for (const char16_t c : u"ɑɡɩȷǀǃĸɪʟɒƅıℓ") uset_remove(allowed, c);
        uset_removeRange(allowed, 0x1D00, 0x1DBF);
        uset_freeze(allowed);
        uspoof_setAllowedChars(checker_, allowed, &status);
        uset_close(allowed);
        uspoof_setChecks(checker_,
                         USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS |
                             USPOOF_CHAR_LIMIT | USPOOF_HIDDEN_OVERLAY,
                         &status);
        if (U_FAILURE(status)) {
            uspoof_close(checker_);
            checker_ = nullptr;
        }
    }
    ~SpoofChecker() {
        if (checker_) uspoof_close(checker_);
    }
    SpoofChecker(const SpoofChecker&) = delete;
    SpoofChecker& operator=(const SpoofChecker&) = delete;

    bool passes(const QString& label) const {
        if (!checker_) return false;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t result =
            uspoof_check2(checker_, reinterpret_cast<const UChar*>(label.utf16()),
                          int32_t(label.size()), nullptr, &status);
        return U_SUCCESS(status) && result == 0;
    }

    // The label's skeleton: what it reads as (each character replaced by its prototype).
    QString skeleton(const QString& label) const {
        if (!checker_) return QString();
        UErrorCode status = U_ZERO_ERROR;
        QString out(label.size() * 4 + 8, Qt::Uninitialized);
        const int32_t length = uspoof_getSkeleton(
            checker_, 0, reinterpret_cast<const UChar*>(label.utf16()), int32_t(label.size()),
            reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
        if (U_FAILURE(status)) return QString();
        out.truncate(length);
        return out;
    }

private:
    USpoofChecker* checker_ = nullptr;
};

const SpoofChecker& checker() {
    static const SpoofChecker instance;
    return instance;
}

// The code points of text.
QList<char32_t> codePoints(const QString& text) {
    QList<char32_t> points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        points << c;
    }
    return points;
}

UScriptCode scriptOf(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(UChar32(c), &status);
    return U_SUCCESS(status) ? script : USCRIPT_INVALID_CODE;
}

bool isJapanese(char32_t c) {
    const UScriptCode script = scriptOf(c);
    return script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA || script == USCRIPT_HAN;
}

bool isKana(char32_t c) {
    const UScriptCode script = scriptOf(c);
    return script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA;
}

bool isAsciiLatinLookAlike(const QString& text) {
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

// The top-level domains (xn-- forms as they are written) of the countries that write a script.
// A label wholly of that script that reads as Latin letters is shown under them, and under a
// top-level domain in that script.
const QHash<int, QStringList>& scriptCountries() {
    static const QHash<int, QStringList> countries{
        {USCRIPT_CYRILLIC,
         {QStringLiteral("bg"), QStringLiteral("by"), QStringLiteral("kg"), QStringLiteral("kz"),
          QStringLiteral("mk"), QStringLiteral("mn"), QStringLiteral("rs"), QStringLiteral("ru"),
          QStringLiteral("su"), QStringLiteral("tj"), QStringLiteral("ua"), QStringLiteral("uz"),
          QStringLiteral("me")}},
        {USCRIPT_GREEK, {QStringLiteral("gr"), QStringLiteral("cy")}},
        {USCRIPT_ARMENIAN, {QStringLiteral("am")}},
        {USCRIPT_GEORGIAN, {QStringLiteral("ge")}},
        {USCRIPT_HEBREW, {QStringLiteral("il")}},
        {USCRIPT_ETHIOPIC, {QStringLiteral("et"), QStringLiteral("er")}},
        {USCRIPT_THAI, {QStringLiteral("th")}},
    };
    return countries;
}

// Letters that read as Latin ones although ICU's prototypes for them are others.
const QHash<int, QString>& extraLatinLookAlikes() {
    static const QHash<int, QString> letters{
        {USCRIPT_CYRILLIC, QStringLiteral(u"асԁеһіјӏорԛѕԝхуъьЬҽпгѵѡзбԍ")},
        {USCRIPT_GREEK, QStringLiteral(u"αικνορτυχωε")},
    };
    return letters;
}

// A label wholly of one script other than Latin that reads as Latin letters or digits, under
// a top-level domain of another script's countries.
bool isWholeScriptLatinLookAlike(const QString& label, const QString& tld) {
    int script = USCRIPT_INVALID_CODE;
    for (const char32_t c : codePoints(label)) {
        const UScriptCode s = scriptOf(c);
        if (s == USCRIPT_COMMON || s == USCRIPT_INHERITED) continue;
        if (script != USCRIPT_INVALID_CODE && s != script) return false;
        script = s;
    }
    if (script == USCRIPT_INVALID_CODE || script == USCRIPT_LATIN) return false;
    const QString decodedTld = QUrl::fromAce(tld.toLatin1(), QUrl::IgnoreIDNWhitelist);
    for (const char32_t c : codePoints(decodedTld))
        if (scriptOf(c) == script) return false;
    if (scriptCountries().value(script).contains(tld)) return false;
    const QString skeleton = checker().skeleton(label).toLower();
    if (isAsciiLatinLookAlike(skeleton)) return true;
    const QString extra = extraLatinLookAlikes().value(script);
    if (extra.isEmpty()) return false;
    return std::all_of(label.cbegin(), label.cend(), [&](QChar c) {
        return extra.contains(c) || c == u'-' || (c >= u'0' && c <= u'9');
    });
}

// Japanese marks that read as a slash, a dash or a line: shown only among Japanese letters.
bool isSlashOrDashLookAlike(char32_t c) {
    switch (c) {
        case 0x30CE:  // ノ
        case 0x30F3:  // ン
        case 0x30BD:  // ソ
        case 0x30BE:  // ゾ
        case 0x30FD:  // ヽ
        case 0x30FE:  // ヾ
        case 0x30FC:  // ー
        case 0x4E00:  // 一
        case 0x4E36:  // 丶
        case 0x4E28:  // 丨
        case 0x4E3F:  // 丿
        case 0x4E5B:  // 乛
        case 0x3007:  // 〇
            return true;
        default:
            return false;
    }
}

bool matchesDangerousPattern(const QString& label, const QString& tld) {
    const QList<char32_t> points = codePoints(label);
    bool nonAsciiLatin = false;
    bool cjk = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points.at(i);
        const UScriptCode script = scriptOf(c);
        if (script == USCRIPT_LATIN && c > 0x7F) nonAsciiLatin = true;
        if (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
            script == USCRIPT_HANGUL || script == USCRIPT_BOPOMOFO)
            cjk = true;
        if (isSlashOrDashLookAlike(c)) {
            const bool before = i == 0 || isJapanese(points.at(i - 1));
            const bool after = i + 1 == points.size() || isJapanese(points.at(i + 1));
            if (!before || !after) return true;
            // The prolonged sound mark follows a kana.
            if (c == 0x30FC && (i == 0 || !isKana(points.at(i - 1)))) return true;
        }
        // A dot above on a letter that has one already reads as that letter.
        if (c == 0x0307 && i > 0) {
            const char32_t prev = points.at(i - 1);
            if (prev == u'i' || prev == u'j' || prev == u'l' || prev == 0x0131 || prev == 0x0237)
                return true;
        }
        // Letters of one or two languages, shown only under their countries' domains.
        if ((c == 0x00FE || c == 0x00DE) && tld != u"is") return true;  // þ
        if ((c == 0x0259 || c == 0x018F) && tld != u"az") return true;  // ə
        // The middle dot only as Catalan writes it, between two l.
        if (c == 0x00B7 && (i == 0 || i + 1 == points.size() || points.at(i - 1) != u'l' ||
                            points.at(i + 1) != u'l'))
            return true;
    }
    // Latin beside Chinese, Japanese or Korean letters only as plain ASCII letters.
    if (nonAsciiLatin && cjk) return true;
    return false;
}

}  // namespace

bool SiteName::isLabelShown(const QString& label, const QString& tld) {
    if (label.isEmpty()) return false;
    // The middle dot is no identifier character for ICU; its one use is checked below.
    QString checked = label;
    checked.replace(QChar(0x00B7), QChar(u'l'));
    if (!checker().passes(checked)) return false;
    if (matchesDangerousPattern(label, tld)) return false;
    return !isWholeScriptLatinLookAlike(label, tld);
}

QString SiteName::host(const QString& host) {
    if (host.isEmpty()) return host;
    const QString ace = QString::fromLatin1(QUrl::toAce(host)).toLower();
    if (ace.isEmpty()) return host;
    QStringList labels = ace.split(u'.');
    QString tld;
    for (qsizetype i = labels.size() - 1; i >= 0 && tld.isEmpty(); --i) tld = labels.at(i);
    for (QString& label : labels) {
        if (!label.startsWith(QStringLiteral("xn--"))) continue;
        const QString decoded = QUrl::fromAce(label.toLatin1(), QUrl::IgnoreIDNWhitelist);
        if (!decoded.isEmpty() && decoded != label && isLabelShown(decoded, tld)) label = decoded;
    }
    return labels.join(u'.');
}

QString SiteName::origin(const QUrl& url) {
    const QString encoded = url.host(QUrl::FullyEncoded);
    if (encoded.isEmpty()) return QString();
    QString shown = encoded.contains(u':') ? u'[' + encoded + u']' : host(encoded);
    if (shown.startsWith(QStringLiteral("www."))) shown.remove(0, 4);
    const int port = url.port();
    if (port >= 0) shown += u':' + QString::number(port);
    return shown;
}

}  // namespace zoda::plugins
