#include "AmplifierChooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Where the last choice is kept (the user's settings of this program).
const char *const SettingsOrganization = "tamsu-quelmor";
const char *const SettingsApplication = "tamsu-quelmor";
const char *const LastSerialKey = "connection/lastSerial";

} // namespace

const char *const AmplifierChooser::Title = "Choose Amplifier";

AmplifierChooser::AmplifierChooser(const QList<DesignSession::AmplifierChoice> &choices, const QString &preferredSerial,
                                   QWidget *parent)
    : QDialog(parent), m_choices(choices), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("amplifierChooser"));
    setWindowTitle(QLatin1String(Title));
    m_list->setObjectName(QStringLiteral("amplifierList"));
    int selected = 0;
    for (int i = 0; i < choices.size(); ++i) {
        m_list->addItem(rowText(choices.at(i)));
        if (choices.at(i).serialString == preferredSerial)
            selected = i;
    }
    m_list->setCurrentRow(choices.isEmpty() ? -1 : selected);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Connect"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Several amplifiers are attached. Connect to:"), this));
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    m_list->setFocus();
    resize(460, 220);
}

QString AmplifierChooser::chosenSerial() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_choices.size() ? m_choices.at(row).serialString : QString();
}

QString AmplifierChooser::rowText(const DesignSession::AmplifierChoice &choice)
{
    QString text = QStringLiteral("%1, serial number %2").arg(choice.productString, choice.serialString);
    if (!choice.model.isEmpty())
        text += QStringLiteral(" (%1, firmware version '%2')").arg(choice.model, choice.firmwareVersion);
    return text;
}

QString AmplifierChooser::rememberedSerial()
{
    const QSettings settings{QString::fromLatin1(SettingsOrganization), QString::fromLatin1(SettingsApplication)};
    return settings.value(QLatin1String(LastSerialKey)).toString();
}

void AmplifierChooser::remember(const QString &serial)
{
    QSettings settings{QString::fromLatin1(SettingsOrganization), QString::fromLatin1(SettingsApplication)};
    settings.setValue(QLatin1String(LastSerialKey), serial);
}
