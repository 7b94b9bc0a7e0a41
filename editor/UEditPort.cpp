// The main window's link to a physical board: "Загрузить в табло" and
// "Подключение к табло ...".
#include "editor/UEdit.h"

#include "editor/Encoder.h"
#include "editor/UConnect.h"
#include "platform/Application.h"
#include "link/BoardConnection.h"
#include "link/BoardLink.h"
#include "platform/Dialogs.h"
#include "platform/Settings.h"

#include <QProgressDialog>
#include <QTimer>

namespace {

// How long a message stays in the status bar.
constexpr int StatusMilliseconds = 5000;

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

// Sends the board string as the emulator gets it, in our board's frame or
// with the bytes set around it. The first time, where nothing is set yet,
// asks where to.
void TEditForm::PortBtnClick(QObject *)
{
    if (FLink && FLink->Running())
        return;
    TBoardConnection to = LoadBoardConnection(*OpenSettings());
    if (!to.IsSet() && !ConnectBoard(to))
        return;
    // Raises the encoder's error as "Эмулятор" does; then nothing is sent.
    const QByteArray board = WinToDos(AttrTxtToStr());
    SendToBoard(to, board);
}

void TEditForm::SendToBoard(const TBoardConnection &To, const QByteArray &Board)
{
    if (!FLink) {
        FLink = new TBoardLink(this);
        connect(FLink, &TBoardLink::Progress, this, [this] { Guarded([this] { SendProgress(); }); });
        connect(FLink, &TBoardLink::StageChanged, this, [this] { Guarded([this] { SendProgress(); }); });
        connect(FLink, &TBoardLink::Finished, this, [this] { Guarded([this] { SendFinished(); }); });
    }
    delete FProgress;
    FLink->Send(To, Board);
    // Shown only when the send takes a while, and modal to this window only:
    // the board goes on running behind it.
    FProgress = new QProgressDialog(this);
    FProgress->setWindowTitle(QStringLiteral("Загрузить в табло"));
    FProgress->setCancelButtonText(QStringLiteral("Отмена"));
    FProgress->setWindowModality(Qt::WindowModal);
    FProgress->setAutoClose(false);
    FProgress->setAutoReset(false);
    FProgress->setMinimumDuration(300);
    FProgress->setRange(0, int(FLink->Total()));
    FProgress->setLabelText(SendText());
    FProgress->setValue(0);
    connect(FProgress, &QProgressDialog::canceled, FLink, &TBoardLink::Cancel);
}

// The words of the send go through the program's catalogue, as the link's
// own do, for the plural forms of their counts.
QString TEditForm::SendText() const
{
    const QString to = FLink->Connection().Destination();
    switch (FLink->Stage()) {
    case TBoardLink::TStage::Idle:
    case TBoardLink::TStage::Connecting:
        return tr("Connecting to the board, %1 ...").arg(to);
    case TBoardLink::TStage::Greeting:
    case TBoardLink::TStage::Asking:
        return tr("Waiting for the board to answer, %1 ...").arg(to);
    case TBoardLink::TStage::Sending:
        break;
    case TBoardLink::TStage::Awaiting:
        return tr("The board is storing the text, %1 ...").arg(to);
    }
    return tr("Sending to the board, %1: %2 of %n bytes.", nullptr, int(FLink->Total()))
        .arg(to, QString::number(FLink->Done()));
}

QString TEditForm::SendHint() const
{
    using F = TBoardLink::TFailure;
    switch (FLink->Failure()) {
    case F::PortMissing:
        return tr("Check that the board is connected, and choose its port.");
    case F::PortBusy:
        return tr("Close the program that opened it, and try again.");
    case F::PortDenied:
        return tr("The command for it: sudo adduser $USER %1").arg(FLink->PortGroup());
    case F::Refused:
        return tr("Check the board's address and TCP port.");
    case F::NoBoard:
        return FLink->Connection().Kind == TBoardConnection::TKind::Serial
                   ? tr("Check that the board is on and connected to this port, and that its speed is the board's. "
                        "For a board of another make, choose \"The board string alone, with the bytes around it\" "
                        "in the window \"Connecting to the board\".")
                   : tr("Check that the board is on and connected. For a board of another make, choose \"The board "
                        "string alone, with the bytes around it\" in the window \"Connecting to the board\".");
    case F::NoAnswer:
    case F::BoardRestarted:
    case F::BadAnswer:
        return tr("The board may still show its previous text; send it again.");
    case F::TooLongForBoard:
        return tr("Shorten the text.");
    default:
        return {};
    }
}

void TEditForm::SendProgress()
{
    if (!FProgress)
        return;
    FProgress->setLabelText(SendText());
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
        // Only our board says that it took the text; of others, and of a
        // file, only the bytes that left are known.
        if (FLink->Confirmed())
            ShowStatus(tr("The board took %n bytes.", nullptr, int(FLink->BoardBytes())));
        else
            ShowStatus(tr("Sent: %n bytes.", nullptr, int(FLink->Total())));
        break;
    case TBoardLink::TFailure::Cancelled:
        ShowStatus(tr("Stopped: %1 of %n bytes.", nullptr, int(FLink->Total())).arg(FLink->Done()));
        break;
    default: {
        const QString hint = SendHint();
        Application().ShowException(hint.isEmpty() ? FLink->FailureText() : FLink->FailureText() + u' ' + hint);
        break;
    }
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
