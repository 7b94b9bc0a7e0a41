#pragma once

#include <QAccessibleWidget>

class TBoard;

// What the board is doing, in the words a screen reader says.
enum class TBoardActivity { Blank, Running, Stopped, Pausing };

TBoardActivity ActivityOf(const TBoard &board);
QString ActivityText(TBoardActivity activity);

// The board as a screen reader finds it: an animation named "Табло" whose
// description says what it is doing. The description follows the activity
// and is announced only when the activity changes, never at a mere step.
class TBoardAccessible : public QAccessibleWidget
{
public:
    explicit TBoardAccessible(TBoard *board);

    QString text(QAccessible::Text t) const override;

    // Announces the description if the activity differs from the one last
    // announced.
    void Follow();

private:
    const TBoard &Board() const;

    TBoardActivity FTold;
};

// Hands Qt's accessibility the board's interface; once, from the board's constructor.
void InstallBoardAccessibility();

// Called where the board's activity may change (a step among them): tells an
// active screen reader of a change; costs one check when none is active.
void FollowBoardActivity(TBoard *board);
