/*
 * Doubles each ampersand: "Privacy & Security" becomes "Privacy && Security", which a button shows
 * with one visible ampersand.
 */
#include "shown_text.h"

#include <QAbstractButton>

namespace zoda {

QString buttonText(const QString& text) {
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void setButtonText(QAbstractButton* button, const QString& text) {
    button->setText(buttonText(text));
}

}  // namespace zoda
