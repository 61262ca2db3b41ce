#pragma once

// The real main window in front of the simulated bridge and amplifier, with
// every message and file dialog captured instead of shown, for the window's
// end-to-end tests.

#include "ConnectionDialog.h"
#include "CurvePages.h"
#include "DesignConverter.h"
#include "DesignLoader.h"
#include "DspEncoding.h"
#include "ElemModel.h"
#include "HidBackend.h"
#include "MainWindow.h"
#include "SimBridge.h"
#include "SimHidBackend.h"
#include "SimTraffic.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

struct ShownMessage {
    MainWindow::MessageKind kind;
    QString title;
    QString text;
};

class WindowRig
{
public:
    // A product string naming a model makes the amplifier that model.
    explicit WindowRig(const QString &product = QStringLiteral("Tamsu KX20 Subwoofer"),
                       const QString &serial = QStringLiteral("SIM00001"), bool developerMode = false)
        : bridge(std::make_shared<SimBridge>(product, serial))
    {
        // The window's recovery file goes to the test's own data folder.
        QStandardPaths::setTestModeEnabled(true);
        backend = SimHidBackend::install(bridge);
        window = std::make_unique<MainWindow>(developerMode);
        window->setMessageSink([this](MainWindow::MessageKind kind, const QString &title, const QString &text) {
            messages.append({kind, title, text});
        });
        window->setFileChooser([this](MainWindow::FileDialogKind kind) {
            dialogsAsked.append(kind);
            return nextPath;
        });
        window->setAmplifierPicker(
            [this](const QList<DesignSession::AmplifierChoice> &choices, const QString &remembered) {
                choicesOffered.append(choices);
                rememberedSerials.append(remembered);
                return nextSerial;
            });
    }

    // A second amplifier on a bridge of its own, attached after the first.
    std::shared_ptr<SimBridge> attachAnother(const QString &product, const QString &serial)
    {
        auto other = std::make_shared<SimBridge>(product, serial);
        backend = SimHidBackend::install(QList<std::shared_ptr<SimBridge>>{bridge, other});
        return other;
    }

    ~WindowRig()
    {
        window.reset();
        HidBackend::install(nullptr);
    }

    QStringList texts() const
    {
        QStringList out;
        for (const ShownMessage &m : messages)
            out << m.text;
        return out;
    }

    // The connection dialog waiting for a choice, or null.
    ConnectionDialog *dialog() const
    {
        for (ConnectionDialog *d : window->findChildren<ConnectionDialog *>()) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }

    bool connect()
    {
        window->connectToDevice();
        return dialog() != nullptr;
    }

    // Connects and answers the dialog with its PUSH or PULL button.
    bool connectAnd(const char *buttonName)
    {
        if (!connect())
            return false;
        auto *button = dialog()->findChild<QPushButton *>(QLatin1String(buttonName));
        if (!button)
            return false;
        button->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->isConnected();
    }
    bool connectAndPush() { return connectAnd("pushButton"); }
    bool connectAndPull() { return connectAnd("pullButton"); }

    // Every SMBus write since the transcript was last cleared, each as the
    // target address followed by the bytes.
    QList<QByteArray> writes() const { return simWrites(*bridge); }

    void clearTraffic()
    {
        bridge->clearTranscript();
        messages.clear();
    }

    template <typename T>
    T *control(const char *name) const
    {
        if (T *found = window->findChild<T *>(QLatin1String(name)))
            return found;
        openCurvePages(window.get());
        return window->findChild<T *>(QLatin1String(name));
    }

    std::shared_ptr<SimBridge> bridge;
    std::shared_ptr<SimHidBackend> backend;
    std::unique_ptr<MainWindow> window;
    QList<ShownMessage> messages;
    QList<MainWindow::FileDialogKind> dialogsAsked;
    // What the next file dialog answers (empty: cancelled).
    QString nextPath;
    // The choices every amplifier chooser was offered, the serial it had
    // remembered, and what the next one answers (empty: cancelled).
    QList<QList<DesignSession::AmplifierChoice>> choicesOffered;
    QStringList rememberedSerials;
    QString nextSerial;
};

inline QString builtInPath(const char *model)
{
    return QStringLiteral(":/qrc_resources/tamsu-%1-default-config-1.3.pf3").arg(QLatin1String(model));
}

// A built-in design file as it is stored.
inline QByteArray builtInFile(const char *model)
{
    initDesignResources();
    QFile file(builtInPath(model));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text with every <tag>...</tag> holding `value` instead.
inline QByteArray withTag(const QByteArray &text, const char *tag, const QString &value)
{
    QString s = QString::fromLatin1(text);
    const QString t = QLatin1String(tag);
    s.replace(QRegularExpression(QStringLiteral("<%1>[^<]*</%1>").arg(t)), QStringLiteral("<%1>%2</%1>").arg(t, value));
    return s.toLatin1();
}

inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(dir.path()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}
