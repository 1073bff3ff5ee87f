/*
 * Builds the header row the dialogs share: an icon-font symbol at size 24 in the given colour,
 * then the title in the dark theme's headlineMedium style and onSurface colour. The row has no
 * parent when parent is null, and the caller places it in its own layout.
 */
#include "dialog_title_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"

namespace zoda {

QWidget* dialogTitleRow(char32_t icon, const QColor& iconColor, const QString& title,
                        QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("dialogTitleRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The code point is turned into text so that the icon font renders it as a glyph.
    auto* symbol = new QLabel(icons::iconText(icon), row);
    symbol->setObjectName(QStringLiteral("dialogTitleIcon"));
    symbol->setFont(icons::iconFont(24));
    symbol->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(iconColor.name(QColor::HexArgb)));
    layout->addWidget(symbol, 0, Qt::AlignVCenter);

    const ThemeData theme = ZODATheme::darkTheme();
    auto* text = new QLabel(title, row);
    text->setObjectName(QStringLiteral("dialogTitle"));
    text->setTextFormat(Qt::PlainText);
    // Word wrap and stretch 1 let a long title take the remaining width and break across lines,
    // while the icon keeps its size.
    text->setWordWrap(true);
    text->setFont(theme.textTheme.headlineMedium.font());
    text->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                            .arg(theme.colorScheme.onSurface.name(QColor::HexArgb)));
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

}  // namespace zoda
