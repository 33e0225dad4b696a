#pragma once

// Texts from the catalogue, a stream or the web as the windows show them:
// a label, a list row or a tooltip lays out what it gets, so a text of
// megabytes there costs seconds; and Qt reads a text that looks like markup
// as rich text, so a station name could make a tooltip load a picture.

#include <QString>
#include <QStringView>

namespace tonvista {

// Longest text a label, list row or tooltip shows, in UTF-16 units.
inline constexpr qsizetype ShownTextLimit = 1000;

// text as a label or list row shows it: a text longer than limit keeps its
// first limit units or fewer, up to a character boundary (no surrogate pair
// nor, where it can, a combining sequence split), followed by "…". Reads
// only the units around the cut, whatever the text's length.
[[nodiscard]] QString shownText(QStringView text, qsizetype limit = ShownTextLimit);

// text cut as shownText does, escaped and marked as rich text, so that a
// tooltip shows it as typed: no markup in it counts, runs of spaces and
// line breaks stay. An empty text gives no tooltip.
[[nodiscard]] QString plainToolTip(QStringView text);

} // namespace tonvista
