#pragma once

#include "link/BoardConnection.h"
#include "platform/FileDialog.h"

#include "ui_UConnect.h"

#include <QDialog>

// "Подключение к табло": where "Загрузить в табло" sends the text, and what
// it sends (our board's frame, or the board string alone with the bytes
// around it). The dialog only edits a connection; keeping it is its caller's.
class TConnectForm : public QDialog, public Ui::TConnectForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TConnectForm)

public:
    explicit TConnectForm(QWidget *parent = nullptr);

    void SetConnection(const TBoardConnection &connection);
    // What the controls say; only complete once accepted.
    TBoardConnection Connection() const;

    TFileDialog FileDlg{TFileDialog::TKind::Save};

    // Refuses what cannot be sent: says what is wrong and goes to the control.
    void accept() override;

private:
    void KindClick(QObject *Sender);
    // The bytes around the string are only for the string alone.
    void FrameClick(QObject *Sender);
    void BrowseBtnClick(QObject *Sender);
    // The serial ports present, with what the system says of each.
    void FillPorts();
    QString PortName() const;
    bool Refuse(QWidget *control, const QString &message);
};
