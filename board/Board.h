#pragma once

#include "board/BoardDots.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTimer;
class TImageSurface;
class TRxTimer;
class TBoardSimulator;

// The LED board: FColumns x FRows round dots of FDotSize pixels, drawn into
// the QImage FImage and shown by Paint. ShowText loads a board string
// (BoardFormat.h); the step timer then moves it one dot column to the left 40
// times a second, and a 500 ms blink timer drives flashing and scrolling.
//
// Once shown, the board shows FImage through a window of its own laid over it
// (TImageSurface), so that a step costs no widget repaint. FImage has
// FPixelRatio device pixels per pixel: the screen's ratio, rounded, or 1 for a
// board never shown, so that frames made without a screen do not depend on one.
// A screen reader finds the board as "Табло" and reads what it is doing
// (BoardAccessible.h).
class TBoard : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBoard)

public:
    // AOwner also becomes the parent.
    explicit TBoard(QWidget *AOwner);
    ~TBoard() override;

    // A setter called with the current value returns at once, without painting.
    void SetColumns(std::uint16_t Value); // then Reset
    void SetRows(std::uint16_t Value);    // then DrawBlank; an animation goes on
    void SetDotSize(std::int32_t Value);  // re-makes the dot pictures, then DrawBlank
    // Like SetDotSize: the dot pictures are re-made, then DrawBlank. Values
    // below 1 count as 1.
    void SetPixelRatio(int Value);
    // The whole device pixels per pixel for a screen's device pixel ratio.
    static int PixelRatioFor(qreal DevicePixelRatio);

    // Stops the animation, forgets the text and blanks the board.
    void Reset();
    // Every dot off, then Paint.
    void DrawBlank();
    // Has FImage shown as it stands, as soon as control returns to the event
    // loop; emits Painted at once.
    void Paint();

    void ShowText(const QByteArray &S);

    void StepTimerTick(QObject *Sender);
    void PauseTimerTick(QObject *Sender);
    void BlinkTimerTick(QObject *Sender);

    // 2 to the power n: the bit of row n + 1 in a glyph column of the font.
    static std::uint32_t RowMask(std::uint8_t n);

    // Read access to the state.
    std::uint16_t ColPhase() const { return FColPhase; }
    std::uint16_t NextChar() const { return FNextChar; }
    std::uint16_t Columns() const { return FColumns; }
    std::uint16_t Rows() const { return FRows; }
    std::int32_t DotSize() const { return FDotSize; }
    int PixelRatio() const { return FPixelRatio; }
    const QByteArray &WinText() const { return FWinText; }
    const QByteArray &WinAttr() const { return FWinAttr; }
    const QByteArray &Text() const { return FText; }
    const QByteArray &Attr() const { return FAttr; }
    bool Paused() const { return FPaused; }
    bool Blink() const { return FBlink; }
    std::uint16_t UpRow() const { return FUpRow; }
    std::uint16_t DownRow() const { return FDownRow; }
    std::int32_t Speed() const { return FSpeed; }
    const TRxTimer *StepTimer() const { return FStepTimer; }
    const QTimer *PauseTimer() const { return FPauseTimer; }
    const QTimer *BlinkTimer() const { return FBlinkTimer; }
    const QImage &Image() const { return FImage; }

    // The pictures that the next Max steps will render if nothing but the
    // step timer ticks meanwhile (no blink or pause tick, no setter), so
    // that the surface can hand the display server several at once. Picture
    // k (from 0) goes to Bits + k * Image().height() * Stride, each row
    // Image().width() * 4 bytes of Image()'s format; a step whose picture is
    // the one before it adds none, and neither does one that is the picture
    // as it stands. Returns how many it wrote: 0 on a board that is not
    // running. FImage and the board's state stay as they are.
    int RenderAhead(uchar *Bits, qsizetype Stride, int Max) const;

    // Null until the board is first shown, and where surfaces are not wanted.
    const TImageSurface *Surface() const { return FSurface; }

signals:
    // After every Paint, whether or not the board is visible.
    void Painted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class TBoardSimulator;

    // Takes the pixel ratio of the screen the board's window is on.
    void FollowScreen();
    // The cell at 1-based Position.
    static std::uint8_t At(const QByteArray &S, int Position) { return std::uint8_t(S.at(Position - 1)); }

    // What a step changes: where the text stands, whether a pause holds it,
    // and the rows that scrolling text has reached. RenderAhead steps a copy
    // of the board's with the same code as the step timer.
    struct TMotion {
        std::uint16_t ColPhase = 0;
        std::uint16_t NextChar = 0;
        QByteArray WinText;
        QByteArray WinAttr;
        bool Paused = false;
        std::uint16_t UpRow = 0;
        std::uint16_t DownRow = 0;
    };
    // The text one dot column further on.
    static void Shift(TMotion &M, const QByteArray &Text, const QByteArray &Attr);
    // The move of a step after its picture: returns the seconds of a pause
    // that begins with it, or 0.
    int Advance(TMotion &M) const;
    // The steps that come, as far as the real timers tell, before the next
    // blink or pause tick; 0 when the board is not running.
    int StepsBeforeTick() const;

    // Drawing, in BoardRender.cpp.
    void ResizeImage();
    void MakeDots();
    void TakeDots();
    void CopyDot(const QImage &Dot, int Column, int Row);
    void Render();
    // Which of the four pictures a dot shows.
    enum TDot : std::uint8_t { dtOff, dtRed, dtGreen, dtYellow };
    TDot DotOf(const TMotion &M, std::uint8_t Char, std::uint8_t Attr, int GlyphColumn, int Row) const;
    const QImage &Picture(TDot Dot) const;
    // Whether FImage and the dot pictures are ones that Render can draw.
    bool Renderable() const;
    // The dots of the picture of M, column by column from the left.
    void DotsOf(const TMotion &M, std::vector<TDot> &Dots) const;
    // Draws the picture of Next into Target from the one at Source that
    // shows Previous (null: unknown, every dot drawn); Source may be Target.
    // Calls OnRun with each run of changed dots, in widget pixels, and
    // returns whether the picture moved one dot to the left.
    template <class TOnRun>
    bool DrawDots(uchar *Target, qsizetype TargetStride, const uchar *Source, qsizetype SourceStride,
                  const TDot *Previous, const TDot *Next, TOnRun &&OnRun) const;

    // The board's own motion: a copy, or taken out (and put back whole by
    // SetMotion) so that a step changes the window's cells in place.
    TMotion Motion() const { return {FColPhase, FNextChar, FWinText, FWinAttr, FPaused, FUpRow, FDownRow}; }
    TMotion TakeMotion();
    void SetMotion(TMotion &&M);

    std::uint16_t FColPhase = 0;
    std::uint16_t FNextChar = 0;
    std::uint16_t FColumns = 0;
    std::uint16_t FRows = 0;
    std::int32_t FDotSize = 0;
    int FPixelRatio = 1;

public:
    // Halts the movement while effects go on; written by the emulator controls.
    bool FStopped = false;

private:
    QByteArray FWinText;
    QByteArray FWinAttr;
    QByteArray FText;
    QByteArray FAttr;
    bool FPaused = false;
    bool FBlink = false;
    std::uint16_t FUpRow = 0;
    std::uint16_t FDownRow = 0;
    std::int32_t FSpeed = 0;
    TRxTimer *FStepTimer = nullptr;
    QTimer *FPauseTimer = nullptr;
    QTimer *FBlinkTimer = nullptr;
    QImage FImage;
    // The picture of each dot in FImage, column by column from the left and
    // within a column from the top; empty while FImage holds anything else.
    // Render compares against it and redraws only the dots that change.
    std::vector<TDot> FDots;
    // Render's frame being made, kept so that a step allocates nothing.
    std::vector<TDot> FNextDots;
    // FImage changed other than by Render; the next Paint shows all of it.
    bool FRepaintAll = true;
    // Made at the first show; null for a board never shown.
    TImageSurface *FSurface = nullptr;
    // This board's copies of the dot pictures, made for its dot size and ratio.
    QImage FOffDot;
    QImage FRedDot;
    QImage FGreenDot;
    QImage FYellowDot;
};
