#include "DaisyChainWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Longest chain the amplifiers support.
constexpr int MaxChainLength = 4;

int itemValue(const QComboBox *combo, int index)
{
    return combo->itemText(index).toInt();
}

// Selects the item showing value, or nothing when there is none.
void selectValue(QComboBox *combo, int value)
{
    combo->setCurrentIndex(combo->findText(QString::number(value)));
}

} // namespace

DaisyChainWidget::DaisyChainWidget(QWidget *parent)
    : QWidget(parent), m_posCombo(new QComboBox(this)), m_lengthCombo(new QComboBox(this)),
      m_posLabel(new QLabel(QStringLiteral("position"), this)), m_ofLabel(new QLabel(QStringLiteral("of"), this))
{
    m_posCombo->setObjectName(QStringLiteral("posCombo"));
    m_lengthCombo->setObjectName(QStringLiteral("lengthCombo"));
    m_posLabel->setObjectName(QStringLiteral("posLabel"));
    m_ofLabel->setObjectName(QStringLiteral("ofLabel"));
    m_posLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    refill();

    m_posLabel->setFixedSize(80, 29);
    m_ofLabel->setFixedSize(20, 29);
    m_posCombo->setFixedSize(37, 22);
    m_lengthCombo->setFixedSize(37, 22);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_posLabel);
    layout->addSpacing(20);
    layout->addWidget(m_posCombo);
    layout->addSpacing(10);
    layout->addWidget(m_ofLabel);
    layout->addWidget(m_lengthCombo);

    // activated, not currentIndexChanged: refill() and the list updates
    // below must not count as choices.
    connect(m_posCombo, QOverload<int>::of(&QComboBox::activated), this, &DaisyChainWidget::cbPosChanged);
    connect(m_lengthCombo, QOverload<int>::of(&QComboBox::activated), this, &DaisyChainWidget::cbLengthChanged);
}

void DaisyChainWidget::refill()
{
    const int pos = m_daisyChainPos;
    const int length = m_daisyChainLength;

    m_posCombo->clear();
    for (int v = 1; v <= length; ++v)
        m_posCombo->addItem(QString::number(v));
    selectValue(m_posCombo, pos);

    m_lengthCombo->clear();
    if (pos <= MaxChainLength) {
        for (int v = pos; v <= MaxChainLength; ++v)
            m_lengthCombo->addItem(QString::number(v));
    }
    selectValue(m_lengthCombo, length);
}

void DaisyChainWidget::cbPosChanged(int)
{
    const int newPos = m_posCombo->currentText().toInt();
    const int oldPos = m_daisyChainPos;

    if (newPos < oldPos) {
        // The length list started at oldPos (or was empty for a position
        // beyond the longest chain): it now starts at newPos.
        for (int v = qMin(oldPos - 1, MaxChainLength); v >= newPos; --v)
            m_lengthCombo->insertItem(0, QString::number(v));
    } else if (newPos > oldPos) {
        while (m_lengthCombo->count() > 0 && itemValue(m_lengthCombo, 0) < newPos)
            m_lengthCombo->removeItem(0);
    }
    // Keeps the shown length; only matters when the list was empty before.
    selectValue(m_lengthCombo, m_daisyChainLength);

    m_daisyChainPos = static_cast<unsigned char>(newPos);
    emit daisyChainPosChanged();
}

void DaisyChainWidget::cbLengthChanged(int)
{
    const int newLength = m_lengthCombo->currentText().toInt();
    const int oldLength = m_daisyChainLength;

    if (newLength < oldLength) {
        while (m_posCombo->count() > 0 && itemValue(m_posCombo, m_posCombo->count() - 1) > newLength)
            m_posCombo->removeItem(m_posCombo->count() - 1);
    } else if (newLength > oldLength) {
        const int last = m_posCombo->count() > 0 ? itemValue(m_posCombo, m_posCombo->count() - 1) : 0;
        for (int v = last + 1; v <= newLength; ++v)
            m_posCombo->addItem(QString::number(v));
    }
    selectValue(m_posCombo, m_daisyChainPos);

    m_daisyChainLength = static_cast<unsigned char>(newLength);
    emit daisyChainLengthChanged();
}
