#pragma once

// Our board, played by the test at the far end of a link: it reads the
// frames that come with the board's own reader (board/core/BoardFrame.h) and
// answers as its script says, so that the link's side of the conversation
// meets every answer and every silence. The simulated board (lumo-board-sim)
// runs the real firmware; this one answers at once and on cue.

#include "board/core/BoardFrame.h"
#include "tests/link/BoardPeers.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

class TFakeBoard : public QObject
{
public:
    // What the board does with a text that came whole.
    enum class TText {
        Take,      // Taken with its length
        Refuse,    // Refused with the script's reason and detail
        Silent,    // nothing
        Garble,    // Taken, its check spoilt
        TakeOther, // Taken with another length
        Restart,   // Ready, as after a reset
        Drop,      // the line goes away
    };

    struct TScript {
        // Until then it hears nothing (a reset and the bootloader); then it
        // sends Ready if told, and answers. -1: it never does.
        int BootMilliseconds = 0;
        bool Ready = false;
        // The request for Info: answered, refused as an unknown kind (a
        // firmware without it), or left without an answer.
        enum class TInfo { Answer, Refuse, Silent } Info = TInfo::Answer;
        quint16 Columns = 126;
        quint16 Longest = 504;
        TText Text = TText::Take;
        BoardFrame::TReason Reason = BoardFrame::BadCheck;
        quint16 Detail = 0;
        // Bytes outside any frame before each answer: noise on the line.
        QByteArray Noise;
    };

    // On a pseudo-terminal: the link opens its slave, the board has the master.
    TFakeBoard(TPty &pty, const TScript &script) : FScript(script), FPty(&pty)
    {
        FNotifier = new QSocketNotifier(pty.Master(), QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] {
            Hear(FPty->ReadNow());
            // Every slave closed: the master reads its end again and again.
            if (FPty->End())
                FNotifier->setEnabled(false);
        });
        Start();
    }

    // On the first connection to a server on the loopback address.
    TFakeBoard(QTcpServer &server, const TScript &script) : FScript(script)
    {
        connect(&server, &QTcpServer::newConnection, this, [this, &server] {
            QTcpSocket *socket = server.nextPendingConnection();
            if (FSocket) {
                socket->abort();
                return;
            }
            FSocket = socket;
            connect(socket, &QTcpSocket::readyRead, this, [this] { Hear(FSocket->readAll()); });
            Start();
        });
    }

    // What it was sent: pings and requests for Info, and the texts that came
    // whole with a good check.
    int Pings = 0;
    int Infos = 0;
    QList<QByteArray> Texts;
    // Every byte that came, also before its boot.
    QByteArray Heard;

private:
    void Start()
    {
        if (FScript.BootMilliseconds < 0)
            return;
        QTimer::singleShot(FScript.BootMilliseconds, this, [this] {
            FBooted = true;
            if (FScript.Ready)
                SendInfo(BoardFrame::Ready);
        });
    }

    void Hear(const QByteArray &bytes)
    {
        Heard += bytes;
        if (!FBooted)
            return;
        for (const char c : bytes)
            if (FReader.Put(quint8(c)) == BoardFrame::TReader::Frame)
                Answer();
    }

    void Answer()
    {
        const QByteArray payload(reinterpret_cast<const char *>(FReader.Payload()), FReader.Length());
        switch (FReader.Kind()) {
        case BoardFrame::Ping:
            ++Pings;
            Send(BoardFrame::Pong, {});
            break;
        case BoardFrame::Info:
            ++Infos;
            if (FScript.Info == TScript::TInfo::Answer)
                SendInfo(BoardFrame::Info);
            else if (FScript.Info == TScript::TInfo::Refuse)
                SendRefusal(BoardFrame::UnknownKind, BoardFrame::Info);
            break;
        case BoardFrame::Text:
            Texts.append(payload);
            Reply(quint16(payload.size()));
            break;
        }
    }

    void Reply(quint16 length)
    {
        quint8 taken[2] = {quint8(length & 0xFF), quint8(length >> 8)};
        switch (FScript.Text) {
        case TText::Take:
            Send(BoardFrame::Taken, QByteArray(reinterpret_cast<const char *>(taken), 2));
            break;
        case TText::Refuse:
            SendRefusal(FScript.Reason, FScript.Detail);
            break;
        case TText::Silent:
            break;
        case TText::Garble:
            Send(BoardFrame::Taken, QByteArray(reinterpret_cast<const char *>(taken), 2), true);
            break;
        case TText::TakeOther:
            ++taken[0];
            Send(BoardFrame::Taken, QByteArray(reinterpret_cast<const char *>(taken), 2));
            break;
        case TText::Restart:
            SendInfo(BoardFrame::Ready);
            break;
        case TText::Drop:
            if (FPty) {
                FNotifier->setEnabled(false);
                FPty->CloseMaster();
            } else if (FSocket) {
                FSocket->abort();
            }
            break;
        }
    }

    void SendInfo(quint8 kind)
    {
        quint8 info[4 + 15];
        const quint16 n = BoardFrame::WriteInfo(FScript.Columns, FScript.Longest, "1.0.0", info);
        Send(kind, QByteArray(reinterpret_cast<const char *>(info), n));
    }

    void SendRefusal(BoardFrame::TReason reason, quint16 detail)
    {
        quint8 refusal[3];
        BoardFrame::WriteRefusal(reason, detail, refusal);
        Send(BoardFrame::Refused, QByteArray(reinterpret_cast<const char *>(refusal), 3));
    }

    void Send(quint8 kind, const QByteArray &payload, bool spoil = false)
    {
        QByteArray frame(payload.size() + BoardFrame::Overhead, '\0');
        BoardFrame::Write(kind, reinterpret_cast<const quint8 *>(payload.constData()), quint16(payload.size()),
                          reinterpret_cast<quint8 *>(frame.data()), quint16(frame.size()));
        if (spoil)
            frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x5A);
        const QByteArray bytes = FScript.Noise + frame;
        if (FPty && FPty->IsOpen()) {
            const ssize_t n = ::write(FPty->Master(), bytes.constData(), size_t(bytes.size()));
            Q_UNUSED(n);
        } else if (FSocket) {
            FSocket->write(bytes);
        }
    }

    TScript FScript;
    TPty *FPty = nullptr;
    QSocketNotifier *FNotifier = nullptr;
    QPointer<QTcpSocket> FSocket;
    bool FBooted = false;
    quint8 FBuffer[1024] = {};
    BoardFrame::TReader FReader{FBuffer, sizeof FBuffer};
};
