#include "BuiltInDesigns.h"
#include "DesignLoader.h"
#include "DspEncoding.h"
#include "DspWord.h"
#include "ElemCrossover.h"
#include "ElemDelay.h"
#include "ElemFilter.h"
#include "ElemFilterBank.h"
#include "ElemLimiter.h"
#include "ElemMixer2.h"
#include "ElemModel.h"
#include "ElemMuteCtrl.h"
#include "ElemMux2Way.h"
#include "ElemOption.h"
#include "ElemPolaritySwitch.h"
#include "ElemVolumeCtrl.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

std::unique_ptr<ElemModel> unassigned()
{
    return DesignLoader::loadDesign(QLatin1String(BuiltInDesigns::UnassignedDesign)).model;
}

template <typename T>
T *named(ElemGroup *g, const char *name)
{
    return static_cast<T *>(g->at(g->indexOfName(QLatin1String(name))));
}

// Splits a master block into its records by their length fields; stops at
// the first terminator.
QVector<QByteArray> records(const QByteArray &block, int *consumed)
{
    QVector<QByteArray> out;
    int pos = 0;
    while (pos + 12 <= block.size() && block.mid(pos, 4) != QByteArray("\x00\x00\x00\x1F", 4)) {
        const int n = (uint8_t(block[pos + 8]) << 8) | uint8_t(block[pos + 9]);
        if (n < 16 || pos + n > block.size())
            break;
        out << block.mid(pos, n);
        pos += n;
    }
    *consumed = pos;
    return out;
}

} // namespace

class TestDspEncoding : public QObject
{
    Q_OBJECT

private slots:
    void words_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<uint>("word");
        QTest::newRow("1.0") << 1.0 << 0x00800000u;
        QTest::newRow("-1.0") << -1.0 << 0xFF800000u;
        QTest::newRow("0.5") << 0.5 << 0x00400000u;
        QTest::newRow("truncates toward zero, positive") << 1.9999999999 / 8388608.0 << 0x00000001u;
        QTest::newRow("truncates toward zero, negative") << -1.9999999999 / 8388608.0 << 0xFFFFFFFFu;
        QTest::newRow("largest that fits") << 255.99999988079071 << 0x7FFFFFFFu;
        QTest::newRow("saturates high") << 300.0 << 0x7FFFFFFFu;
        QTest::newRow("saturates low") << -300.0 << 0x80000000u;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0x7FFFFFFFu;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0u;
    }
    void words()
    {
        QFETCH(double, x);
        QFETCH(uint, word);
        QCOMPARE(uint32_t(dspWord(x)), uint32_t(word));
    }

    void byteOrders()
    {
        QByteArray be, le, dbe, dle;
        appendWordBE(be, 0x002D6A86);
        appendWordLE(le, 0x002AE025);
        appendDataWordBE(dbe, 0x0C9DEBFB);
        appendDataWordLE(dle, 0xAB0C9DEBFBull);
        QCOMPARE(be, hex("00 2D 6A 86"));
        QCOMPARE(le, hex("25 E0 2A 00"));
        QCOMPARE(dbe, hex("00 00 00 00 0C 9D EB FB"));
        QCOMPARE(dle, hex("FB EB 9D 0C AB 00"));
    }

    void unitySection()
    {
        ElemFilterBank bank;
        bank.setDspAddr(0x008E);
        auto *stage = new ElemFilter(&bank);
        stage->setI2cAddr(0x40);
        stage->setType(LiveSlot, FLAT);
        stage->buildBiquad();
        bank.appendFilter(stage);

        const SmbusFrame f = DspEncoding::filterFrame(*stage);
        QCOMPARE(f.target, AmplifierBus::DspAddress);
        QCOMPARE(f.bytes, hex("40 00800000 00000000 00000000 00000000 00000000"));

        const QByteArray rec = DspEncoding::dspMessage(&bank);
        QCOMPARE(rec.size(), 36); // 20 per filter + 16
        QCOMPARE(rec.mid(12, 20), hex("00008000") + QByteArray(16, '\0'));
    }

    void liveFrames_data()
    {
        QTest::addColumn<QString>("elem");
        QTest::addColumn<QByteArray>("frames"); // frames joined with '|'
        QTest::newRow("volume -9.5 dB sends -9 dB") << "SVOL=-9.5" << hex("31 002D6A86");
        QTest::newRow("volume +3.7 dB sends +3 dB") << "SVOL=3.7" << hex("31 00B4CE07");
        QTest::newRow("delay 0 is sent as 1") << "SUD=0" << hex("C8 0001 0001") + '|' + hex("D4 00000001");
        QTest::newRow("delay 480") << "SUD=480" << hex("C8 0001 01E0") + '|' + hex("D4 00000001");
        QTest::newRow("delay above 65535 is clamped") << "SUD=70000" << hex("C8 0001 FFFF") + '|' + hex("D4 00000001");
        QTest::newRow("polarity +") << "SPOL=1" << hex("70 80800000");
        QTest::newRow("polarity -") << "SPOL=0" << hex("70 FF800000");
        QTest::newRow("muted") << "SMUTE=1" << hex("72 00000000");
        QTest::newRow("not muted") << "SMUTE=0" << hex("72 00800000");
        QTest::newRow("mux channel 2") << "SUDBP=2" << hex("86 00000002");
        QTest::newRow("mux channel 1") << "SUDBP=1" << hex("86 00000001");
        QTest::newRow("mixer sends nothing") << "M1=0.25" << QByteArray();
    }
    void liveFrames()
    {
        QFETCH(QString, elem);
        QFETCH(QByteArray, frames);
        auto model = unassigned();
        const QString name = elem.section(QLatin1Char('='), 0, 0);
        const double value = elem.section(QLatin1Char('='), 1).toDouble();
        const Elem *target = nullptr;
        if (auto *v = named<ElemVolumeCtrl>(model->volumectrls(), qPrintable(name))) {
            v->setLevel(LiveSlot, value);
            target = v;
        } else if (auto *d = named<ElemDelay>(model->delays(), qPrintable(name))) {
            d->setDelaySamples(LiveSlot, int(value));
            target = d;
        } else if (auto *p = named<ElemPolaritySwitch>(model->polarityswitches(), qPrintable(name))) {
            p->setPolarity(LiveSlot, value != 0);
            target = p;
        } else if (auto *m = named<ElemMuteCtrl>(model->mutectrls(), qPrintable(name))) {
            m->setMuted(LiveSlot, value != 0);
            target = m;
        } else if (auto *x = named<ElemMux2Way>(model->mux2ways(), qPrintable(name))) {
            x->setChannel(LiveSlot, int(value));
            target = x;
        } else if (auto *mix = named<ElemMixer2>(model->mixer2s(), qPrintable(name))) {
            mix->setScalar1(LiveSlot, value);
            target = mix;
        }
        QVERIFY(target);
        QList<QByteArray> got;
        for (const SmbusFrame &f : DspEncoding::liveFrames(target)) {
            QCOMPARE(f.target, AmplifierBus::DspAddress);
            got << f.bytes;
        }
        QCOMPARE(got.join('|'), frames);
    }

    // Threshold -6 dB: T = (-6 - 51.9224) / -6.0206 = 9.62..., Ti = 9, so both
    // high data bytes are 0. Values computed independently.
    void limiterAtMinus6dB()
    {
        ElemLimiter lim;
        lim.setI2cAddr(0x4A);
        lim.setDspAddr(0x0171);
        lim.setDspDataAddr(0x0020);
        lim.setEnable(LiveSlot, true);
        lim.setThreshold(LiveSlot, -6.0);
        lim.setRatio(LiveSlot, 2.0);
        lim.setAttackTime(LiveSlot, 1.0);
        lim.setDecayTime(LiveSlot, 20.0);
        lim.setEstTime(LiveSlot, 1.0);

        const QVector<SmbusFrame> frames = DspEncoding::limiterFrames(lim);
        QCOMPARE(frames.size(), 6);
        QCOMPARE(frames[0].bytes, hex("4A 0002A39A 007D5C65"));
        QCOMPARE(frames[1].bytes, hex("4B 00000000 0C9DEBFB 0000 00 00 04CF732B"));
        QCOMPARE(frames[2].bytes, hex("4C 00000000 00000000 FFC00000"));
        QCOMPARE(frames[3].bytes, hex("4D 00000000 02000000 00000000 02000000"));
        QCOMPARE(frames[4].bytes, hex("4E 0002A39A 007D5C65 0000221D 007FDDE2"));
        QCOMPARE(frames[5].bytes, hex("4F 00800000 00000000"));

        const QByteArray rec = DspEncoding::dspMessage(&lim);
        QCOMPARE(rec.size(), 60 + 42);
        const QByteArray coeff = rec.left(60);
        QCOMPARE(coeff.mid(4, 8), hex("03 00 0171 003C 0000"));
        QCOMPARE(coeff.mid(12, 44),
                 hex("9AA30200 655C7D00 00000000 00000000 0000C0FF 9AA30200 655C7D00 1D220000 E2DD7F00"
                     "00008000 00000000"));
        const QByteArray data = rec.mid(60);
        QCOMPARE(data.mid(4, 8), hex("04 00 0020 002A 0000"));
        QCOMPARE(data.mid(12, 24), hex("FBEB9D0C0000 2B73CF040000 000000020000 000000020000"));
        QCOMPARE(data.mid(36, 4), QByteArray(4, '\0'));
    }

    // A threshold far below gives T above 2^9: the high data bytes carry Ti.
    void limiterHighThresholdBytes()
    {
        ElemLimiter lim;
        lim.setThreshold(LiveSlot, -3300.0); // T = 557.0..., Ti = 557 = 0x22D
        const QByteArray f2 = DspEncoding::limiterFrames(lim)[1].bytes;
        QCOMPARE(f2.mid(9, 4), hex("00 00 00 01")); // bits 40..47 = 557 >> 17 = 0, bits 32..39 = 557 >> 9 = 1
    }

    void recordFraming()
    {
        const QByteArray rec = DspEncoding::record(0x03, 0x0014, hex("00C0FFFF 00400000"));
        // 24 bytes for a mixer: checksum, 00 1F 03 00, address, length, 00 00, payload, 00 00, checksum.
        QCOMPARE(rec.size(), 24);
        uint16_t sum = 0;
        for (int i = 2; i < 22; ++i)
            sum = uint16_t(sum + uint8_t(rec[i]));
        QCOMPARE(rec.left(2), QByteArray().append(char(sum >> 8)).append(char(sum)));
        QCOMPARE(rec.right(2), rec.left(2));
        QCOMPARE(rec.mid(2, 10), hex("00 1F 03 00 0014 0018 0000"));
        QCOMPARE(rec.mid(20, 2), hex("0000"));
    }

    void recordSizes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("volume") << "volume"
                                << "SVOL" << 20;
        QTest::newRow("mixer") << "mixer"
                               << "M1" << 24;
        QTest::newRow("bank of 10") << "bank"
                                    << "SUEQ" << 216;
        QTest::newRow("crossover") << "xover"
                                   << "SXVR" << 96;
        QTest::newRow("delay has none") << "delay"
                                        << "SUD" << 0;
    }
    void recordSizes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(int, size);
        auto model = unassigned();
        ElemContainer::GroupIndex g = kind == "volume" ? ElemContainer::VolumeCtrlGroup
            : kind == "mixer"                          ? ElemContainer::Mixer2Group
            : kind == "bank"                           ? ElemContainer::FilterBankGroup
            : kind == "xover"                          ? ElemContainer::CrossoverGroup
                                                       : ElemContainer::DelayGroup;
        ElemGroup *group = model->group(g);
        QCOMPARE(DspEncoding::dspMessage(group->at(group->indexOfName(name))).size(), size);
    }

    void daisyChain_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("dc");
        QTest::addColumn<int>("bypass");
        QTest::newRow("1 of 1") << 1 << 1 << 1 << 1;
        QTest::newRow("2 of 3") << 2 << 3 << 57 << 2;
        QTest::newRow("1 of 3") << 1 << 3 << 114 << 1;
        QTest::newRow("3 of 3") << 3 << 3 << 1 << 2;
        QTest::newRow("position beyond length") << 5 << 3 << 1 << 2;
    }
    void daisyChain()
    {
        QFETCH(int, pos);
        QFETCH(int, length);
        QFETCH(int, dc);
        QFETCH(int, bypass);
        auto model = unassigned();
        model->system()->setDaisyChainPos(LiveSlot, uint8_t(pos));
        model->system()->setDaisyChainLength(LiveSlot, uint8_t(length));
        QCOMPARE(DspEncoding::applySystemSettings(model.get()), dc);
        QCOMPARE(named<ElemMux2Way>(model->mux2ways(), "SXVRBP")->channel(), bypass);
        for (const char *name : {"SDCCD", "LDCCD", "RDCCD"})
            QCOMPARE(named<ElemDelay>(model->delays(), name)->delaySamples(), dc);

        const QVector<SmbusFrame> frames = DspEncoding::systemFrames(*model);
        QCOMPARE(frames.size(), 7);
        QCOMPARE(frames[0], (SmbusFrame{AmplifierBus::ControllerAddress, hex("19 01")}));
        QCOMPARE(frames[1], (SmbusFrame{AmplifierBus::ControllerAddress, hex("1A 0708")}));
        QCOMPARE(frames[2].bytes, hex(bypass == 1 ? "2F 00000001" : "2F 00000002"));
        QCOMPARE(frames[3].bytes, hex("CC 0001") + char(dc >> 8) + char(dc & 0xFF));
        QCOMPARE(frames[5].bytes.at(0), char(0xCE));
        QCOMPARE(frames[6].bytes, hex("D4 00000001"));
    }

    void systemFramesWithoutCompensationDelays()
    {
        ElemModel bare;
        bare.system()->setAutoTimeoutSeconds(LiveSlot, 0xABCD);
        bare.system()->setObeyVolumePot(LiveSlot, false);
        const QVector<SmbusFrame> frames = DspEncoding::systemFrames(bare);
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames[0].bytes, hex("19 00"));
        QCOMPARE(frames[1].bytes, hex("1A ABCD"));
    }

    // The master block carries the selected option's records only.
    void masterBlockSelectedOption_data()
    {
        QTest::addColumn<int>("selection");
        QTest::newRow("option 0") << 0;
        QTest::newRow("option 1") << 1;
        QTest::newRow("no such option") << 2;
    }
    void masterBlockSelectedOption()
    {
        QFETCH(int, selection);
        auto model = unassigned();
        model->optiongroup()->setSelection(LiveSlot, selection);
        const QByteArray block = DspEncoding::masterBlock(*model);
        QVERIFY(block.endsWith(DspEncoding::terminator() + DspEncoding::terminator()));

        // The design's own records, then the option's, then the option's
        // terminator and the block's.
        int used = 0;
        const QVector<QByteArray> recs = records(block, &used);
        const int own = 2 + 6 + 4 + 5 + 3 + 4 + 5; // xovers, muxes, volumes, banks, mixers, polarity, mutes
        QCOMPARE(recs.first(), DspEncoding::dspMessage(model->crossovers()->at(0)));
        QCOMPARE(block.size(), used + 40);
        if (selection > 1) {
            QCOMPARE(recs.size(), own);
            return;
        }
        ElemOption *option = model->optiongroup()->optionAt(selection);
        ElemOption *other = model->optiongroup()->optionAt(1 - selection);
        QCOMPARE(recs.size(), own + 4 + 2 * 3); // four banks, three limiters of two records each
        QCOMPARE(recs.at(own), DspEncoding::dspMessage(named<ElemFilterBank>(option->filterbanks(), "SBOXEQ")));
        QVERIFY(!block.contains(DspEncoding::dspMessage(named<ElemFilterBank>(other->filterbanks(), "SBOXEQ"))));
    }

    void designFramesOrder()
    {
        auto model = unassigned();
        DspEncoding::applySystemSettings(model.get());
        const QVector<SmbusFrame> frames = DspEncoding::designFrames(*model);
        // system 7, crossovers 8, muxes 6, volumes 4, stages 3+3+10+10+10,
        // delays 7x2, polarity 4, mutes 5; option: stages 10+4+4+2, limiters 3x6.
        QCOMPARE(frames.size(), 7 + 8 + 6 + 4 + 36 + 14 + 4 + 5 + 20 + 18);
        QCOMPARE(frames[7].bytes.at(0), char(0x23));         // SXVR's first section
        QCOMPARE(frames.last().bytes.at(0), char(0x8B + 5)); // HRDLIM's last frame
        int controller = 0;
        for (const SmbusFrame &f : frames)
            controller += f.target == AmplifierBus::ControllerAddress;
        QCOMPARE(controller, 2);
    }
};

QTEST_GUILESS_MAIN(TestDspEncoding)
#include "tst_dspencoding.moc"
