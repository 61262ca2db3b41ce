#include "ImportCurveDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using Points = QVector<double>;

namespace {

QString samplePath(const QString &name)
{
    return QStringLiteral(TAMSU_TEST_DATA "/curves/") + name;
}

// What the dialog handed over, copied during the emission as the main
// window must do.
struct Import {
    QString curveType;
    QString channel;
    Points freqs;
    Points levels;
    int npts = 0;
    QColor color;
    bool dialogVisible = true;
};

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *parent = nullptr;
};

// Answers every modal message box that opens while it lives, noting what it
// showed; the boxes run their own event loops, so it polls from a timer.
class MessageBoxAnswerer : public QObject
{
public:
    MessageBoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes.append({box->windowTitle(), box->text(), box->icon(), box->parentWidget()});
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->close();
        });
        m_timer.start(10);
    }

    QList<ShownBox> boxes;

private:
    QTimer m_timer;
};

class DialogDriver
{
public:
    explicit DialogDriver(ImportCurveDialog *dialog) : m_dialog(dialog)
    {
        QObject::connect(dialog, &ImportCurveDialog::curveImported, dialog,
                         [this](QString curveType, QString channel, const double *freqArray, const double *levelArray,
                                int npts, QColor c) {
                             Import import;
                             import.curveType = curveType;
                             import.channel = channel;
                             for (int i = 0; i < npts; ++i) {
                                 import.freqs.append(freqArray[i]);
                                 import.levels.append(levelArray[i]);
                             }
                             import.npts = npts;
                             import.color = c;
                             import.dialogVisible = m_dialog->isVisible();
                             imports.append(import);
                         });
    }

    QLineEdit *fileName() const { return m_dialog->findChild<QLineEdit *>(QStringLiteral("filenameLineEdit")); }
    QComboBox *curveType() const { return m_dialog->findChild<QComboBox *>(QStringLiteral("cbCurveType")); }
    QComboBox *channel() const { return m_dialog->findChild<QComboBox *>(QStringLiteral("cbChannel")); }
    QDialogButtonBox *buttons() const { return m_dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")); }

    // Shows the dialog as the main window does and presses OK or Cancel.
    void press(QDialogButtonBox::StandardButton which)
    {
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
        QTest::mouseClick(buttons()->button(which), Qt::LeftButton);
    }

    void importFile(const QString &path, int typeIndex, int channelIndex)
    {
        m_dialog->show();
        fileName()->clear();
        QTest::keyClicks(fileName(), path);
        curveType()->setCurrentIndex(typeIndex);
        channel()->setCurrentIndex(channelIndex);
        press(QDialogButtonBox::Ok);
    }

    QList<Import> imports;

private:
    ImportCurveDialog *m_dialog;
};

const char *const InvalidText =
    "There was a problem with the specified file. Please make sure file is correct "
    "format and all data is in range. Nothing imported.";

} // namespace

class TestImportCurveDialog : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void importHandsOverThePoints_data();
    void importHandsOverThePoints();
    void importsMoreThan4096Points();
    void refusedFileWarns_data();
    void refusedFileWarns();
    void unopenableFileReportsError_data();
    void unopenableFileReportsError();
    void choicesStayBetweenImports();
    void cancelImportsNothing();
    void browseReplacesTheFileName();
};

void TestImportCurveDialog::form()
{
    ImportCurveDialog dialog;
    DialogDriver driver(&dialog);

    QCOMPARE(dialog.metaObject()->className(), "ImportCurveDialog");
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Curve..."));
    QCOMPARE(dialog.size(), QSize(584, 330));

    const QMetaMethod signal = dialog.metaObject()->method(
        dialog.metaObject()->indexOfSignal("curveImported(QString,QString,const double*,const double*,int,QColor)"));
    QVERIFY(signal.isValid());
    QCOMPARE(signal.parameterNames(),
             (QList<QByteArray>{"curveType", "channel", "freqArray", "levelArray", "npts", "c"}));
    for (const char *slot : {"browsePressed()", "okPressed()", "cancelPressed()"})
        QVERIFY2(dialog.metaObject()->indexOfSlot(slot) >= 0, slot);

    QVERIFY(driver.buttons());
    QCOMPARE(driver.buttons()->orientation(), Qt::Horizontal);
    QCOMPARE(driver.buttons()->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    const QList<QPair<QString, QString>> labels{
        {"label", "Filename"}, {"label_2", "Curve Type"}, {"label_3", "Channel"}};
    for (const auto &label : labels) {
        auto *widget = dialog.findChild<QLabel *>(label.first);
        QVERIFY2(widget, qPrintable(label.first));
        QCOMPARE(widget->text(), label.second);
    }
    for (const char *name : {"horizontalLayoutWidget", "horizontalLayoutWidget_2", "horizontalLayoutWidget_3"})
        QVERIFY2(dialog.findChild<QWidget *>(name), name);
    for (const char *name : {"horizontalLayout", "horizontalLayout_2", "horizontalLayout_3"})
        QVERIFY2(dialog.findChild<QHBoxLayout *>(name), name);

    QVERIFY(driver.fileName());
    QVERIFY(driver.fileName()->text().isEmpty());
    auto *browse = dialog.findChild<QPushButton *>(QStringLiteral("pushButton"));
    QVERIFY(browse);
    QCOMPARE(browse->text(), QStringLiteral("Browse"));

    auto items = [](const QComboBox *combo) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    };
    QCOMPARE(items(driver.curveType()), (QStringList{"Target (Goal) Response", "Measured Results"}));
    QCOMPARE(driver.curveType()->currentIndex(), 0);
    QCOMPARE(items(driver.channel()), (QStringList{"Subwoofer", "Left", "Right", "Full Range"}));
    QCOMPARE(driver.channel()->currentIndex(), 0);
    QCOMPARE(dialog.curveColor(), QColor(Qt::green));
}

void TestImportCurveDialog::importHandsOverThePoints_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<int>("channelIndex");
    QTest::addColumn<QString>("curveType");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<Points>("freqs");
    QTest::addColumn<Points>("levels");

    QTest::newRow("target, subwoofer") << "basic-lf.txt" << 0 << 0 << "Target"
                                       << "Subwoofer" << Points{20, 50, 100} << Points{0, -1.5, -3};
    QTest::newRow("measured, left, CR LF") << "basic-crlf.txt" << 1 << 1 << "Sweep"
                                           << "Left" << Points{20, 50, 100} << Points{0, -1.5, -3};
    QTest::newRow("target, right, '* ' header export")
        << "star-header-tab-crlf.txt" << 0 << 2 << "Target"
        << "Right" << Points{20, 40, 80} << Points{88.125, 91.06, 93.402};
    // Descending data goes out in file order; the receiver sorts it out.
    QTest::newRow("measured, full range, descending") << "descending.txt" << 1 << 3 << "Sweep"
                                                      << "Full Range" << Points{100, 50, 20} << Points{-3, -1.5, 0};
}

void TestImportCurveDialog::importHandsOverThePoints()
{
    QFETCH(QString, file);
    QFETCH(int, typeIndex);
    QFETCH(int, channelIndex);
    QFETCH(QString, curveType);
    QFETCH(QString, channel);
    QFETCH(Points, freqs);
    QFETCH(Points, levels);

    MessageBoxAnswerer answerer;
    ImportCurveDialog dialog;
    DialogDriver driver(&dialog);
    driver.importFile(samplePath(file), typeIndex, channelIndex);

    QCOMPARE(answerer.boxes.size(), 0);
    QCOMPARE(driver.imports.size(), 1);
    const Import &import = driver.imports.first();
    QCOMPARE(import.curveType, curveType);
    QCOMPARE(import.channel, channel);
    QCOMPARE(import.npts, freqs.size());
    QCOMPARE(import.freqs, freqs);
    QCOMPARE(import.levels, levels);
    QCOMPARE(import.color, QColor(Qt::green));
    // OK closes the dialog before the file is read.
    QVERIFY(!import.dialogVisible);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The dialog keeps the last points.
    QCOMPARE(dialog.frequencies(), freqs);
    QCOMPARE(dialog.levels(), levels);
}

void TestImportCurveDialog::importsMoreThan4096Points()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("linear.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const int count = 96000;
    for (int i = 1; i <= count; ++i)
        file.write(QByteArray::number(i * 0.25, 'f', 2) + ", " + QByteArray::number(-i % 50) + "\n");
    file.close();

    MessageBoxAnswerer answerer;
    ImportCurveDialog dialog;
    DialogDriver driver(&dialog);
    driver.importFile(path, 1, 0);

    QCOMPARE(answerer.boxes.size(), 0);
    QCOMPARE(driver.imports.size(), 1);
    QCOMPARE(driver.imports.first().npts, count);
    QCOMPARE(driver.imports.first().freqs.last(), 24000.0);
    QCOMPARE(driver.imports.first().levels.at(5000), double(-5001 % 50));
}

void TestImportCurveDialog::refusedFileWarns_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("rising then falling") << "rising-and-falling.txt";
    QTest::newRow("single point") << "single-point.txt";
    QTest::newRow("level -600 dB") << "level-below-range.txt";
    QTest::newRow("frequency above 50 kHz") << "frequency-above-range.txt";
    QTest::newRow("no data") << "no-data.txt";
}

void TestImportCurveDialog::refusedFileWarns()
{
    QFETCH(QString, file);

    MessageBoxAnswerer answerer;
    ImportCurveDialog dialog;
    DialogDriver driver(&dialog);
    driver.importFile(samplePath(file), 0, 0);

    QCOMPARE(driver.imports.size(), 0);
    QCOMPARE(answerer.boxes.size(), 1);
    const ShownBox &box = answerer.boxes.first();
    QCOMPARE(box.title, QStringLiteral("Invalid File Format"));
    QCOMPARE(box.text, QString::fromLatin1(InvalidText));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent, &dialog);
    QVERIFY(dialog.frequencies().isEmpty());
}

void TestImportCurveDialog::unopenableFileReportsError_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << samplePath(QStringLiteral("no-such-file.txt"));
    QTest::newRow("no file name") << QString();
    QTest::newRow("a folder") << QStringLiteral(TAMSU_TEST_DATA "/curves");
}

void TestImportCurveDialog::unopenableFileReportsError()
{
    QFETCH(QString, path);

    MessageBoxAnswerer answerer;
    ImportCurveDialog dialog;
    DialogDriver driver(&dialog);
    driver.importFile(path, 1, 2);

    QCOMPARE(driver.imports.size(), 0);
    QCOMPARE(answerer.boxes.size(), 1);
    QCOMPARE(answerer.boxes.first().text, QStringLiteral("Error opening file!"));
    QCOMPARE(answerer.boxes.first().parent, nullptr);
}

void TestImportCurveDialog::choicesStayBetweenImports()
{
    MessageBoxAnswerer answerer;
    ImportCurveDialog dialog;
    DialogDriver driver(&dialog);
    driver.importFile(samplePath(QStringLiteral("driver.frd")), 1, 1);
    QCOMPARE(driver.imports.size(), 1);

    // Opened again, the dialog offers the same file and choices.
    driver.press(QDialogButtonBox::Ok);
    QCOMPARE(driver.imports.size(), 2);
    QCOMPARE(driver.imports.at(1).curveType, QStringLiteral("Sweep"));
    QCOMPARE(driver.imports.at(1).channel, QStringLiteral("Left"));
    QCOMPARE(driver.imports.at(1).freqs, driver.imports.at(0).freqs);
    QCOMPARE(driver.imports.at(1).levels, (Points{72.31, 75.8, 79.02, 81.66}));
    QCOMPARE(answerer.boxes.size(), 0);
}

void TestImportCurveDialog::cancelImportsNothing()
{
    MessageBoxAnswerer answerer;
    ImportCurveDialog dialog;
    DialogDriver driver(&dialog);
    driver.fileName()->setText(samplePath(QStringLiteral("basic-lf.txt")));
    driver.press(QDialogButtonBox::Cancel);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(driver.imports.size(), 0);
    QCOMPARE(answerer.boxes.size(), 0);
}

void TestImportCurveDialog::browseReplacesTheFileName()
{
    ImportCurveDialog dialog;
    DialogDriver driver(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *browse = dialog.findChild<QPushButton *>(QStringLiteral("pushButton"));
    const QString chosen = samplePath(QStringLiteral("driver.frd"));

    // Answers the file dialog once it is up: picks a file, or cancels.
    QString caption;
    bool pick = true;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!files || !files->isVisible())
            return;
        caption = files->windowTitle();
        if (pick) {
            // Typed into the dialog's name field, as a user would.
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(chosen);
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            files->reject();
        }
    });
    answer.start(10);

    driver.fileName()->setText(QStringLiteral("old.txt"));
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("Select File..."));
    QCOMPARE(QFileInfo(driver.fileName()->text()), QFileInfo(chosen));

    // Cancelling the file dialog empties the name.
    pick = false;
    caption.clear();
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("Select File..."));
    QVERIFY(driver.fileName()->text().isEmpty());
}

QTEST_MAIN(TestImportCurveDialog)
#include "tst_importcurvedialog.moc"
