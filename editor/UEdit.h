#pragma once

#include "platform/FileDialog.h"
#include "platform/controls/MenuItem.h"

#include "ui_UEdit.h"

#include <QByteArray>
#include <QMainWindow>

class TBoard;
class TBoardLink;
struct TBoardConnection;
class QProgressDialog;
class QTimer;

// The main window: toolbar, menu, the emulator strip with the board, the
// text field and the status bar. The controls laid out in UEdit.ui are its
// members under their own names; the menu commands are the TMenuItem
// members over the layout's actions.
class TEditForm : public QMainWindow, public Ui::TEditForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TEditForm)

public:
    // Width and height of the area below the menu bar.
    static constexpr int ClientWidth = 646;
    static constexpr int ClientHeight = 146;

    explicit TEditForm(QWidget *parent = nullptr);
    ~TEditForm() override;

    // Menu commands.
    TMenuItem *MNew;
    TMenuItem *MLoad;
    TMenuItem *MSave;
    TMenuItem *MConnect;
    TMenuItem *MExit;
    TMenuItem *MRed;
    TMenuItem *MLime;
    TMenuItem *MYellow;
    TMenuItem *MScrollUp;
    TMenuItem *MScrollDown;
    TMenuItem *MFlash;
    TMenuItem *MPause;
    TMenuItem *MShow;
    TMenuItem *MPort;
    TMenuItem *MStay;
    TMenuItem *MClear;
    TMenuItem *HHelp;
    TMenuItem *HAbout;

    TFileDialog OpenDlg{TFileDialog::TKind::Open};
    TFileDialog SaveDlg{TFileDialog::TKind::Save};

    // Event handlers.
    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void NewBtnClick(QObject *Sender);
    void FlashBtnClick(QObject *Sender);
    void EditSelectionChange(QObject *Sender);
    void EditChange(QObject *Sender);
    void ShowBtnClick(QObject *Sender);
    void PortBtnClick(QObject *Sender);
    void MSaveClick(QObject *Sender);
    void MPauseClick(QObject *Sender);
    void HAboutClick(QObject *Sender);
    void MExitClick(QObject *Sender);
    void UpDownSizeClick(QObject *Sender);
    void StayBtnClick(QObject *Sender);
    void ClearBtnClick(QObject *Sender);
    // "Подключение к табло...": where "Загрузить в табло" sends the text.
    void MConnectClick(QObject *Sender);
    void MStayClick(QObject *Sender);
    void HHelpClick(QObject *Sender);

    // The board string of the whole text, still in code page 1251.
    QByteArray AttrTxtToStr();

    // Loads the file as Open does once its dialog has named it (the file
    // named at start, a dropped file). Raises the field's load errors.
    void OpenFile(const QString &FileName);

protected:
    void showEvent(QShowEvent *event) override;
    // Closing the window asks about a changed text as Exit does.
    void closeEvent(QCloseEvent *event) override;
    // Files dragged onto the window or the field.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void WireHandlers();
    // Each button shows its menu command's key in its tooltip.
    void ShowShortcuts();
    // Frames the board in its panel and centres the panel in the strip.
    void FitBoardPanel();

    // Document commands.
    bool SaveChanges();
    bool SaveDocument();
    // Runs a file dialog; one with no folder of its own starts in the folder
    // used last, in this run or an earlier one, or in the documents folder.
    bool RunFileDialog(TFileDialog &Dialog);
    // The buttons, menu checks and panels as typing into the field will
    // give, also for an empty field (after New, or an empty file opened).
    void ShowTypingAttributes();
    // The mode and colour at the caret on the buttons, menu checks and panel 0.
    void ShowAttributes();
    void UpdateCommands();
    bool FileDrag(QEvent *event);

    // The link to a physical board (UEditPort.cpp).
    bool ConnectBoard(TBoardConnection &Connection);
    void SendToBoard(const TBoardConnection &To, const QByteArray &Board);
    // The progress window's words for where the send stands.
    QString SendText() const;
    // What the user can do about a failed send, after the link's sentence.
    QString SendHint() const;
    void SendProgress();
    void SendFinished();
    void ShowStatus(const QString &Text);

    TBoardLink *FLink = nullptr;
    QProgressDialog *FProgress = nullptr;
    // Puts the status panel back after a message of a few seconds.
    QTimer *FStatusTimer = nullptr;
    bool FShown = false;
    // Exit has asked already; the close it makes asks nothing more.
    bool FExitAsked = false;
};

// The main window and the board it shows, while they exist.
extern TEditForm *EditForm;
extern TBoard *LedBoard;
// Whether the text changed since it was last new, loaded or saved.
extern bool TextModified;
