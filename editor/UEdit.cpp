#include "editor/UEdit.h"

#include "board/Board.h"
#include "editor/Encoder.h"
#include "editor/UAbout.h"
#include "platform/Application.h"
#include "platform/controls/FormFont.h"
#include "platform/HelpEngine.h"

#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QUrl>

#include <algorithm>

TEditForm *EditForm = nullptr;
TBoard *LedBoard = nullptr;
bool TextModified = false;

TEditForm::TEditForm(QWidget *parent) : QMainWindow(parent)
{
    // Handlers that run while the window is being made already reach it.
    EditForm = this;
    setupUi(this);

    // Fixed size, system menu and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    centralwidget->setFont(FormFont());
    centralwidget->setFixedSize(ClientWidth, ClientHeight);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    MNew = new TMenuItem(MNewAction);
    MLoad = new TMenuItem(MLoadAction);
    MSave = new TMenuItem(MSaveAction);
    MConnect = new TMenuItem(MConnectAction);
    MExit = new TMenuItem(MExitAction);
    MRed = new TMenuItem(MRedAction);
    MLime = new TMenuItem(MLimeAction);
    MYellow = new TMenuItem(MYellowAction);
    MScrollUp = new TMenuItem(MScrollUpAction);
    MScrollDown = new TMenuItem(MScrollDownAction);
    MFlash = new TMenuItem(MFlashAction);
    MPause = new TMenuItem(MPauseAction);
    MShow = new TMenuItem(MShowAction);
    MPort = new TMenuItem(MPortAction);
    HAbout = new TMenuItem(HAboutAction);

    UpDownSize->SetAssociate(EdSize);

    OpenDlg.Title = QStringLiteral("Загрузить ...");
    SaveDlg.Title = QStringLiteral("Сохранить как ...");
    for (TFileDialog *dialog : {&OpenDlg, &SaveDlg}) {
        dialog->DefaultExt = QStringLiteral("rtf");
        dialog->Filter = QStringLiteral("Текст RTF|*.rtf");
    }

    // The help key anywhere in the window asks for the focused control's topic.
    FHelpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    FHelpKey->setContext(Qt::WindowShortcut);
    connect(FHelpKey, &QShortcut::activated, this, [this] { Guarded([this] { ShowHelp(); }); });

    WireHandlers();
    Edit->setFocus();

    setAcceptDrops(true);
    installEventFilter(this);
    Edit->viewport()->installEventFilter(this);

    // The window opens in the middle of the screen.
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QSize size = sizeHint();
        move(s->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }

    Guarded([this] { FormCreate(this); });
}

TEditForm::~TEditForm()
{
    if (EditForm == this) {
        EditForm = nullptr;
        LedBoard = nullptr;
    }
}

void TEditForm::WireHandlers()
{
    for (TSpeedButton *b : {NewBtn, OpenBtn, SaveBtn})
        ConnectHandler(b, &TSpeedButton::OnClick, this, &TEditForm::NewBtnClick);
    for (TSpeedButton *b : {RedBtn, GreenBtn, YellowBtn, FlashBtn, ScrollUpBtn, ScrollDownBtn, PauseBtn})
        ConnectHandler(b, &TSpeedButton::OnClick, this, &TEditForm::FlashBtnClick);
    ConnectHandler(ShowBtn, &TSpeedButton::OnClick, this, &TEditForm::ShowBtnClick);
    ConnectHandler(PortBtn, &TSpeedButton::OnClick, this, &TEditForm::PortBtnClick);
    ConnectHandler(StayBtn, &TSpeedButton::OnClick, this, &TEditForm::StayBtnClick);
    ConnectHandler(ClearBtn, &TSpeedButton::OnClick, this, &TEditForm::ClearBtnClick);
    ConnectHandler(UpDownSize, &TUpDown::OnClick, this, &TEditForm::UpDownSizeClick);

    Edit->SetFormShortcuts({MRed->Action(), MLime->Action(), MYellow->Action(), MScrollUp->Action(),
                            MScrollDown->Action(), MFlash->Action(), MPause->Action()});
    ConnectHandler(Edit, &TRichEdit::OnChange, this, &TEditForm::EditChange);
    ConnectHandler(Edit, &TRichEdit::OnSelectionChange, this, &TEditForm::EditSelectionChange);

    for (TMenuItem *m : {MNew, MLoad, MSave})
        ConnectHandler(m, &TMenuItem::OnClick, this, &TEditForm::MSaveClick);
    ConnectHandler(MExit, &TMenuItem::OnClick, this, &TEditForm::MExitClick);
    for (TMenuItem *m : {MRed, MLime, MYellow, MScrollUp, MScrollDown, MFlash, MPause})
        ConnectHandler(m, &TMenuItem::OnClick, this, &TEditForm::MPauseClick);
    ConnectHandler(MShow, &TMenuItem::OnClick, this, &TEditForm::ShowBtnClick);
    ConnectHandler(MPort, &TMenuItem::OnClick, this, &TEditForm::PortBtnClick);
    ConnectHandler(MConnect, &TMenuItem::OnClick, this, &TEditForm::MConnectClick);
    ConnectHandler(HAbout, &TMenuItem::OnClick, this, &TEditForm::HAboutClick);
}

void TEditForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    Guarded([this] { FormShow(this); });
}

void TEditForm::ShowHelp()
{
    QWidget *focus = QApplication::focusWidget();
    THelpEngine::InvokeHelp(focus && focus->window() == this ? focus : this);
}

void TEditForm::FormCreate(QObject *)
{
    LedBoard = new TBoard(BrdPanel);
    LedBoard->SetColumns(126);
    LedBoard->SetRows(8);
    LedBoard->SetDotSize(3);
    FitBoardPanel();
}

void TEditForm::FitBoardPanel()
{
    // The panel's one-pixel lowered bevel frames the board; the panel stands
    // in the middle of the emulator strip.
    LedBoard->move(1, 1);
    BrdPanel->resize(LedBoard->width() + 2, LedBoard->height() + 2);
    BrdPanel->move((BPanel->width() - BrdPanel->width()) / 2, BrdPanel->y());
}

void TEditForm::FormShow(QObject *)
{
    TextModified = false;
    UpdateCommands();
}

namespace {
const QString Caption = QStringLiteral("Бегущая строка - ");
const QString NewCaption = Caption + QStringLiteral("Новый.");
} // namespace

void TEditForm::NewBtnClick(QObject *Sender)
{
    if (Sender == NewBtn) {
        if (!SaveChanges())
            return;
        Edit->Clear();
        setWindowTitle(NewCaption);
        TextModified = false;
    }
    if (Sender == OpenBtn) {
        // A changed text is not replaced without the question.
        if (!SaveChanges() || !OpenDlg.Execute(this))
            return;
        OpenFile(OpenDlg.FileName);
    }
    if (Sender == SaveBtn)
        SaveDocument();
    UpdateCommands();
}

void TEditForm::EditChange(QObject *)
{
    TextModified = true;
    UpdateCommands();
    StatusBar->SetPanelText(3, QStringLiteral("Всего - %1").arg(Edit->Lines.TextSize()));
}

void TEditForm::MSaveClick(QObject *Sender)
{
    if (Sender == MNew)
        NewBtnClick(NewBtn);
    if (Sender == MLoad)
        NewBtnClick(OpenBtn);
    if (Sender == MSave)
        NewBtnClick(SaveBtn);
}

void TEditForm::MExitClick(QObject *)
{
    if (!SaveChanges())
        return;
    FExitAsked = true;
    const auto reset = qScopeGuard([this] { FExitAsked = false; });
    close();
}

void TEditForm::OpenFile(const QString &FileName)
{
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        Edit->Rebuild([&] {
            Edit->Lines.LoadFromFile(FileName);
            Edit->SelectAll();
            Edit->SelAttributes.SetSize(Edit->DefAttributes.Size());
        });
        // Out of the rebuild, so that the move is reported and the status bar
        // and buttons show the new text at the caret.
        Edit->SetSelStart(0);
    }
    OpenDlg.FileName = FileName;
    SaveDlg.FileName = FileName;
    OpenDlg.InitialDir = QFileInfo(FileName).absolutePath();
    setWindowTitle(Caption + FileName);
    TextModified = false;
    UpdateCommands();
}

// Asks whether to save a changed text. False when the command that asked
// must stop: the user backed out ("Отмена", Escape or closing the box), or
// wanted the text kept and it was not saved (the dialog was cancelled). A
// failed save raises its error, which stops it too.
bool TEditForm::SaveChanges()
{
    if (!TextModified)
        return true;
    const QMessageBox::StandardButton answer = TDialogs::Current().MessageBox(
        this, Application().Title(), QStringLiteral("Сохранить текущие изменения ?"), QMessageBox::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return SaveDocument();
    // Only "Нет" lets the text go: any other way out of the box backs out.
    return answer == QMessageBox::No;
}

// Save: false when the dialog was cancelled.
bool TEditForm::SaveDocument()
{
    if (!SaveDlg.Execute(this))
        return false;
    Edit->Lines.SaveToFile(SaveDlg.FileName);
    SaveDlg.InitialDir = QFileInfo(SaveDlg.FileName).absolutePath();
    setWindowTitle(Caption + SaveDlg.FileName);
    TextModified = false;
    return true;
}

// The enabling rule.
void TEditForm::UpdateCommands()
{
    SaveBtn->setEnabled(TextModified);
    const bool hasText = Edit->Lines.Count() > 0;
    ShowBtn->setEnabled(hasText);
    MShow->SetEnabled(hasText);
    PortBtn->setEnabled(hasText);
    MPort->SetEnabled(hasText);
}

void TEditForm::closeEvent(QCloseEvent *event)
{
    bool close = FExitAsked;
    if (!close)
        Guarded([&] { close = SaveChanges(); });
    if (close)
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

bool TEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == this || watched == Edit->viewport()) && FileDrag(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// A drag that brings local files: one RTF or text file opens as by Open,
// other files are refused rather than dropped into the field as their names.
// Anything else (text, links) is left to the field. True when handled.
bool TEditForm::FileDrag(QEvent *event)
{
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
    if (std::none_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        return false;
    const QString name = urls.size() == 1 ? urls[0].toLocalFile() : QString();
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (name.isEmpty() || (suffix != QLatin1String("rtf") && suffix != QLatin1String("txt"))) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) {
        // Opened once the drop is over, so the question and the error box do
        // not run inside the desktop's drag.
        QMetaObject::invokeMethod(this, [this, name] {
            Guarded([&] {
                if (SaveChanges())
                    OpenFile(name);
            });
        }, Qt::QueuedConnection);
    }
    return true;
}

void TEditForm::HAboutClick(QObject *)
{
    if (AboutForm)
        AboutForm->ShowModal();
}

QByteArray TEditForm::AttrTxtToStr()
{
    return ::AttrTxtToStr(*Edit);
}

namespace {

const QByteArray PauseText = QByteArrayLiteral("\xB6" "5");

void SetMode(TSpeedButton *button, TMenuItem *item, bool on)
{
    button->SetDown(on);
    item->SetChecked(on);
}

} // namespace

void TEditForm::FlashBtnClick(QObject *Sender)
{
    // Mode buttons: the click has already put the button down or up.
    const auto mode = [this](TSpeedButton *button, TMenuItem *item, TFontStyles style) {
        Edit->SelAttributes.SetStyle(button->Down() ? style : TFontStyles());
        item->SetChecked(button->Down());
    };
    if (Sender == ScrollUpBtn)
        mode(ScrollUpBtn, MScrollUp, fsUnderline | fsStrikeOut);
    if (Sender == ScrollDownBtn)
        mode(ScrollDownBtn, MScrollDown, fsStrikeOut);
    if (Sender == FlashBtn)
        mode(FlashBtn, MFlash, fsUnderline);
    if (Sender == PauseBtn) {
        // The marker goes in whole or not at all: a lone "¶" would be a pause
        // without its seconds, which the encoder refuses.
        const int room = Edit->MaxLength() - (Edit->TextLength() - Edit->SelLength());
        if (room >= PauseText.size())
            Edit->SetSelText(PauseText);
        else
            EditSelectionChange(Edit);
    }
    if (Sender == RedBtn)
        Edit->SelAttributes.SetColor(clRed);
    if (Sender == GreenBtn)
        Edit->SelAttributes.SetColor(clLime);
    if (Sender == YellowBtn)
        Edit->SelAttributes.SetColor(clYellow);
}

void TEditForm::MPauseClick(QObject *Sender)
{
    const auto run = [this](TSpeedButton *button, bool down) {
        button->SetDown(down);
        FlashBtnClick(button);
    };
    if (Sender == MScrollUp)
        run(ScrollUpBtn, !ScrollUpBtn->Down());
    if (Sender == MScrollDown)
        run(ScrollDownBtn, !ScrollDownBtn->Down());
    if (Sender == MFlash)
        run(FlashBtn, !FlashBtn->Down());
    if (Sender == MPause)
        run(PauseBtn, true);
    if (Sender == MRed)
        run(RedBtn, true);
    if (Sender == MLime)
        run(GreenBtn, true);
    if (Sender == MYellow)
        run(YellowBtn, true);
}

void TEditForm::EditSelectionChange(QObject *)
{
    StatusBar->SetPanelText(0, QStringLiteral("Обычный текст."));
    StatusBar->SetPanelText(1, QStringLiteral("Символ - ") + QString::number(Edit->SelStart()));
    StatusBar->SetPanelText(2, QStringLiteral("Выделено - ") + QString::number(Edit->SelLength()));
    if (Edit->Lines.Count() > 0) {
        SetMode(ScrollUpBtn, MScrollUp, Edit->SelAttributes.Style() == (fsUnderline | fsStrikeOut));
        if (ScrollUpBtn->Down())
            StatusBar->SetPanelText(0, QStringLiteral("Режим - скроллинг вверх."));
        SetMode(ScrollDownBtn, MScrollDown, Edit->SelAttributes.Style() == TFontStyles(fsStrikeOut));
        if (ScrollDownBtn->Down())
            StatusBar->SetPanelText(0, QStringLiteral("Режим - скроллинг вниз."));
        SetMode(FlashBtn, MFlash, Edit->SelAttributes.Style() == TFontStyles(fsUnderline));
        if (FlashBtn->Down())
            StatusBar->SetPanelText(0, QStringLiteral("Режим - мигание."));

        const TColor color = Edit->SelAttributes.Color();
        SetMode(RedBtn, MRed, color == clRed);
        SetMode(GreenBtn, MLime, color == clLime);
        SetMode(YellowBtn, MYellow, color == clYellow);

        // Only the character before the caret, not the whole text: this runs
        // once per character while the encoder moves the caret over the text.
        const int p = Edit->SelStart();
        SetMode(PauseBtn, MPause, p >= 1 && static_cast<unsigned char>(Edit->CharAt(p - 1)) == PauseMarker);
    }
    if (PauseBtn->Down())
        StatusBar->SetPanelText(0, QStringLiteral("Режим - пауза."));
}

void TEditForm::ShowBtnClick(QObject *)
{
    UpDownSize->setEnabled(false);
    const QByteArray s = AttrTxtToStr();
    const QByteArray t = WinToDos(s);
    LedBoard->ShowText(t);
}

void TEditForm::ClearBtnClick(QObject *)
{
    LedBoard->Reset();
    UpDownSize->setEnabled(true);
}

void TEditForm::StayBtnClick(QObject *)
{
    LedBoard->FStopped = !StayBtn->Down();
    StayBtn->SetHint(StayBtn->Down() ? QStringLiteral("Остановка строки") : QStringLiteral("Движение строки"));
}

void TEditForm::UpDownSizeClick(QObject *)
{
    LedBoard->SetColumns(std::uint16_t(UpDownSize->Position() * 6));
    FitBoardPanel();
}
