#pragma once

#include <QAbstractButton>
#include <QString>

namespace zoda::test {

// What a button shows of its text: the toolkit takes "&" before a character as the mark of
// a shortcut and hides it, and shows "&&" as one "&".
inline QString shownText(const QAbstractButton* button) {
    const QString text = button->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

}  // namespace zoda::test
