#include "editor/UEdit.h"

#include "board/Board.h"
#include "editor/Encoder.h"
#include "editor/UAbout.h"
#include "platform/Application.h"
#include "platform/FormFont.h"
#include "platform/HelpEngine.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShortcut>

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

    ConnectHandler(Edit, &TRichEdit::OnChange, this, &TEditForm::EditChange);
    ConnectHandler(Edit, &TRichEdit::OnSelectionChange, this, &TEditForm::EditSelectionChange);

    for (TMenuItem *m : {MNew, MLoad, MSave})
        ConnectHandler(m, &TMenuItem::OnClick, this, &TEditForm::MSaveClick);
    ConnectHandler(MExit, &TMenuItem::OnClick, this, &TEditForm::MExitClick);
    for (TMenuItem *m : {MRed, MLime, MYellow, MScrollUp, MScrollDown, MFlash, MPause})
        ConnectHandler(m, &TMenuItem::OnClick, this, &TEditForm::MPauseClick);
    ConnectHandler(MShow, &TMenuItem::OnClick, this, &TEditForm::ShowBtnClick);
    ConnectHandler(MPort, &TMenuItem::OnClick, this, &TEditForm::PortBtnClick);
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
    // The panel's one-pixel lowered bevel frames the board; the panel stands
    // in the middle of the emulator strip.
    BrdPanel->resize(LedBoard->width() + 2, LedBoard->height() + 2);
    LedBoard->move(1, 1);
    BrdPanel->move((BPanel->width() - BrdPanel->width()) / 2, BrdPanel->y());
}

void TEditForm::FormShow(QObject *)
{
    TextModified = false;
    SaveBtn->setEnabled(false);
    const bool hasText = Edit->Lines.Count() > 0;
    ShowBtn->setEnabled(hasText);
    MShow->SetEnabled(hasText);
    PortBtn->setEnabled(hasText);
    MPort->SetEnabled(hasText);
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

// Wired to their controls; their work comes with the attribute, document
// and emulator commands.
void TEditForm::NewBtnClick(QObject *) {}
void TEditForm::FlashBtnClick(QObject *) {}
void TEditForm::EditSelectionChange(QObject *) {}
void TEditForm::EditChange(QObject *) {}
void TEditForm::ShowBtnClick(QObject *) {}
void TEditForm::PortBtnClick(QObject *) {}
void TEditForm::MSaveClick(QObject *) {}
void TEditForm::MPauseClick(QObject *) {}
void TEditForm::MExitClick(QObject *) {}
void TEditForm::UpDownSizeClick(QObject *) {}
void TEditForm::StayBtnClick(QObject *) {}
void TEditForm::ClearBtnClick(QObject *) {}
