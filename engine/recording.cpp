#include "engine/recording.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <utility>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {
// Linux file names hold at most 255 bytes.
constexpr qsizetype MaxFileNameBytes = 255;


// The longest start of text, cut between two characters, whose encoded
// form has at most maxBytes.
QString shortenToBytes(const QString &text, qsizetype maxBytes)
{
    if (QFile::encodeName(text).size() <= maxBytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (QFile::encodeName(text.left(at)).size() > maxBytes)
            break;
        fits = at;
    }
    return text.left(fits);
}
} // namespace

Recording &Recording::instance()
{
    static Recording recording;
    return recording;
}

void Recording::titleRead(const QString &title)
{
    titleRead(title, QDateTime::currentDateTime());
}

void Recording::titleRead(const QString &title, const QDateTime &now)
{
    const std::lock_guard lock(m_lock);
    m_currentTitle = title;
    const bool changed = m_currentTitle != m_previousTitle;
    if (changed)
        m_previousTitle = m_currentTitle;
    // Servers announce the same title again and again; the name stays, so a
    // recording switched off and on within one title goes on in its file.
    if (!changed && !m_recordingFileName.isEmpty())
        return;
    m_recordingFileName = RecordingFileNameFor(m_recordingsFolder, m_currentTitle, now);
    // The title takes over at this place in the stream: the first frame
    // that begins there or later starts its file.
    if (m_titleChanges.size() >= MaxPendingTitles)
        m_titleChanges.pop_front();
    m_titleChanges.push_back({m_scanner.fed(), m_recordingFileName});
}

void Recording::onStreamDownload(const char *data, quint32 length)
{
    if (data != nullptr && length == 0)
        return;
    const std::lock_guard lock(m_lock);
    if (data == nullptr) {
        // A following stream writes again only after its next title change.
        // A frame the download cut off is dropped with the scanner's rest.
        m_writer.CloseFile();
        m_recordingFileOpen = true;
        m_titleChanges.clear();
        m_scanner.reset();
        m_framelessSince.reset();
        return;
    }
    // Frames are followed also while recording is off, so that switching it
    // on starts the file at the next frame.
    const std::uint64_t chunkStart = m_scanner.fed();
    const std::vector<MpegFrameScanner::Span> &spans = m_scanner.feed(data, length);
    if (!m_recordRequested.load()) {
        m_recordedLastChunk = false;
        m_recordingFileOpen = false;
        m_writer.CloseFile();
        m_framelessSince.reset();
        takeTitleChangesUpTo(m_scanner.fed());
        return;
    }
    if (!std::exchange(m_recordedLastChunk, true))
        m_recordingFrom = chunkStart;
    if (framesMissing(!spans.empty())) {
        fail(Failure::NoFrames, 0);
        return;
    }
    writeFrames(spans);
}

void Recording::takeTitleChangesUpTo(std::uint64_t offset)
{
    while (!m_titleChanges.empty() && m_titleChanges.front().offset <= offset) {
        m_fileName = std::move(m_titleChanges.front().fileName);
        m_titleChanges.pop_front();
        m_recordingFileOpen = false; // the next frame starts the new file
    }
}

bool Recording::framesMissing(bool chunkHasFrames)
{
    if (chunkHasFrames) {
        m_framelessSince.reset();
        return false;
    }
    const auto now = m_clock ? m_clock() : std::chrono::steady_clock::now();
    if (!m_framelessSince)
        m_framelessSince = now;
    return now - *m_framelessSince >= NoFrameLimit;
}

void Recording::writeFrames(const std::vector<MpegFrameScanner::Span> &spans)
{
    // Contiguous frames go to the disk in one write: a chunk is one write
    // unless a title's file ends inside it.
    const char *run = nullptr;
    std::size_t runSize = 0;
    const auto flush = [&] {
        const bool ok = runSize == 0 || m_writer.WriteBytes(run, quint32(runSize));
        runSize = 0;
        return ok;
    };
    for (const MpegFrameScanner::Span &span : spans) {
        if (span.offset < m_recordingFrom)
            continue; // begun before recording was switched on
        // A frame begun before a title change stays with the title before.
        takeTitleChangesUpTo(span.offset);
        if (m_fileName.trimmed().isEmpty())
            continue; // no title read yet
        if (!m_recordingFileOpen) {
            if (!flush())
                return fail(Failure::WriteFailed, m_writer.LastResult);
            if (!openTitleFile())
                return; // the next chunk tries again
        }
        if (!m_writer.isOpen())
            continue; // the download ended: nothing until the next title
        if (runSize > 0 && run + runSize != span.data && !flush())
            return fail(Failure::WriteFailed, m_writer.LastResult);
        if (runSize == 0)
            run = span.data;
        runSize += span.size;
    }
    if (!flush())
        fail(Failure::WriteFailed, m_writer.LastResult);
}

bool Recording::openTitleFile()
{
    m_writer.CloseFile();
    m_recordingFileOpen = m_writer.OpenFile(m_fileName);
    return m_recordingFileOpen;
}

void Recording::fail(Failure failure, int error)
{
    m_writer.CloseFile();
    m_recordingFileOpen = false;
    m_framelessSince.reset();
    m_recordRequested.store(false);
    if (m_failureHandler)
        m_failureHandler({failure, error, m_recordingsFolder});
}

void Recording::setRecordRequested(bool on)
{
    m_recordRequested.store(on);
}

bool Recording::recordRequested() const
{
    return m_recordRequested.load();
}

void Recording::setFailureHandler(FailureHandler handler)
{
    const std::lock_guard lock(m_lock);
    m_failureHandler = std::move(handler);
}

void Recording::setClock(Clock clock)
{
    const std::lock_guard lock(m_lock);
    m_clock = std::move(clock);
}

QString Recording::currentTitle() const
{
    const std::lock_guard lock(m_lock);
    return m_currentTitle;
}

QString Recording::previousTitle() const
{
    const std::lock_guard lock(m_lock);
    return m_previousTitle;
}

QString Recording::recordingFileName() const
{
    const std::lock_guard lock(m_lock);
    return m_recordingFileName;
}

bool Recording::recordingFileOpen() const
{
    const std::lock_guard lock(m_lock);
    return m_recordingFileOpen;
}

void Recording::setRecordingsFolder(const QString &folderEndingWithSlash)
{
    const std::lock_guard lock(m_lock);
    m_recordingsFolder = folderEndingWithSlash;
    if (!m_recordingsFolder.isEmpty() && !m_recordingsFolder.endsWith(u'/'))
        m_recordingsFolder.append(u'/');
}

QString Recording::recordingsFolder() const
{
    const std::lock_guard lock(m_lock);
    return m_recordingsFolder;
}

QString RemoveInvalidFileNameChars(const QString &text)
{
    static constexpr QStringView invalid = u":/\\?*|<>\"";
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!invalid.contains(c))
            kept.append(c);
    }
    return kept;
}

QString RecordingFileNameFor(const QString &folder, const QString &title, const QDateTime &now)
{
    const QString head = u"Tonvista#"_s + now.toString(u"ddMMyyHHmmss"_s).trimmed() + u'#';
    const QString tail = u".mp3"_s;
    const qsizetype room = MaxFileNameBytes - QFile::encodeName(head + tail).size();
    return folder + head + shortenToBytes(RemoveInvalidFileNameChars(title), room) + tail;
}

QString recordingFailureText(const Recording::FailureReport &report)
{
    if (report.failure == Recording::Failure::NoFrames)
        return u"Dieser Sender kann nicht aufgenommen werden: Er sendet kein MP3-Format.\r\n\r\n"
               u"Die Aufnahme wurde beendet."_s;
    const bool full = report.error == ENOSPC || report.error == EDQUOT || report.error == EFBIG;
    return (full ? u"Die Aufnahme wurde beendet: Der Datentr\u00e4ger ist voll."_s
                 : u"Die Aufnahme wurde beendet: Die Datei konnte nicht geschrieben werden."_s)
           + u"\r\n\r\nAufnahme-Ordner: "_s + QDir::toNativeSeparators(report.folder);
}

RecordingSwitch::RecordingSwitch(Recording &recording, QObject *parent)
    : QObject(parent), m_recording(recording)
{
    qRegisterMetaType<Recording::FailureReport>();
    QPointer<RecordingSwitch> self(this);
    m_recording.setFailureHandler([self](const Recording::FailureReport &report) {
        // From the download thread to the switch's own.
        QMetaObject::invokeMethod(
            self.data(), [self, report] { if (self) Q_EMIT self->switchedOff(report); }, Qt::QueuedConnection);
    });
}

RecordingSwitch::~RecordingSwitch()
{
    m_recording.setFailureHandler({});
}

void RecordingSwitch::setOn(bool on)
{
    m_recording.setRecordRequested(on);
}

bool RecordingSwitch::isOn() const
{
    return m_recording.recordRequested();
}

QString RecordingSwitch::recordingsFolder() const
{
    return m_recording.recordingsFolder();
}

} // namespace tonvista
