#include "editor/UConnect.h"

#include "link/serial/SerialLine.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <QIntValidator>
#include <QPushButton>

namespace {

const QString Title = QStringLiteral("Подключение к табло");

QString HexRule(const QString &what, const QString &text)
{
    return QStringLiteral("%1: «%2» — не шестнадцатеричные байты. Пишите каждый байт двумя шестнадцатеричными "
                          "цифрами, байты через пробел, например 02 или 1B 41; не больше %3 байт.")
        .arg(what, text)
        .arg(TBoardConnection::MaxFrameBytes);
}

} // namespace

TConnectForm::TConnectForm(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &TConnectForm::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TConnectForm::reject);

    BaudCombo->setValidator(new QIntValidator(TBoardConnection::MinBaud, TBoardConnection::MaxBaud, BaudCombo));
    FillPorts();

    FileDlg.Title = QStringLiteral("Файл для табло");
    FileDlg.Filter = QStringLiteral("Все файлы|*");

    for (QRadioButton *radio : {SerialRadio, TcpRadio, FileRadio})
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
            if (on)
                Guarded([&] { KindClick(radio); });
        });
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { Guarded([this] { BrowseBtnClick(BrowseBtn); }); });
    for (QRadioButton *radio : {BoardFrameRadio, RawFrameRadio})
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
            if (on)
                Guarded([&] { FrameClick(radio); });
        });

    SetConnection(TBoardConnection());
}

void TConnectForm::FillPorts()
{
    PortCombo->clear();
    for (const TSerialLine::TPortInfo &port : TSerialLine::AvailablePorts()) {
        QString text = port.Location;
        if (!port.Description.isEmpty())
            text += QStringLiteral(" — ") + port.Description;
        PortCombo->addItem(text, port.Location);
    }
}

// A port from the list, or a name typed in: "ttyUSB0" is /dev/ttyUSB0;
// under Windows a name such as COM3 is the port's own.
QString TConnectForm::PortName() const
{
    const QString text = PortCombo->currentText().trimmed();
    const int index = PortCombo->findText(text);
    if (index >= 0)
        return PortCombo->itemData(index).toString();
#ifndef Q_OS_WIN
    if (!text.isEmpty() && !text.startsWith(u'/'))
        return QStringLiteral("/dev/") + text;
#endif
    return text;
}

void TConnectForm::KindClick(QObject *Sender)
{
    if (Sender == SerialRadio)
        Pages->setCurrentWidget(SerialPage);
    if (Sender == TcpRadio)
        Pages->setCurrentWidget(TcpPage);
    if (Sender == FileRadio)
        Pages->setCurrentWidget(FilePage);
}

void TConnectForm::FrameClick(QObject *Sender)
{
    FrameBox->setEnabled(Sender == RawFrameRadio);
}

void TConnectForm::BrowseBtnClick(QObject *)
{
    FileDlg.FileName = FileEdit->text();
    if (FileDlg.Execute(this))
        FileEdit->setText(FileDlg.FileName);
}

void TConnectForm::SetConnection(const TBoardConnection &c)
{
    using K = TBoardConnection::TKind;
    QRadioButton *radio = c.Kind == K::Tcp ? TcpRadio : c.Kind == K::File ? FileRadio : SerialRadio;
    radio->setChecked(true);
    KindClick(radio);
    QRadioButton *frame = c.Frame == TBoardConnection::TFrame::Raw ? RawFrameRadio : BoardFrameRadio;
    frame->setChecked(true);
    FrameClick(frame);

    if (!c.Port.isEmpty()) {
        int index = PortCombo->findData(c.Port);
        if (index < 0) {
            PortCombo->addItem(c.Port, c.Port);
            index = PortCombo->count() - 1;
        }
        PortCombo->setCurrentIndex(index);
    }
    BaudCombo->setCurrentText(QString::number(c.Baud));
    ParityCombo->setCurrentIndex(int(c.Parity));
    StopBitsCombo->setCurrentIndex(c.StopBits == 2 ? 1 : 0);
    FlowCombo->setCurrentIndex(int(c.Flow));
    DtrCheck->setChecked(c.DtrLow);
    HostEdit->setText(c.Host);
    if (c.TcpPort > 0)
        TcpPortSpin->setValue(c.TcpPort);
    FileEdit->setText(c.FileName);
    BeforeEdit->setText(HexBytesText(c.Before));
    AfterEdit->setText(HexBytesText(c.After));
}

TBoardConnection TConnectForm::Connection() const
{
    using C = TBoardConnection;
    C c;
    c.Kind = TcpRadio->isChecked() ? C::TKind::Tcp : FileRadio->isChecked() ? C::TKind::File : C::TKind::Serial;
    c.Frame = RawFrameRadio->isChecked() ? C::TFrame::Raw : C::TFrame::Board;
    c.Port = PortName();
    c.Baud = BaudCombo->currentText().toInt();
    c.Parity = C::TParity(ParityCombo->currentIndex());
    c.StopBits = StopBitsCombo->currentIndex() == 1 ? 2 : 1;
    c.Flow = C::TFlow(FlowCombo->currentIndex());
    c.DtrLow = DtrCheck->isChecked();
    c.Host = HostEdit->text().trimmed();
    c.TcpPort = TcpPortSpin->value();
    c.FileName = FileEdit->text().trimmed();
    c.Before = ParseHexBytes(BeforeEdit->text()).value_or(QByteArray());
    c.After = ParseHexBytes(AfterEdit->text()).value_or(QByteArray());
    return c;
}

bool TConnectForm::Refuse(QWidget *control, const QString &message)
{
    TDialogs::Current().MessageBox(this, Title, message, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
    control->setFocus();
    return false;
}

void TConnectForm::accept()
{
    const TBoardConnection c = Connection();
    const auto valid = [&]() -> bool {
        using K = TBoardConnection::TKind;
        if (c.Kind == K::Serial && c.Port.isEmpty())
            return Refuse(PortCombo, QStringLiteral("Выберите последовательный порт табло или впишите его имя, например %1.")
#ifdef Q_OS_WIN
                                         .arg(QStringLiteral("COM3")));
#else
                                         .arg(QStringLiteral("/dev/ttyUSB0")));
#endif
        if (c.Kind == K::Serial && (c.Baud < TBoardConnection::MinBaud || c.Baud > TBoardConnection::MaxBaud))
            return Refuse(BaudCombo, QStringLiteral("Скорость — целое число бод от %1 до %2.")
                                         .arg(TBoardConnection::MinBaud)
                                         .arg(TBoardConnection::MaxBaud));
        if (c.Kind == K::Tcp && c.Host.isEmpty())
            return Refuse(HostEdit, QStringLiteral("Впишите имя или адрес табло в сети."));
        if (c.Kind == K::File && c.FileName.isEmpty())
            return Refuse(FileEdit, QStringLiteral("Выберите файл, в который записать строку для табло."));
        // Our board's frame leaves them out; they are kept for the string alone.
        if (c.Frame == TBoardConnection::TFrame::Board)
            return true;
        if (!ParseHexBytes(BeforeEdit->text()))
            return Refuse(BeforeEdit, HexRule(QStringLiteral("Перед строкой"), BeforeEdit->text()));
        if (!ParseHexBytes(AfterEdit->text()))
            return Refuse(AfterEdit, HexRule(QStringLiteral("После строки"), AfterEdit->text()));
        return true;
    };
    if (valid())
        QDialog::accept();
}
