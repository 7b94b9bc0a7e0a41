#include "editor/UEdit.h"

#include "board/Board.h"
#include "editor/Encoder.h"
#include "editor/UAbout.h"
#include "platform/Application.h"
#include "platform/controls/FormFont.h"
#include "platform/HelpEngine.h"
#include "platform/Settings.h"
#include "platform/Pictures.h"

#include "platform/Dialogs.h"

#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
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
    setWindowIcon(Pictures::Icon(QStringLiteral(":/pictures/icon")));
    Logo->setPixmap(Pictures::Render(QStringLiteral(":/pictures/logo"), Logo->size(), devicePixelRatioF()));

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
    MStay = new TMenuItem(MStayAction);
    MClear = new TMenuItem(MClearAction);
    HHelp = new TMenuItem(HHelpAction);
    HAbout = new TMenuItem(HAboutAction);

    UpDownSize->SetAssociate(EdSize);

    OpenDlg.Title = QStringLiteral("Загрузить ...");
    SaveDlg.Title = QStringLiteral("Сохранить как ...");
    for (TFileDialog *dialog : {&OpenDlg, &SaveDlg}) {
        dialog->DefaultExt = QStringLiteral("rtf");
        dialog->Filter = QStringLiteral("Текст RTF|*.rtf");
    }

    WireHandlers();
    ShowShortcuts();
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
                            MScrollDown->Action(), MFlash->Action(), MPause->Action(), MNew->Action(),
                            MLoad->Action(), MSave->Action(), MStay->Action(), MClear->Action()});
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
    for (TMenuItem *m : {MStay, MClear})
        ConnectHandler(m, &TMenuItem::OnClick, this, &TEditForm::MStayClick);
    ConnectHandler(HHelp, &TMenuItem::OnClick, this, &TEditForm::HHelpClick);
    ConnectHandler(HAbout, &TMenuItem::OnClick, this, &TEditForm::HAboutClick);
}

void TEditForm::ShowShortcuts()
{
    const std::pair<TSpeedButton *, TMenuItem *> commands[] = {
        {NewBtn, MNew},          {OpenBtn, MLoad},       {SaveBtn, MSave},        {RedBtn, MRed},
        {GreenBtn, MLime},       {YellowBtn, MYellow},   {FlashBtn, MFlash},      {ScrollUpBtn, MScrollUp},
        {ScrollDownBtn, MScrollDown}, {PauseBtn, MPause}, {StayBtn, MStay},       {ClearBtn, MClear},
    };
    for (const auto &[button, item] : commands)
        button->SetShortcut(item->Action()->shortcut());
}

void TEditForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    Guarded([this] { FormShow(this); });
}

// The help key, or "Справка" in the menu: the focused control's topic.
void TEditForm::HHelpClick(QObject *)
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
        ShowTypingAttributes();
        setWindowTitle(NewCaption);
        TextModified = false;
    }
    if (Sender == OpenBtn) {
        // A changed text is not replaced without the question.
        if (!SaveChanges() || !RunFileDialog(OpenDlg))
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

namespace {

// The name Save proposes for a file that was opened: a file that held no RTF
// keeps its name only if that already ends in .rtf, so that saving does not
// put RTF markup into a plain-text file under its old name.
QString SaveNameOf(const QString &FileName, bool Rtf)
{
    const QFileInfo info(FileName);
    if (Rtf || info.suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0)
        return FileName;
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    return QFileInfo(info.dir(), base + QStringLiteral(".rtf")).filePath();
}

} // namespace

void TEditForm::OpenFile(const QString &FileName)
{
    bool rtf = true;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        Edit->Rebuild([&] {
            rtf = Edit->Lines.LoadFromFile(FileName);
            Edit->SelectAll();
            Edit->SelAttributes.SetSize(Edit->DefAttributes.Size());
            // The field's own font too, as after the start and New.
            Edit->SelAttributes.SetFamilyOf(Edit->DefAttributes);
        });
        // Out of the rebuild, so that the move is reported and the status bar
        // and buttons show the new text at the caret.
        Edit->SetSelStart(0);
        // Reported or not (the caret may have stood at 0 already), the
        // buttons show what typing at the caret gives.
        ShowTypingAttributes();
    }
    OpenDlg.FileName = FileName;
    SaveDlg.FileName = SaveNameOf(FileName, rtf);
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
    if (!RunFileDialog(SaveDlg))
        return false;
    Edit->Lines.SaveToFile(SaveDlg.FileName);
    SaveDlg.InitialDir = QFileInfo(SaveDlg.FileName).absolutePath();
    setWindowTitle(Caption + SaveDlg.FileName);
    TextModified = false;
    return true;
}

namespace {
const QString FolderKey = QStringLiteral("Files/Folder");
} // namespace

bool TEditForm::RunFileDialog(TFileDialog &Dialog)
{
    const bool ownFolder = !Dialog.InitialDir.isEmpty() || QFileInfo(Dialog.FileName).isAbsolute();
    if (!ownFolder) {
        QString folder = OpenSettings()->value(FolderKey).toString();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        Dialog.InitialDir = folder;
    }
    // The folder stays the dialog's own only once the dialog has been used.
    const auto forget = qScopeGuard([&] {
        if (!ownFolder)
            Dialog.InitialDir.clear();
    });
    if (!Dialog.Execute(this))
        return false;
    OpenSettings()->setValue(FolderKey, QFileInfo(Dialog.FileName).absolutePath());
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

// The first panel's words: the pause, else the mode of the style set.
QString ModeWords(bool Pause, TFontStyles Style)
{
    if (Pause)
        return QStringLiteral("Режим - пауза.");
    if (Style == (fsUnderline | fsStrikeOut))
        return QStringLiteral("Режим - скроллинг вверх.");
    if (Style == TFontStyles(fsStrikeOut))
        return QStringLiteral("Режим - скроллинг вниз.");
    if (Style == TFontStyles(fsUnderline))
        return QStringLiteral("Режим - мигание.");
    return QStringLiteral("Обычный текст.");
}

void ShowSelection(TStatusBar *Bar, const TRichEdit *Edit)
{
    Bar->SetPanelText(1, QStringLiteral("Символ - ") + QString::number(Edit->SelStart()));
    Bar->SetPanelText(2, QStringLiteral("Выделено - ") + QString::number(Edit->SelLength()));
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

// A screen reader hears of every change of a panel as it is made: each is
// written once, with its last words.
void TEditForm::EditSelectionChange(QObject *)
{
    if (Edit->Lines.Count() > 0) {
        // Only the character before the caret, not the whole text.
        const int p = Edit->SelStart();
        SetMode(PauseBtn, MPause, p >= 1 && static_cast<unsigned char>(Edit->CharAt(p - 1)) == PauseMarker);
        ShowAttributes();
    } else {
        StatusBar->SetPanelText(0, ModeWords(PauseBtn->Down(), {}));
    }
    ShowSelection(StatusBar, Edit);
}

void TEditForm::ShowAttributes()
{
    const TFontStyles style = Edit->SelAttributes.Style();
    StatusBar->SetPanelText(0, ModeWords(PauseBtn->Down(), style));
    SetMode(ScrollUpBtn, MScrollUp, style == (fsUnderline | fsStrikeOut));
    SetMode(ScrollDownBtn, MScrollDown, style == TFontStyles(fsStrikeOut));
    SetMode(FlashBtn, MFlash, style == TFontStyles(fsUnderline));

    const TColor color = Edit->SelAttributes.Color();
    SetMode(RedBtn, MRed, color == clRed);
    SetMode(GreenBtn, MLime, color == clLime);
    SetMode(YellowBtn, MYellow, color == clYellow);
}

void TEditForm::ShowTypingAttributes()
{
    if (Edit->Lines.Count() > 0) {
        EditSelectionChange(Edit);
        return;
    }
    // An empty field: the selection feedback leaves the buttons alone there,
    // but what is typed next gets the field's typing attributes and no pause.
    SetMode(PauseBtn, MPause, false);
    ShowAttributes();
    ShowSelection(StatusBar, Edit);
}

void TEditForm::ShowBtnClick(QObject *)
{
    UpDownSize->setEnabled(false);
    QByteArray s;
    try {
        s = AttrTxtToStr();
    } catch (const EPauseMarkerError &e) {
        // The caret goes right before the bad marker, where the status bar
        // shows the position the message names.
        Edit->SetSelStart(e.Position());
        throw EConvertError(QStringLiteral("%1.\nЗнак паузы без цифры в позиции %2").arg(e.Message()).arg(e.Position()));
    }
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
    MStay->SetChecked(LedBoard->FStopped);
    StayBtn->SetHint(StayBtn->Down() ? QStringLiteral("Остановка строки") : QStringLiteral("Движение строки"));
}

// The menu's stop and clear commands do what a click on their buttons does.
void TEditForm::MStayClick(QObject *Sender)
{
    if (Sender == MStay) {
        StayBtn->SetDown(!StayBtn->Down());
        StayBtnClick(StayBtn);
    }
    if (Sender == MClear)
        ClearBtnClick(ClearBtn);
}

void TEditForm::UpDownSizeClick(QObject *)
{
    LedBoard->SetColumns(std::uint16_t(UpDownSize->Position() * 6));
    FitBoardPanel();
}
