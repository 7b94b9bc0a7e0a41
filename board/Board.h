#pragma once

#include "board/BoardDots.h"
#include "board/BoardModel.h"
#include "board/BoardPicture.h"
#include "text/Types.h"

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTimer;
class TImageSurface;
class TRxTimer;

// The LED board on the screen: the widget around one board model
// (BoardModel.h), with the three timers that run it, its picture of
// FColumns x FRows round dots of FDotSize pixels (BoardPicture.h), and the
// surface that shows the picture. ShowText loads a board string
// (BoardFormat.h); the step timer then moves it one dot column to the left
// 40 times a second, and a 500 ms blink timer drives flashing and scrolling.
//
// Once shown, the board shows its picture through a window of its own laid
// over it (TImageSurface), so that a step costs no widget repaint. The
// picture has PixelRatio device pixels per pixel: the screen's ratio,
// rounded, or 1 for a board never shown. A screen reader finds the board as
// "Табло" and reads what it is doing (BoardAccessible.h).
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
    // Has the picture shown as it stands, as soon as control returns to the
    // event loop; emits Painted at once.
    void Paint();

    void ShowText(const QByteArray &S);

    void StepTimerTick(QObject *Sender);
    void PauseTimerTick(QObject *Sender);
    void BlinkTimerTick(QObject *Sender);

    // Draws the frame Dots (TBoardModel::Dots of a model of this board's
    // size) where it differs from the picture and has it shown, as a step
    // does after its Paint. A board whose model runs on another clock
    // (TBoardSimulator) is shown this way; its own model then stays idle.
    void ShowDots(const std::vector<TDot> &Dots);

    // 2 to the power n: the bit of row n + 1 in a glyph column of the font.
    static std::uint32_t RowMask(std::uint8_t n) { return TBoardCore::RowMask(n); }

    // The board's state (FColumns, FRows, the window, the text, the effects
    // and what the board is doing) is read from its model; the widget keeps
    // only what is its own: the dot size, the ratio, the timers, the picture.
    const TBoardModel &Model() const { return FModel; }
    std::int32_t DotSize() const { return FDotSize; }
    int PixelRatio() const { return FPixelRatio; }
    const TRxTimer *StepTimer() const { return FStepTimer; }
    const QTimer *PauseTimer() const { return FPauseTimer; }
    const QTimer *BlinkTimer() const { return FBlinkTimer; }
    const QImage &Image() const { return FPicture.Image(); }

    // The pictures that the next Max steps will render if nothing but the
    // step timer ticks meanwhile, and no more than come before the next
    // blink or pause tick of the real timers (TBoardPicture::RenderAhead),
    // so that the surface can hand the display server several at once.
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
    // Takes the pixel ratio of the screen the board's window is on.
    void FollowScreen();
    // The widget's size and a new picture for the geometry.
    void Resize();
    // Re-makes the shared dot pictures for the dot size and ratio and draws
    // with copies of them.
    void MakeDots();
    // The steps that come, as far as the real timers tell, before the next
    // blink or pause tick; 0 when the board is not running.
    int StepsBeforeTick() const;

    TBoardModel FModel;

public:
    // Halts the movement while effects go on; written by the emulator
    // controls. The model's own.
    bool &FStopped = FModel.FStopped;

private:
    std::int32_t FDotSize = 0;
    int FPixelRatio = 1;
    TRxTimer *FStepTimer = nullptr;
    QTimer *FPauseTimer = nullptr;
    QTimer *FBlinkTimer = nullptr;
    TBoardPicture FPicture;
    // A step's frame being made, kept so that a step allocates nothing.
    std::vector<TDot> FNextDots;
    // The picture changed other than by a step; the next Paint shows all of it.
    bool FRepaintAll = true;
    // Made at the first show; null for a board never shown.
    TImageSurface *FSurface = nullptr;
};
