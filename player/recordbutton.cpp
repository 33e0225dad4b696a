#include "player/recordbutton.h"

#include "platform/controls/mybutton.h"
#include "platform/controls/olecolor.h"
#include "platform/shell/shell.h"
#include "engine/recording.h"

#include <QLabel>
#include <QPalette>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tonvista {

namespace {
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

void ToggleRecording(MyButton *btnRecord, QLabel *label4, QTimer *tmrRecord, RecordingSwitch &recording)
{
    if (btnRecord->togglevalue()) {
        recording.setOn(true);
        btnRecord->setToolTip(u"Aufnahme beenden"_s);
        tmrRecord->start();
        // The colour stays until the first blink.
        QFont font = label4->font();
        font.setPointSize(12);
        label4->setFont(font);
    } else {
        recording.setOn(false);
        btnRecord->setToolTip(u"Aufnahme starten"_s);
        tmrRecord->stop();
        setCaptionLook(label4, CaptionGrey, 8);
    }
}

void OpenRecordingsFolder(const RecordingSwitch &recording)
{
    // Nothing to report when no file manager could be started.
    (void)shell::openWithShell(recording.recordingsFolder());
}

void BlinkRecordCaption(QLabel *label4)
{
    if (label4->palette().color(QPalette::WindowText) == CaptionGrey)
        setCaptionLook(label4, CaptionRed, 12);
    else
        setCaptionLook(label4, CaptionGrey, 8);
}

} // namespace tonvista
