// The whole road from the editor to the LEDs: lumo-cli send and the main
// window talk to the board's real firmware on the simulated board
// (lumo-board-sim on a pseudo-terminal, at the wall clock's pace), directly
// or through a TCP server that passes the bytes on as a serial-to-network
// adapter does; the frames the board shows are compared with those of
// lumo-cli render for the same document.
#include "editor/Encoder.h"
#include "editor/UConnect.h"
#include "editor/UEdit.h"
#include "platform/Application.h"
#include "link/BoardConnection.h"
#include "platform/Settings.h"
#include "platform/Translations.h"
#include "tests/editor/ShownForm.h"
#include "tests/platform/FakeDialogs.h"
#include "tests/platform/FieldDump.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

constexpr int Columns = 126;
// 3 s of frames: past the pause of one second that begins once the first
// four cells have left the board (0.6 s).
constexpr int Steps = 120;

// Every colour in every mode, and a pause.
const QString AllModes = QStringLiteral("A/0000ff/0 | B/00ff00/4 | C/00ffff/12 | D/0000ff/8 | ¶1/00ff00/0 | Е/00ffff/0");
const QString Second = QStringLiteral("Hello/00ff00/0 | World/00ffff/4");

QString Image()
{
    return QStringLiteral(LUMO_FIRMWARE_DIR "/lumo-board-%1.elf").arg(Columns);
}

struct TRun
{
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
};

// A program to its end, while this process's event loop goes on (the relay
// and the simulated board's output are served meanwhile).
TRun Run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    QSignalSpy finished(&p, &QProcess::finished);
    p.start(program, args);
    TRun r;
    if (!finished.wait(60000))
        return r;
    if (p.exitStatus() == QProcess::NormalExit)
        r.Exit = p.exitCode();
    r.Out = p.readAllStandardOutput();
    r.Err = p.readAllStandardError();
    return r;
}

// What lumo-cli render shows of a document: Steps frames as text.
QByteArray Rendered(const QString &document)
{
    const TRun r = Run(QStringLiteral(LUMO_CLI), {QStringLiteral("render"), document, QStringLiteral("--columns"),
                                                  QString::number(Columns), QStringLiteral("--steps"),
                                                  QString::number(Steps), QStringLiteral("--text")});
    return r.Exit == 0 ? r.Out : QByteArray();
}

// The board's frames as the simulator prints them: 8 lines and an empty one each.
int FrameCount(const QByteArray &text)
{
    return int(text.count("\n\n"));
}

// lumo-board-sim on a pseudo-terminal linked at a name of the test's own.
class TSimulatedBoard
{
public:
    TSimulatedBoard(const QTemporaryDir &dir, int texts, bool resetOnOpen)
        : FLink(dir.filePath(QStringLiteral("board")))
    {
        QStringList args{Image(),
                         QStringLiteral("--columns"),
                         QString::number(Columns),
                         QStringLiteral("--pty"),
                         FLink,
                         QStringLiteral("--steps"),
                         QString::number(Steps),
                         QStringLiteral("--texts"),
                         QString::number(texts)};
        if (resetOnOpen)
            args << QStringLiteral("--reset-on-open");
        QObject::connect(&FProcess, &QProcess::readyReadStandardOutput, &FProcess,
                         [this] { FFrames += FProcess.readAllStandardOutput(); });
        QObject::connect(&FProcess, &QProcess::readyReadStandardError, &FProcess,
                         [this] { FErr += FProcess.readAllStandardError(); });
        FProcess.start(QStringLiteral(LUMO_BOARD_SIM), args);
    }
    ~TSimulatedBoard()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    QString Link() const { return FLink; }
    bool Ready() const { return QFileInfo::exists(FLink); }
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }
    const QByteArray &Frames() const { return FFrames; }
    const QByteArray &Errors() const { return FErr; }
    // Its end and its exit status: 0 when all went as the protocol says.
    int Finish()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            QSignalSpy finished(&FProcess, &QProcess::finished);
            if (!finished.wait(30000))
                return -1;
        }
        FFrames += FProcess.readAllStandardOutput();
        return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
    }

private:
    QString FLink;
    QProcess FProcess;
    QByteArray FFrames;
    QByteArray FErr;
};

// A loopback server that passes the bytes of its connections to the
// simulated board's serial port and the board's answers back, as a
// serial-to-network adapter does; it holds the port open as one does. It
// can spoil one byte of the next text frame, as noise on a line would.
class TRelay
{
public:
    explicit TRelay(const QString &port)
    {
        FPort.setPortName(port);
        FPort.setBaudRate(9600);
        FOpen = FPort.open(QIODevice::ReadWrite);
        QObject::connect(&FPort, &QSerialPort::readyRead, &FPort, [this] {
            const QByteArray bytes = FPort.readAll();
            if (FSocket)
                FSocket->write(bytes);
        });
        FServer.listen(QHostAddress::LocalHost);
        QObject::connect(&FServer, &QTcpServer::newConnection, &FServer, [this] {
            QTcpSocket *socket = FServer.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            FSocket = socket;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Pass(socket->readAll()); });
        });
    }

    bool IsOpen() const { return FOpen && FServer.isListening(); }
    int Port() const { return FServer.serverPort(); }
    void SpoilNextText() { FSpoil = true; }

private:
    void Pass(QByteArray bytes)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // The first byte of a text frame's payload: start, kind, two of length.
            if (FSeen == 4 && FSpoil) {
                bytes[i] = char(bytes[i] ^ 0x01);
                FSpoil = false;
            }
            FSeen = bytes[i] == 0x1E ? 1 : FSeen == 1 ? (bytes[i] == 'T' ? 2 : 0) : FSeen >= 2 ? FSeen + 1 : 0;
        }
        FPort.write(bytes);
    }

    QSerialPort FPort;
    QTcpServer FServer;
    QPointer<QTcpSocket> FSocket;
    bool FOpen = false;
    bool FSpoil = false;
    // Bytes of a text frame seen so far: 1 its start, 2 its kind, ...
    int FSeen = 0;
};

} // namespace

class TBoardRoadTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FConfig;
    std::unique_ptr<QTemporaryDir> FTemp;

    QString Document(const QString &runs, const QString &name)
    {
        const QString path = FTemp->filePath(name);
        TRichEdit edit;
        TypeRuns(edit, runs);
        edit.Lines.SaveToFile(path);
        return path;
    }

    // lumo-cli send with our board's frame.
    static TRun Send(const QString &document, const QStringList &to)
    {
        return Run(QStringLiteral(LUMO_CLI),
                   QStringList{QStringLiteral("send"), document, QStringLiteral("--frame"), QStringLiteral("board")} + to);
    }

    // Runs Action on the connection dialog as soon as it is open.
    void WhenDialogOpens(std::function<void(TConnectForm &)> Action)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [timer, Action] {
            auto *form = qobject_cast<TConnectForm *>(QApplication::activeModalWidget());
            if (!form)
                return;
            timer->stop();
            timer->deleteLater();
            Action(*form);
        });
        timer->start();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FConfig.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
        Application().SetTitle(QStringLiteral("Бегущая строка"));
        // Russian, as the program makes itself.
        QVERIFY(InstallRussianTranslations());
        QVERIFY2(QFileInfo::exists(Image()), qPrintable(Image()));
    }

    void init()
    {
        QFile::remove(OpenSettings()->fileName());
        FTemp = std::make_unique<QTemporaryDir>();
        QVERIFY(FTemp->isValid());
    }

    void FromTheCommandLine_data()
    {
        QTest::addColumn<bool>("resetOnOpen");
        QTest::addColumn<bool>("tcp");
        QTest::newRow("serial") << false << false;
        QTest::newRow("serial, reset on open as an Arduino") << true << false;
        QTest::newRow("tcp through an adapter") << false << true;
    }

    // A text with every colour and mode and a pause, sent by lumo-cli, shows
    // on the board frame for frame as lumo-cli render shows it.
    void FromTheCommandLine()
    {
        QFETCH(bool, resetOnOpen);
        QFETCH(bool, tcp);
        const QString document = Document(AllModes, QStringLiteral("all.rtf"));
        const QByteArray expected = Rendered(document);
        QCOMPARE(FrameCount(expected), Steps);

        TSimulatedBoard board(*FTemp, 1, resetOnOpen);
        QTRY_VERIFY_WITH_TIMEOUT(board.Ready() || !board.Running(), 10000);
        QVERIFY2(board.Ready(), board.Errors().constData());
        std::unique_ptr<TRelay> relay;
        QStringList to{QStringLiteral("--serial"), board.Link()};
        if (tcp) {
            relay = std::make_unique<TRelay>(board.Link());
            QVERIFY(relay->IsOpen());
            to = QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(relay->Port())};
        }
        const TRun sent = Send(document, to);
        QCOMPARE(sent.Err, QByteArray());
        QCOMPARE(sent.Exit, 0);
        QCOMPARE(board.Finish(), 0);
        QCOMPARE(board.Frames(), expected);
    }

    // A second text into a board that runs: it is taken and shown from its
    // first frame.
    void SecondTextIntoARunningBoard()
    {
        const QString first = Document(AllModes, QStringLiteral("first.rtf"));
        const QString second = Document(Second, QStringLiteral("second.rtf"));
        const QByteArray firstFrames = Rendered(first);
        const QByteArray secondFrames = Rendered(second);
        TSimulatedBoard board(*FTemp, 2, false);
        QTRY_VERIFY_WITH_TIMEOUT(board.Ready() || !board.Running(), 10000);
        QVERIFY2(board.Ready(), board.Errors().constData());
        QCOMPARE(Send(first, {QStringLiteral("--serial"), board.Link()}).Exit, 0);
        // The first text has run for a while.
        QTRY_VERIFY_WITH_TIMEOUT(FrameCount(board.Frames()) >= Steps / 2, 20000);
        const TRun sent = Send(second, {QStringLiteral("--serial"), board.Link()});
        QCOMPARE(sent.Err, QByteArray());
        QCOMPARE(sent.Exit, 0);
        QCOMPARE(board.Finish(), 0);
        // The first text's frames until the second was taken, then the second's.
        const QByteArray frames = board.Frames();
        QVERIFY(frames.endsWith(secondFrames));
        const QByteArray before = frames.left(frames.size() - secondFrames.size());
        QVERIFY2(FrameCount(before) >= Steps / 2 && FrameCount(before) < Steps, qPrintable(QString::number(FrameCount(before))));
        QCOMPARE(before, firstFrames.left(before.size()));
    }

    // A text spoilt on the way is refused with the board's reason, and the
    // board goes on; the same text sent again is taken.
    void RefusedThenTaken()
    {
        const QString document = Document(AllModes, QStringLiteral("all.rtf"));
        TSimulatedBoard board(*FTemp, 1, false);
        QTRY_VERIFY_WITH_TIMEOUT(board.Ready() || !board.Running(), 10000);
        QVERIFY2(board.Ready(), board.Errors().constData());
        TRelay relay(board.Link());
        QVERIFY(relay.IsOpen());
        const QStringList to{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(relay.Port())};
        relay.SpoilNextText();
        const TRun refused = Send(document, to);
        QCOMPARE(refused.Exit, 1);
        QCOMPARE(QString::fromUtf8(refused.Err),
                 QStringLiteral("Cannot send to host 127.0.0.1:%1: the board refused the text: the frame arrived garbled, "
                                "its check does not match; it goes on showing its previous text.\n")
                     .arg(relay.Port()));
        QCOMPARE(FrameCount(board.Frames()), 0);
        const TRun taken = Send(document, to);
        QCOMPARE(taken.Err, QByteArray());
        QCOMPARE(taken.Exit, 0);
        QCOMPARE(board.Finish(), 0);
        QCOMPARE(board.Frames(), Rendered(document));
    }

    // A text longer than the board takes is refused before it is sent, with
    // the board's limit; the board goes on and takes the next.
    void TooLongForTheBoard()
    {
        QStringList runs;
        for (int i = 0; i < 170; ++i)
            runs << (i % 2 ? QStringLiteral("a/0000ff/0") : QStringLiteral("b/00ff00/0"));
        const QString longer = Document(runs.join(QStringLiteral(" | ")), QStringLiteral("long.rtf"));
        const QString document = Document(Second, QStringLiteral("second.rtf"));
        TSimulatedBoard board(*FTemp, 1, false);
        QTRY_VERIFY_WITH_TIMEOUT(board.Ready() || !board.Running(), 10000);
        QVERIFY2(board.Ready(), board.Errors().constData());
        const TRun refused = Send(longer, {QStringLiteral("--serial"), board.Link()});
        QCOMPARE(refused.Exit, 1);
        QCOMPARE(QString::fromUtf8(refused.Err),
                 QStringLiteral("Cannot send to port %1: the text is too long for the board: its board string has 510 "
                                "bytes, the board takes at most 504; the text was not sent.\n")
                     .arg(board.Link()));
        const TRun taken = Send(document, {QStringLiteral("--serial"), board.Link()});
        QCOMPARE(taken.Exit, 0);
        QCOMPARE(board.Finish(), 0);
        QCOMPARE(board.Frames(), Rendered(document));
    }

    void FromTheWindow_data()
    {
        QTest::addColumn<bool>("resetOnOpen");
        QTest::addColumn<bool>("tcp");
        QTest::newRow("serial") << false << false;
        QTest::newRow("serial, reset on open as an Arduino") << true << false;
        QTest::newRow("tcp through an adapter") << false << true;
    }

    // As a user: type the text, press «Загрузить в табло», set the
    // connection in the dialog that opens; the status bar says the board
    // took it, and the board shows it frame for frame.
    void FromTheWindow()
    {
        QFETCH(bool, resetOnOpen);
        QFETCH(bool, tcp);
        TFakeDialogs dialogs;
        TEditForm form;
        ShowActive(form);
        TypeRuns(*form.Edit, AllModes);
        const QString document = FTemp->filePath(QStringLiteral("window.rtf"));
        dialogs.FileName = document;
        QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
        QVERIFY(QFileInfo::exists(document));
        const QByteArray expected = Rendered(document);
        QCOMPARE(FrameCount(expected), Steps);
        const QByteArray board = WinToDos(form.AttrTxtToStr());

        TSimulatedBoard sim(*FTemp, 1, resetOnOpen);
        QTRY_VERIFY_WITH_TIMEOUT(sim.Ready() || !sim.Running(), 10000);
        QVERIFY2(sim.Ready(), sim.Errors().constData());
        std::unique_ptr<TRelay> relay;
        if (tcp) {
            relay = std::make_unique<TRelay>(sim.Link());
            QVERIFY(relay->IsOpen());
        }
        bool boardChosen = false;
        WhenDialogOpens([&](TConnectForm &dialog) {
            boardChosen = dialog.BoardFrameRadio->isChecked();
            if (tcp) {
                dialog.TcpRadio->click();
                dialog.HostEdit->setText(QStringLiteral("127.0.0.1"));
                dialog.TcpPortSpin->setValue(relay->Port());
            } else {
                dialog.SerialRadio->click();
                dialog.PortCombo->setEditText(sim.Link());
            }
            dialog.Buttons->button(QDialogButtonBox::Ok)->click();
        });
        QTest::mouseClick(form.PortBtn, Qt::LeftButton);
        QVERIFY(boardChosen);
        QTRY_COMPARE_WITH_TIMEOUT(form.StatusBar->PanelText(0), QStringLiteral("Табло приняло: %1 байт.").arg(board.size()),
                                  10000);
        QVERIFY(dialogs.Boxes.isEmpty());
        QCOMPARE(sim.Finish(), 0);
        QCOMPARE(sim.Frames(), expected);
        QVERIFY(!TextModified);
    }
};

QTEST_MAIN(TBoardRoadTest)
#include "tst_BoardRoad.moc"
