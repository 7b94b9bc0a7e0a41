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

QString TEditForm::SendText() const
{
    const QString to = FLink->Connection().Destination();
    switch (FLink->Stage()) {
    case TBoardLink::TStage::Idle:
    case TBoardLink::TStage::Connecting:
        return QStringLiteral("Соединение с табло, %1 ...").arg(to);
    case TBoardLink::TStage::Greeting:
    case TBoardLink::TStage::Asking:
        return QStringLiteral("Ожидание ответа табло, %1 ...").arg(to);
    case TBoardLink::TStage::Sending:
        break;
    case TBoardLink::TStage::Awaiting:
        return QStringLiteral("Табло сохраняет текст, %1 ...").arg(to);
    }
    return QStringLiteral("Передача в табло, %1: %2 из %3.")
        .arg(to)
        .arg(FLink->Done())
        .arg(RussianByteCount(FLink->Total()));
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
            ShowStatus(QStringLiteral("Табло приняло: %1.").arg(RussianByteCount(FLink->BoardBytes())));
        else
            ShowStatus(QStringLiteral("Передано: %1.").arg(RussianByteCount(FLink->Total())));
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
