#pragma once

#include <QCheckBox>

// A checkbox that presents a two-way selector (ElemMux2Way) for a widget
// mapper through the property "channel": checked is channel 2, unchecked
// channel 1. Changes are told by the checkbox's own toggled(bool).
class MuxWidget : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(int channel READ channel WRITE setChannel)

public:
    // The text is a placeholder; every user sets its own.
    explicit MuxWidget(QWidget *parent = nullptr);

    // 2 when checked, 1 when not.
    int channel() const { return isChecked() ? 2 : 1; }
    // Any value but 1 checks the box (the selector stores a channel 0 as 2).
    void setChannel(int channel) { setChecked(channel != 1); }
};
