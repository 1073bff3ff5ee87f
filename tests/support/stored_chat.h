#pragma once

#include <QString>

namespace zoda::test {

// The text of stored chat message i: questions and Markdown answers by turns.
inline QString storedChatMessage(int i) {
    if (i % 2 == 0)
        return QStringLiteral("Question %1: what does this page say about foxes?").arg(i);
    return QStringLiteral(
               "## Answer %1\n\nFoxes are **small omnivores**.\n\n- They live in dens\n"
               "- They eat berries and mice\n- They are active at night\n")
        .arg(i);
}

}  // namespace zoda::test
