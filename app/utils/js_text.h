#pragma once

#include <QString>

namespace zoda::js {

// text made safe inside a single-quoted script string: backslashes, quotes and line
// terminators are escaped, so a name cannot end the string or the line.
QString singleQuotedContent(const QString& text);

// text made safe inside a line comment: every line terminator becomes a blank, so the rest of
// the text cannot leave the comment.
QString commentText(const QString& text);

// text as a JSON string literal, in double quotes.
QString jsonStringLiteral(const QString& text);

}  // namespace zoda::js
