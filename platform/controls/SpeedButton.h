#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QPixmap>
#include <QString>

// A flat toolbar button with a picture and a hint, which can stay down.
//
// Buttons with the same GroupIndex (not 0) among the children of one parent
// form a group: at most one of them is down, and when one goes down the
// others go up. Without AllowAllUp the down button of a group cannot be put
// up, neither by a click nor by SetDown(false); only another button of the
// group going down raises it. A button with GroupIndex 0 is never down.
//
// A click first changes Down as far as the group allows and then raises
// OnClick; SetDown raises nothing.
//
// Glyph names the picture as a resource path without an extension (see
// Pictures): the button shows <Glyph>, <Glyph>-disabled while disabled and,
// when present, <Glyph>-down while it is down or held by the mouse.
//
// The tooltip shows the hint and, when the button's command has one, its
// shortcut: "Новый текст (Ctrl+N)". A screen reader finds the button by its
// hint alone, hears the shortcut as the button's key, and finds a button of
// a group checked while it is down (SpeedButtonAccessible.h).
class TSpeedButton : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSpeedButton)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(QString Glyph READ Glyph WRITE SetGlyph)

public:
    static constexpr int GlyphSize = 16;

    explicit TSpeedButton(QWidget *parent = nullptr);

    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int groupIndex);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool allowAllUp) { FAllowAllUp = allowAllUp; }
    bool Down() const { return FDown; }
    void SetDown(bool down);
    // The hint is also the button's name for a screen reader.
    QString Hint() const { return FHint; }
    void SetHint(const QString &hint);
    // The key of the command the button gives (it does not press the
    // button by itself: the form's command holds it), shown in the tooltip.
    QKeySequence Shortcut() const { return FShortcut; }
    void SetShortcut(const QKeySequence &shortcut);
    QString Glyph() const { return FGlyph; }
    void SetGlyph(const QString &glyph);

    // What a mouse click does: Down as far as the group allows, then OnClick.
    void Click();

    // The picture the button shows in its present state.
    QPixmap CurrentGlyph() const;

Q_SIGNALS:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QList<TSpeedButton *> GroupSiblings() const;
    void ShowToolTip();
    // Sets FDown and shows it, on the screen and to a screen reader.
    void ShowDown(bool down);

    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    bool FDown = false;
    bool FMouseInside = false;
    QString FHint;
    QKeySequence FShortcut;
    QString FGlyph;
    QPixmap FNormal;
    QPixmap FDisabled;
    QPixmap FDownGlyph;
};
