#include "AmplifierLink.h"
#include "ElemModel.h"
#include "HidBackend.h"
#include "HidapiBackend.h"
#include "Messages.h"

#include <QtTest>

#include <cerrno>

namespace {

// One bridge that is found but cannot be opened, for a given reason.
class UnopenableBackend : public HidBackend
{
public:
    explicit UnopenableBackend(QString detail) : m_detail(std::move(detail)) {}
    int deviceCount(quint16, quint16) override { return 1; }
    std::unique_ptr<HidDevice> open(int, quint16, quint16) override { return nullptr; }
    QString openFailureDetail() const override { return m_detail; }

private:
    QString m_detail;
};

} // namespace

// An installer must be able to tell "no permission" from "no device".
class TestBridgeAccess : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { HidBackend::install(nullptr); }

    void openFailureMessage_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::newRow("cause unknown") << QString();
        QTest::newRow("access denied") << HidapiBackend::accessDetail(QStringLiteral("/dev/hidraw3"), EACCES);
    }
    void openFailureMessage()
    {
        QFETCH(QString, detail);
        HidBackend::install(std::make_shared<UnopenableBackend>(detail));
        AmplifierLink link;
        ElemModel design;
        const AmplifierLink::Result r = link.connectToDevice(design);
        QCOMPARE(r.status, AmplifierLink::Status::OpenFailed);
        QCOMPARE(r.messages.size(), 1);
        const QString expected = QLatin1String(Messages::BridgeOpenFailed)
            + (detail.isEmpty() ? QString() : QLatin1Char('\n') + detail);
        QCOMPARE(r.messages.first(), expected);
        QVERIFY(!link.isConnected());
    }

    void accessDetailOnlyForDeniedAccess_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("detailed");
        QTest::newRow("EACCES") << int(EACCES) << true;
        QTest::newRow("EPERM") << int(EPERM) << true;
        QTest::newRow("ENOENT") << int(ENOENT) << false;
        QTest::newRow("EBUSY") << int(EBUSY) << false;
    }
    void accessDetailOnlyForDeniedAccess()
    {
        QFETCH(int, error);
        QFETCH(bool, detailed);
        const QString text = HidapiBackend::accessDetail(QStringLiteral("/dev/hidraw7"), error);
#ifdef Q_OS_LINUX
        QCOMPARE(!text.isEmpty(), detailed);
        if (detailed) {
            QVERIFY(text.contains(QLatin1String("/dev/hidraw7")));
            QVERIFY(text.contains(QLatin1String("70-tamsu-quelmor.rules")));
            QVERIFY(text.contains(QLatin1String("udevadm")));
        }
#else
        QVERIFY(text.isEmpty());
#endif
    }
};

QTEST_GUILESS_MAIN(TestBridgeAccess)
#include "tst_bridgeaccess.moc"
