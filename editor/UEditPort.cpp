// The main window's link to a physical board: "Загрузить в табло" and
// "Подключение к табло ...".
#include "editor/UEdit.h"

#include "editor/Encoder.h"
#include "editor/UConnect.h"
#include "platform/Application.h"
#include "platform/BoardConnection.h"
#include "platform/BoardLink.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"

#include <QProgressDialog>
#include <QTimer>

namespace {

// How long a message stays in the status bar.
constexpr int StatusMilliseconds = 5000;

// "1 байт", "2 байта", "5 байт".
QString ByteCount(qint64 n)
{
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    const char *word = "байт";
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = "байта";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

} // namespace

void TEditForm::MConnectClick(QObject *)
{
    TBoardConnection connection = LoadBoardConnection(*OpenSettings());
    ConnectBoard(connection);
}

// Runs the dialog and keeps what it was given. False when the user backed out.
bool TEditForm::ConnectBoard(TBoardConnection &Connection)
{
    TConnectForm form(this);
    form.SetConnection(Connection);
    if (form.exec() != QDialog::Accepted)
        return false;
    Connection = form.Connection();
    const auto settings = OpenSettings();
    if (!SaveBoardConnection(*settings, Connection))
        TDialogs::Current().MessageBox(this, Application().Title(),
                                       QStringLiteral("Подключение не сохранено в %1: файл настроек не записывается. "
                                                      "Оно действует, пока программа не закрыта.")
                                           .arg(settings->fileName()),
                                       QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
    return true;
}

// Sends the frame before, the board string as the emulator gets it, and the
// frame after. The first time, where nothing is set yet, asks where to.
void TEditForm::PortBtnClick(QObject *)
{
    if (FLink && FLink->Running())
        return;
    TBoardConnection to = LoadBoardConnection(*OpenSettings());
    if (!to.IsSet() && !ConnectBoard(to))
        return;
    // Raises the encoder's error as "Эмулятор" does; then nothing is sent.
    const QByteArray board = WinToDos(AttrTxtToStr());
    SendToBoard(to, to.Before + board + to.After);
}

void TEditForm::SendToBoard(const TBoardConnection &To, const QByteArray &Bytes)
{
    if (!FLink) {
        FLink = new TBoardLink(this);
        connect(FLink, &TBoardLink::Progress, this, [this] { Guarded([this] { SendProgress(); }); });
        connect(FLink, &TBoardLink::Finished, this, [this] { Guarded([this] { SendFinished(); }); });
    }
    delete FProgress;
    // Shown only when the send takes a while, and modal to this window only:
    // the board goes on running behind it.
    FProgress = new QProgressDialog(this);
    FProgress->setWindowTitle(QStringLiteral("Загрузить в табло"));
    FProgress->setCancelButtonText(QStringLiteral("Отмена"));
    FProgress->setWindowModality(Qt::WindowModal);
    FProgress->setAutoClose(false);
    FProgress->setAutoReset(false);
    FProgress->setMinimumDuration(300);
    FProgress->setRange(0, int(Bytes.size()));
    FProgress->setLabelText(QStringLiteral("Передача в табло, %1: %2 из %3.")
                                .arg(To.Destination())
                                .arg(0)
                                .arg(ByteCount(Bytes.size())));
    FProgress->setValue(0);
    connect(FProgress, &QProgressDialog::canceled, FLink, &TBoardLink::Cancel);
    FLink->Send(To, Bytes);
}

void TEditForm::SendProgress()
{
    if (!FProgress)
        return;
    FProgress->setLabelText(QStringLiteral("Передача в табло, %1: %2 из %3.")
                                .arg(FLink->Connection().Destination())
                                .arg(FLink->Done())
                                .arg(ByteCount(FLink->Total())));
    FProgress->setValue(int(FLink->Done()));
}

void TEditForm::SendFinished()
{
    if (FProgress) {
        FProgress->disconnect(FLink);
        // Stops its timer too, which would show it again during the error box.
        FProgress->reset();
        FProgress->hide();
        FProgress->deleteLater();
        FProgress = nullptr;
    }
    switch (FLink->Failure()) {
    case TBoardLink::TFailure::None:
        ShowStatus(QStringLiteral("Передано: %1.").arg(ByteCount(FLink->Total())));
        break;
    case TBoardLink::TFailure::Cancelled:
        ShowStatus(QStringLiteral("Прервано: %1 из %2 байт.").arg(FLink->Done()).arg(FLink->Total()));
        break;
    default:
        Application().ShowException(FLink->FailureText());
        break;
    }
}

// A message in the first status panel, until the caret moves or for a few
// seconds.
void TEditForm::ShowStatus(const QString &Text)
{
    StatusBar->SetPanelText(0, Text);
    if (!FStatusTimer) {
        FStatusTimer = new QTimer(this);
        FStatusTimer->setSingleShot(true);
        connect(FStatusTimer, &QTimer::timeout, this, [this] { Guarded([this] { EditSelectionChange(Edit); }); });
    }
    FStatusTimer->start(StatusMilliseconds);
}
