// "Загрузить в табло" and "Подключение к табло ..." through the real main
// window: the dialog, the settings in a configuration folder of the test's
// own, and the board's link to a pseudo-terminal, a loopback server or a file.
#include "board/Board.h"
#include "editor/Encoder.h"
#include "editor/UConnect.h"
#include "editor/UEdit.h"
#include "platform/Application.h"
#include "link/BoardConnection.h"
#include "link/BoardLink.h"
#include "platform/Settings.h"
#include "platform/Translations.h"
#include "tests/editor/ShownForm.h"
#include "tests/link/BoardPeers.h"
#include "tests/link/FakeBoard.h"
#include "tests/platform/FakeDialogs.h"
#include "tests/platform/FieldDump.h"

#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

void Type(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

void Keep(const TBoardConnection &connection)
{
    QVERIFY(SaveBoardConnection(*OpenSettings(), connection));
}

TBoardConnection Kept()
{
    return LoadBoardConnection(*OpenSettings());
}

// An error box that waits for its answer as a real one does, in an event
// loop of its own, and notes whether a progress window showed meanwhile.
class TWaitingDialogs : public TFakeDialogs
{
public:
    QMessageBox::StandardButton MessageBox(QWidget *parent, const QString &title, const QString &text,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override
    {
        // Not QTest::qWait, which also runs the deletions a real box's loop leaves.
        QEventLoop loop;
        QTimer::singleShot(600, &loop, &QEventLoop::quit);
        loop.exec();
        for (QWidget *w : QApplication::topLevelWidgets())
            ProgressShown = ProgressShown || (qobject_cast<QProgressDialog *>(w) && w->isVisible());
        return TFakeDialogs::MessageBox(parent, title, text, icon, buttons, defaultButton);
    }
    bool ProgressShown = false;
};

} // namespace

class TEditPortTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FConfig;
    QTemporaryDir FFiles;
    std::unique_ptr<TEditForm> FForm;
    // What the connection dialog was seen doing, once it opened.
    int FDialogsSeen = 0;

    TEditForm &F() { return *FForm; }
    QString Panel(int i) { return FForm->StatusBar->PanelText(i); }

    // Runs Action on the connection dialog as soon as it is open.
    void WhenDialogOpens(std::function<void(TConnectForm &)> Action)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [this, timer, Action] {
            auto *form = qobject_cast<TConnectForm *>(QApplication::activeModalWidget());
            if (!form)
                return;
            timer->stop();
            timer->deleteLater();
            ++FDialogsSeen;
            Action(*form);
        });
        timer->start();
    }

    static void Ok(TConnectForm &form) { form.Buttons->button(QDialogButtonBox::Ok)->click(); }

    void NewForm()
    {
        FForm = std::make_unique<TEditForm>();
        ShowActive(*FForm);
        FForm->Edit->setFocus();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FConfig.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FConfig.path());
        Application().SetTitle(QStringLiteral("Бегущая строка"));
        // Russian, as the program makes itself.
        QVERIFY(InstallRussianTranslations());
    }

    void init()
    {
        QFile::remove(OpenSettings()->fileName());
        FDialogsSeen = 0;
        NewForm();
    }

    void cleanup() { FForm.reset(); }

    // The first "Загрузить в табло" with nothing set asks where to; the answer
    // is kept, and the text goes there.
    void FirstSendAsksWhere()
    {
        TFakeDialogs dialogs;
        const QString name = FFiles.filePath(QStringLiteral("first.bin"));
        Type(F().Edit, QStringLiteral("AB"));
        bool boardFirst = false;
        bool bytesAroundEnabled = true;
        WhenDialogOpens([&](TConnectForm &form) {
            // A new connection is for our board, with no bytes around its frame.
            boardFirst = form.BoardFrameRadio->isChecked() && !form.RawFrameRadio->isChecked();
            bytesAroundEnabled = form.FrameBox->isEnabled();
            form.FileRadio->click();
            form.FileEdit->setText(name);
            form.RawFrameRadio->click();
            form.BeforeEdit->setText(QStringLiteral("02"));
            Ok(form);
        });
        QTest::mouseClick(F().PortBtn, Qt::LeftButton);
        QCOMPARE(FDialogsSeen, 1);
        QVERIFY(boardFirst);
        QVERIFY(!bytesAroundEnabled);
        QTRY_COMPARE(ReadFile(name), QByteArray::fromHex("02 10 01 41 42"));
        QTRY_COMPARE(Panel(0), QStringLiteral("Передано: 5 байт."));
        QVERIFY(dialogs.Boxes.isEmpty());
        const TBoardConnection kept = Kept();
        QCOMPARE(kept.Kind, TBoardConnection::TKind::File);
        QCOMPARE(kept.FileName, name);
        QCOMPARE(kept.Before, QByteArray("\x02"));
        QCOMPARE(kept.Frame, TBoardConnection::TFrame::Raw);

        // The next time it goes there at once, from the menu too.
        QFile::remove(name);
        F().MPort->Click();
        QTRY_COMPARE(ReadFile(name), QByteArray::fromHex("02 10 01 41 42"));
        QCOMPARE(FDialogsSeen, 1);
    }

    // Escape in the dialog: nothing sent, nothing kept, nothing said.
    void EscapeInTheDialog()
    {
        TFakeDialogs dialogs;
        const QString name = FFiles.filePath(QStringLiteral("escape.bin"));
        Type(F().Edit, QStringLiteral("AB"));
        const QString panel = Panel(0);
        WhenDialogOpens([&](TConnectForm &form) {
            form.FileRadio->click();
            form.FileEdit->setText(name);
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        QTest::mouseClick(F().PortBtn, Qt::LeftButton);
        QCOMPARE(FDialogsSeen, 1);
        // A send begins within the click, with the window's link; none did.
        QVERIFY(!F().findChild<TBoardLink *>());
        QVERIFY(!QFile::exists(name));
        QVERIFY(!Kept().IsSet());
        QVERIFY(!QFile::exists(OpenSettings()->fileName()));
        QVERIFY(dialogs.Boxes.isEmpty());
        QCOMPARE(Panel(0), panel);
        QVERIFY(TextModified);
    }

    // Set from the menu, kept over a restart, and used without asking.
    void SettingsSurviveARestart()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        WhenDialogOpens([&](TConnectForm &form) {
            form.TcpRadio->click();
            form.HostEdit->setText(QStringLiteral("127.0.0.1"));
            form.TcpPortSpin->setValue(server.serverPort());
            form.RawFrameRadio->click();
            form.BeforeEdit->setText(QStringLiteral("1b 41"));
            form.AfterEdit->setText(QStringLiteral("03"));
            Ok(form);
        });
        F().MConnect->Click();
        QCOMPARE(FDialogsSeen, 1);

        NewForm();
        bool tcpPage = false;
        QStringList shown;
        WhenDialogOpens([&](TConnectForm &form) {
            tcpPage = form.TcpRadio->isChecked() && form.Pages->currentWidget() == form.TcpPage
                      && form.RawFrameRadio->isChecked() && form.FrameBox->isEnabled();
            shown = QStringList{form.HostEdit->text(), QString::number(form.TcpPortSpin->value()),
                                form.BeforeEdit->text(), form.AfterEdit->text()};
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        F().MConnect->Click();
        QCOMPARE(FDialogsSeen, 2);
        QVERIFY(tcpPage);
        QCOMPARE(shown, (QStringList{QStringLiteral("127.0.0.1"), QString::number(server.serverPort()),
                                     QStringLiteral("1B 41"), QStringLiteral("03")}));

        QByteArray received;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket *s = server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [&, s] { received += s->readAll(); });
        });
        Type(F().Edit, QStringLiteral("Hi"));
        QTest::mouseClick(F().PortBtn, Qt::LeftButton);
        QTRY_COMPARE(received, QByteArray::fromHex("1B 41 10 01 48 69 03"));
        QCOMPARE(FDialogsSeen, 2);
        QTRY_COMPARE(Panel(0), QStringLiteral("Передано: 7 байт."));
    }

    // "Загрузить в табло" and its menu item follow "Эмулятор"; the dialog's
    // item is always there.
    void EnabledExactlyWithTheEmulator()
    {
        const auto same = [this] {
            QCOMPARE(F().PortBtn->isEnabled(), F().ShowBtn->isEnabled());
            QCOMPARE(F().MPort->Enabled(), F().MShow->Enabled());
            QVERIFY(F().MConnect->Enabled());
        };
        same();
        QVERIFY(!F().PortBtn->isEnabled());
        Type(F().Edit, QStringLiteral("A"));
        same();
        QVERIFY(F().PortBtn->isEnabled());
        QTest::keyClick(F().Edit, Qt::Key_Backspace);
        same();
        QVERIFY(!F().PortBtn->isEnabled());
        F().Edit->SetSelText(QByteArray("\r\n"));
        same();
        QVERIFY(F().PortBtn->isEnabled());
    }

    // A send of seconds at 1200 baud: the progress shows, and the board goes
    // on stepping behind it at its pace.
    void BoardRunsDuringASlowSend()
    {
        TPty pty;
        QVERIFY(pty.IsOpen());
        Keep(Serial(pty.Name(), 1200));
        Type(F().Edit, QString(QStringLiteral("0123456789")).repeated(12));
        QTest::mouseClick(F().ShowBtn, Qt::LeftButton);
        const QByteArray expected = WinToDos(F().AttrTxtToStr());
        QCOMPARE(expected.size(), 122);

        int steps = 0;
        connect(LedBoard, &TBoard::Painted, this, [&] { ++steps; });
        QTest::mouseClick(F().PortBtn, Qt::LeftButton);
        QProgressDialog *progress = F().findChild<QProgressDialog *>();
        QVERIFY(progress);
        QTRY_VERIFY(progress->isVisible());
        QVERIFY(progress->labelText().contains(QStringLiteral("порт ") + pty.Name()));
        const int stepsAtShow = steps;
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY(progress->value() > 0 && progress->value() < progress->maximum());
        // How far it got, "из 122 байт" as Russian counts after «из».
        const QRegularExpression sending(QStringLiteral("^Передача в табло, порт %1: (\\d+) из 122 байт\\.$")
                                             .arg(QRegularExpression::escape(pty.Name())));
        const QRegularExpressionMatch shown = sending.match(progress->labelText());
        QVERIFY2(shown.hasMatch(), qPrintable(progress->labelText()));
        QVERIFY(shown.captured(1).toInt() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(Panel(0), QStringLiteral("Передано: 122 байта."), 10000);
        // 40 steps a second; a loaded machine may drop some, a frozen one all.
        const int stepped = steps - stepsAtShow;
        QVERIFY2(stepped >= clock.elapsed() * 40 / 1000 / 4,
                 qPrintable(QStringLiteral("%1 steps in %2 ms").arg(stepped).arg(clock.elapsed())));
        QVERIFY(!F().findChild<QProgressDialog *>() || !F().findChild<QProgressDialog *>()->isVisible());
        QCOMPARE(pty.ReadToEnd(), expected);
        QVERIFY(pty.End());
    }

    // Escape in the progress stops the send; the status bar says so.
    void EscapeStopsTheSend()
    {
        TFakeDialogs dialogs;
        TPty pty;
        Keep(Serial(pty.Name(), 1200));
        Type(F().Edit, QString(QStringLiteral("0123456789")).repeated(20));
        QTest::mouseClick(F().PortBtn, Qt::LeftButton);
        QProgressDialog *progress = F().findChild<QProgressDialog *>();
        QVERIFY(progress);
        QTRY_VERIFY(progress->isVisible());
        QTest::keyClick(progress, Qt::Key_Escape);
        QTRY_VERIFY(Panel(0).startsWith(QStringLiteral("Прервано: ")));
        QVERIFY2(QRegularExpression(QStringLiteral("^Прервано: \\d+ из 202 байт\\.$")).match(Panel(0)).hasMatch(),
                 qPrintable(Panel(0)));
        QVERIFY(dialogs.Boxes.isEmpty());
        const QByteArray got = pty.ReadToEnd();
        QVERIFY(pty.End());
        QVERIFY(got.size() < 202);
        QCOMPARE(got, WinToDos(F().AttrTxtToStr()).left(got.size()));
    }

    // A pause marker without its digit fails as "Эмулятор" does: the
    // encoder's message, and nothing sent.
    void PauseWithoutDigitSendsNothing()
    {
        TFakeDialogs dialogs;
        const QString name = FFiles.filePath(QStringLiteral("pause.bin"));
        Keep(File(name));
        F().Edit->SetSelText(QByteArray("A\xB6" "B"));
        QTest::mouseClick(F().PortBtn, Qt::LeftButton);
        QTRY_COMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("'B' is not a valid integer value."));
        // A send begins within the click, with the window's link; none did.
        QVERIFY(!F().findChild<TBoardLink *>());
        QVERIFY(!QFile::exists(name));
    }

    // A failure names the destination and the reason, and changes neither
    // the text, nor the change flag, nor the document's file.
    void FailureChangesNothing()
    {
        TWaitingDialogs dialogs;
        const QString document = FFiles.filePath(QStringLiteral("doc.rtf"));
        Type(F().Edit, QStringLiteral("AB"));
        dialogs.FileName = document;
        QTest::mouseClick(F().SaveBtn, Qt::LeftButton);
        const QByteArray saved = ReadFile(document);
        QVERIFY(!saved.isEmpty());
        QVERIFY(!TextModified);
        const QByteArray text = F().Edit->Lines.Text();
        const QString caption = F().windowTitle();

        Keep(Serial(QStringLiteral("/dev/ttyNoSuchBoard"), 9600));
        QTest::mouseClick(F().PortBtn, Qt::LeftButton);
        QTRY_COMPARE(dialogs.Boxes.size(), 1);
        const QString box = dialogs.Boxes[0].Text;
        QVERIFY2(box.contains(QStringLiteral("порт /dev/ttyNoSuchBoard")), qPrintable(box));
        QVERIFY2(box.contains(QString::fromLocal8Bit(std::strerror(ENOENT))), qPrintable(box));
        QCOMPARE(dialogs.Boxes[0].Title, QStringLiteral("Бегущая строка"));
        QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Critical);
        // The progress of the failed send stays away while the box is up.
        QVERIFY(!dialogs.ProgressShown);
        QCOMPARE(F().Edit->Lines.Text(), text);
        QVERIFY(!TextModified);
        QVERIFY(!F().SaveBtn->isEnabled());
        QCOMPARE(F().windowTitle(), caption);
        QCOMPARE(ReadFile(document), saved);
    }

    // The choice of what is sent: our board's frame has no bytes around it,
    // so their fields wait until the string alone is chosen; the choice is
    // kept and shown again.
    void FrameChoiceInTheDialog()
    {
        TFakeDialogs dialogs;
        QList<bool> enabled;
        WhenDialogOpens([&](TConnectForm &form) {
            form.SerialRadio->click();
            form.PortCombo->setEditText(QStringLiteral("/dev/ttyUSB0"));
            enabled << form.FrameBox->isEnabled();
            form.RawFrameRadio->click();
            enabled << form.FrameBox->isEnabled();
            form.AfterEdit->setText(QStringLiteral("03"));
            form.BoardFrameRadio->click();
            enabled << form.FrameBox->isEnabled();
            Ok(form);
        });
        F().MConnect->Click();
        QCOMPARE(enabled, (QList<bool>{false, true, false}));
        TBoardConnection kept = Kept();
        QCOMPARE(kept.Frame, TBoardConnection::TFrame::Board);
        // Kept for the day the string alone is chosen again.
        QCOMPARE(kept.After, QByteArray("\x03"));

        kept.Frame = TBoardConnection::TFrame::Raw;
        Keep(kept);
        bool raw = false;
        WhenDialogOpens([&](TConnectForm &form) {
            raw = form.RawFrameRadio->isChecked() && form.FrameBox->isEnabled() && form.AfterEdit->text() == QStringLiteral("03");
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        F().MConnect->Click();
        QCOMPARE(FDialogsSeen, 2);
        QVERIFY(raw);
        QVERIFY(dialogs.Boxes.isEmpty());
    }

    void OurBoardAnswers_data()
    {
        using T = TFakeBoard::TText;
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("boot");
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("detail");
        // The status bar's words on success, or the error box's.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("box");
        QTest::newRow("taken") << false << 0 << 504 << int(T::Take) << 0 << 0 << "Табло приняло: 19 байт."
                               << QStringList();
        QTest::newRow("taken after a reset") << false << 1500 << 504 << int(T::Take) << 0 << 0
                                             << "Табло приняло: 19 байт." << QStringList();
        QTest::newRow("taken over tcp") << true << 0 << 504 << int(T::Take) << 0 << 0 << "Табло приняло: 19 байт."
                                        << QStringList();
        QTest::newRow("refused: not stored")
            << false << 0 << 504 << int(T::Refuse) << 6 << 0 << ""
            << QStringList{QStringLiteral("табло отказалось принять текст: оно не смогло сохранить текст в памяти; "
                                          "на табло остался прежний текст.")};
        QTest::newRow("refused over tcp: bad check")
            << true << 0 << 504 << int(T::Refuse) << 1 << 0 << ""
            << QStringList{QStringLiteral("табло отказалось принять текст: кадр пришёл искажённым")};
        QTest::newRow("too long for the board")
            << false << 0 << 18 << int(T::Take) << 0 << 0 << ""
            << QStringList{QStringLiteral("в строке для табло 19 байт, а табло берёт не больше 18 байт; текст не передан. "
                                          "Сократите текст.")};
        QTest::newRow("no answer to the text")
            << false << 0 << 504 << int(T::Silent) << 0 << 0 << ""
            << QStringList{QStringLiteral("табло не подтвердило приём текста за 1,3 с после последнего байта."),
                           QStringLiteral("загрузите его ещё раз")};
        QTest::newRow("nobody answers")
            << false << -1 << 504 << int(T::Take) << 0 << 0 << ""
            << QStringList{QStringLiteral("табло не отвечает: за 4 с нет ответа на опрос."),
                           QStringLiteral("Проверьте, что табло включено и подключено к этому порту")};
    }

    // "Загрузить в табло" to our board says what the board said: the status
    // bar only when it took the text, an error box naming the port or host
    // and the board's reason otherwise; the text, its change flag and its
    // file stay as they were either way.
    void OurBoardAnswers()
    {
        QFETCH(bool, tcp);
        QFETCH(int, boot);
        QFETCH(int, longest);
        QFETCH(int, text);
        QFETCH(int, reason);
        QFETCH(int, detail);
        QFETCH(QString, status);
        QFETCH(QStringList, box);
        TFakeDialogs dialogs;
        TFakeBoard::TScript script;
        script.BootMilliseconds = boot;
        script.Ready = boot > 0;
        script.Longest = quint16(longest);
        script.Text = TFakeBoard::TText(text);
        script.Reason = BoardFrame::TReason(reason);
        script.Detail = quint16(detail);
        TPty pty;
        QTcpServer server;
        std::unique_ptr<TFakeBoard> board;
        QString destination;
        if (tcp) {
            QVERIFY(server.listen(QHostAddress::LocalHost));
            board = std::make_unique<TFakeBoard>(server, script);
            Keep(Tcp(server.serverPort(), QStringLiteral("127.0.0.1"), TFrame::Board));
            destination = QStringLiteral("узел 127.0.0.1:%1").arg(server.serverPort());
        } else {
            board = std::make_unique<TFakeBoard>(pty, script);
            Keep(Serial(pty.Name(), 9600, TFrame::Board));
            destination = QStringLiteral("порт ") + pty.Name();
        }

        // A text with every colour and mode and a pause, saved.
        const QString document = FFiles.filePath(QStringLiteral("board.rtf"));
        TypeRuns(*F().Edit, QStringLiteral("A/0000ff/0 | B/00ff00/4 | C/00ffff/12 | D/0000ff/8 | ¶5/00ff00/0 | Е/00ffff/0"));
        const QByteArray expected = WinToDos(F().AttrTxtToStr());
        QCOMPARE(expected.toHex(' '), QByteArray("10 01 41 10 06 42 10 0b 43 10 0d 44 10 02 11 05 10 03 85"));
        dialogs.FileName = document;
        QTest::mouseClick(F().SaveBtn, Qt::LeftButton);
        const QByteArray saved = ReadFile(document);
        QVERIFY(!saved.isEmpty());
        QVERIFY(!TextModified);
        const QByteArray before = F().Edit->Lines.Text();
        const QString caption = F().windowTitle();

        const QString panel = Panel(0);
        QTest::mouseClick(F().PortBtn, Qt::LeftButton);
        if (box.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(Panel(0), status, 10000);
            QCOMPARE(board->Texts, QList<QByteArray>{expected});
            QVERIFY(dialogs.Boxes.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(dialogs.Boxes.size(), 1, 10000);
            const QString said = dialogs.Boxes[0].Text;
            QVERIFY2(said.startsWith(QStringLiteral("Не удалось загрузить текст в табло, %1: ").arg(destination)),
                     qPrintable(said));
            for (const QString &part : box)
                QVERIFY2(said.contains(part), qPrintable(said));
            QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Critical);
            QCOMPARE(Panel(0), panel);
        }
        QCOMPARE(F().Edit->Lines.Text(), before);
        QVERIFY(!TextModified);
        QCOMPARE(F().windowTitle(), caption);
        QCOMPARE(ReadFile(document), saved);
    }

    void DialogRefuses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        QTest::newRow("frame before") << "BeforeEdit" << "1G" << "Перед строкой: «1G» — не шестнадцатеричные байты";
        QTest::newRow("frame after") << "AfterEdit" << "0x03" << "После строки: «0x03» — не шестнадцатеричные байты";
        QTest::newRow("half a byte") << "AfterEdit" << "1B 4" << "После строки: «1B 4»";
        QTest::newRow("no port") << "PortCombo" << "" << "Выберите последовательный порт";
        QTest::newRow("speed") << "BaudCombo" << "300" << "Скорость — целое число бод от 1200 до 921600";
    }

    // What cannot be sent is refused with a message, and the dialog stays.
    void DialogRefuses()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, says);
        TFakeDialogs dialogs;
        bool stayed = false;
        bool focused = false;
        WhenDialogOpens([&](TConnectForm &form) {
            form.SerialRadio->click();
            form.RawFrameRadio->click();
            form.PortCombo->setEditText(QStringLiteral("/dev/ttyUSB0"));
            QWidget *control = form.findChild<QWidget *>(field);
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                edit->setText(text);
            if (auto *combo = qobject_cast<QComboBox *>(control))
                combo->setEditText(text);
            Ok(form);
            stayed = form.isVisible();
            // The refused control has the focus, a combo box's through its editor.
            focused = form.focusWidget() == control || form.focusWidget() == control->focusProxy()
                      || form.focusWidget()->parentWidget() == control;
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        F().MConnect->Click();
        QCOMPARE(FDialogsSeen, 1);
        QVERIFY(stayed);
        QVERIFY(focused);
        QCOMPARE(dialogs.Boxes.size(), 1);
        QVERIFY2(dialogs.Boxes[0].Text.contains(says), qPrintable(dialogs.Boxes[0].Text));
        QVERIFY(!Kept().IsSet());
    }

    // Every field of the dialog is named by its label for a screen reader.
    void DialogIsLabelled()
    {
        TConnectForm form(FForm.get());
        const QList<QLabel *> labels = form.findChildren<QLabel *>();
        QVERIFY(labels.size() >= 9);
        for (QLabel *label : labels) {
            QVERIFY2(label->buddy(), qPrintable(label->objectName()));
            QAccessibleInterface *field = QAccessible::queryAccessibleInterface(label->buddy());
            QVERIFY(field);
            bool labelled = false;
            for (const auto &[other, relation] : field->relations(QAccessible::Label))
                labelled = labelled || other->object() == label;
            QVERIFY2(labelled, qPrintable(label->objectName()));
            // Fields that show no text of their own are named by the label;
            // a combo box is named by its value, and labelled by the relation.
            if (!qobject_cast<QComboBox *>(label->buddy())) {
                QString name = label->text();
                name.remove(u'&');
                QCOMPARE(field->text(QAccessible::Name), name);
            }
        }
    }

    // The status bar's messages stay within their panel.
    void StatusMessagesFit()
    {
        const QFontMetrics metrics = F().StatusBar->fontMetrics();
        for (const QString &text : {QStringLiteral("Передано: 99999 байт."), QStringLiteral("Прервано: 999 из 999 байт."),
                                    QStringLiteral("Табло приняло: 504 байта.")})
            QVERIFY2(metrics.horizontalAdvance(text) <= F().StatusBar->PanelRect(0).width() - 5, qPrintable(text));
    }
};

QTEST_MAIN(TEditPortTest)
#include "tst_UEditPort.moc"
