#pragma once

#include "DesignSession.h"

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;

// Which of several attached amplifiers "Connect To Amplifier" connects to:
// one row per amplifier with its product string, its serial number and, once
// this run has connected to it, its model and firmware version. The row of
// the serial chosen last comes selected.
class AmplifierChooser : public QDialog
{
    Q_OBJECT

public:
    static const char *const Title; // "Choose Amplifier"

    AmplifierChooser(const QList<DesignSession::AmplifierChoice> &choices, const QString &preferredSerial,
                     QWidget *parent = nullptr);

    // The serial of the selected row; empty when there is none.
    QString chosenSerial() const;
    // The text of one row.
    static QString rowText(const DesignSession::AmplifierChoice &choice);

    // The serial chosen last, kept from one run to the next, and keeping it.
    static QString rememberedSerial();
    static void remember(const QString &serial);

private:
    QList<DesignSession::AmplifierChoice> m_choices;
    QListWidget *m_list;
};
