#pragma once

// The record button, its blinking caption and the recordings folder button
// of the main window.

#include <QColor>

class QLabel;
class QTimer;

namespace tonvista {

class MyButton;
class RecordingSwitch;

// The record button's click: the toggle state it has now switches
// recording on or off, with the button's tooltip, the blink timer and the
// caption's look.
void ToggleRecording(MyButton *btnRecord, QLabel *label4, QTimer *tmrRecord, RecordingSwitch &recording);

// The recordings folder in the desktop's file manager.
void OpenRecordingsFolder(const RecordingSwitch &recording);

// Every 300 ms while recording: the caption switches between red at 12 pt
// and its normal grey at 8 pt.
void BlinkRecordCaption(QLabel *label4);

// The record caption's colour and size, as the blink and the playback look set them.
void setCaptionLook(QLabel *label, const QColor &colour, int pointSize);

} // namespace tonvista
