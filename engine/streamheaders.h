#pragma once

// A stream's header lines as the started stream carries them to the window.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace tonvista {

struct StreamHeaders {
    // The answer's status line and header lines as the server sent them.
    QList<QByteArray> lines;
    // Each label's text: the rest of the last line that begins, compared
    // case-sensitively and without trimming, with "icy-name:", "icy-br:" or
    // "icy-genre:". std::nullopt when no such line came, so the label keeps
    // what it showed; an empty text when the line came empty.
    std::optional<QString> name;
    std::optional<QString> bitRate; // without " kbps"
    std::optional<QString> genre;
    // The bit rate as a number, as the engine sized the stream's buffer by it.
    std::optional<int> kbps;

    // From a header block: zero-terminated lines ended by an empty line (or
    // by the block's end); lines after the empty line are not read.
    [[nodiscard]] static StreamHeaders fromBlock(const QByteArray &block);
};

} // namespace tonvista

Q_DECLARE_METATYPE(tonvista::StreamHeaders)
