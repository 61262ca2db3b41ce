#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

// The amplifier's place in a daisy chain, "position p of n" with
// 1 <= p <= n <= 4, as two linked combo boxes. The position list offers
// 1 .. n and the length list p .. 4, so the user cannot choose p > n; each
// user choice updates the other list without touching its selection.
//
// Bound with widget mappers through the properties "daisyChainPos" and
// "daisyChainLength". Writing a property only stores the value: after
// setting both from a newly loaded design (length first), the owner calls
// refill() to rebuild the lists. Only user choices emit the change signals.
class DaisyChainWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(unsigned char daisyChainPos READ daisyChainPos WRITE setDaisyChainPos)
    Q_PROPERTY(unsigned char daisyChainLength READ daisyChainLength WRITE setDaisyChainLength)

public:
    explicit DaisyChainWidget(QWidget *parent = nullptr);

    unsigned char daisyChainPos() const { return m_daisyChainPos; }
    unsigned char daisyChainLength() const { return m_daisyChainLength; }
    void setDaisyChainPos(unsigned char pos) { m_daisyChainPos = pos; }
    void setDaisyChainLength(unsigned char length) { m_daisyChainLength = length; }

    // Rebuilds both lists from the two values. Values the widget cannot offer
    // (a length above 4, a position above the length or 0) are shown as far
    // as the lists reach; a value missing from its list leaves that combo box
    // without a selection rather than showing a wrong one.
    void refill();

    QComboBox *posCombo() const { return m_posCombo; }
    QComboBox *lengthCombo() const { return m_lengthCombo; }

signals:
    void daisyChainLengthChanged();
    void daisyChainPosChanged();

public slots:
    void cbPosChanged(int index);
    void cbLengthChanged(int index);

private:
    QComboBox *m_posCombo;
    QComboBox *m_lengthCombo;
    QLabel *m_posLabel;
    QLabel *m_ofLabel;
    unsigned char m_daisyChainPos = 2;
    unsigned char m_daisyChainLength = 3;
};
