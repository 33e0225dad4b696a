#include "player/recording.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/olecolor.h"
#include "platform/shell/shell.h"

#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QTextBoundaryFinder>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {
// Linux file names hold at most 255 bytes.
constexpr qsizetype MaxFileNameBytes = 255;

const QColor CaptionGrey = oleColor(0xE0E0E0);
const QColor CaptionRed = oleColor(0x0000FF);

} // namespace

void setCaptionLook(QLabel *label, const QColor &colour, int pointSize)
{
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
}

namespace {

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
    const std::lock_guard lock(m_stateLock);
    m_currentTitle = title;
    const bool changed = m_currentTitle != m_previousTitle;
    if (changed) {
        m_previousTitle = m_currentTitle;
        m_frameSyncFound = false;
        m_recordingFileOpen = false;
        ++m_titleGeneration;
    }
    // Servers announce the same title again and again; the name stays, so a
    // recording switched off and on within one title goes on in its file.
    if (changed || m_recordingFileName.isEmpty())
        m_recordingFileName = RecordingFileNameFor(m_recordingsFolder, m_currentTitle, now);
}

void Recording::onStreamDownload(const char *data, quint32 length)
{
    if (data != nullptr && length == 0)
        return;
    const std::lock_guard writerLock(m_writerLock);

    // Work on a snapshot, so that a title change is seen whole or not at all.
    QString fileName;
    bool fileOpen = false;
    bool frameSync = false;
    quint64 generation = 0;
    {
        const std::lock_guard lock(m_stateLock);
        fileName = m_recordingFileName;
        fileOpen = m_recordingFileOpen;
        frameSync = m_frameSyncFound;
        generation = m_titleGeneration;
    }

    if (!m_recordRequested.load()) {
        fileOpen = false;
        m_writer.CloseFile();
    } else if (!fileName.trimmed().isEmpty()) {
        if (!fileOpen) {
            fileOpen = true;
            m_writer.CloseFile();
            m_recordingOpenFailed = !m_writer.OpenFile(fileName);
            if (m_recordingOpenFailed)
                frameSync = false;
        }
        if (m_recordingOpenFailed) {
            // The next chunk tries to open the file again.
            fileOpen = false;
            m_writer.CloseFile();
            frameSync = false;
        } else if (data != nullptr) {
            m_writer.WriteBytes(data, length, frameSync);
        } else {
            // A following stream writes again only after its next title change.
            m_writer.CloseFile();
            frameSync = false;
        }
    }

    const std::lock_guard lock(m_stateLock);
    if (generation == m_titleGeneration) {
        m_recordingFileOpen = fileOpen;
        m_frameSyncFound = frameSync;
    }
}

void Recording::setRecordRequested(bool on)
{
    m_recordRequested.store(on);
}

bool Recording::recordRequested() const
{
    return m_recordRequested.load();
}

QString Recording::currentTitle() const
{
    const std::lock_guard lock(m_stateLock);
    return m_currentTitle;
}

QString Recording::previousTitle() const
{
    const std::lock_guard lock(m_stateLock);
    return m_previousTitle;
}

QString Recording::recordingFileName() const
{
    const std::lock_guard lock(m_stateLock);
    return m_recordingFileName;
}

bool Recording::recordingFileOpen() const
{
    const std::lock_guard lock(m_stateLock);
    return m_recordingFileOpen;
}

bool Recording::frameSyncFound() const
{
    const std::lock_guard lock(m_stateLock);
    return m_frameSyncFound;
}

void Recording::setRecordingsFolder(const QString &folderEndingWithSlash)
{
    const std::lock_guard lock(m_stateLock);
    m_recordingsFolder = folderEndingWithSlash;
    if (!m_recordingsFolder.isEmpty() && !m_recordingsFolder.endsWith(u'/'))
        m_recordingsFolder.append(u'/');
}

QString Recording::recordingsFolder() const
{
    const std::lock_guard lock(m_stateLock);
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

void ToggleRecording(MyButton *btnRecord, QLabel *label4, QTimer *tmrRecord)
{
    if (btnRecord->togglevalue()) {
        Recording::instance().setRecordRequested(true);
        btnRecord->setToolTip(u"Aufnahme beenden"_s);
        tmrRecord->start();
        // The colour stays until the first blink.
        QFont font = label4->font();
        font.setPointSize(12);
        label4->setFont(font);
    } else {
        Recording::instance().setRecordRequested(false);
        btnRecord->setToolTip(u"Aufnahme starten"_s);
        tmrRecord->stop();
        setCaptionLook(label4, CaptionGrey, 8);
    }
}

void OpenRecordingsFolder()
{
    // Nothing to report when no file manager could be started.
    (void)shell::openWithShell(Recording::instance().recordingsFolder());
}

void BlinkRecordCaption(QLabel *label4)
{
    if (label4->palette().color(QPalette::WindowText) == CaptionGrey)
        setCaptionLook(label4, CaptionRed, 12);
    else
        setCaptionLook(label4, CaptionGrey, 8);
}

} // namespace tonvista
