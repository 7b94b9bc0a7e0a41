#pragma once

#include "board/BoardModel.h"

#include <QAccessibleWidget>

#include <functional>

QString ActivityText(TBoardActivity activity);

// The board as a screen reader finds it: an animation named "Табло" whose
// description says what it is doing. The description follows the activity
// and is announced only when the activity changes, never at a mere step.
class TBoardAccessible : public QAccessibleWidget
{
public:
    using TActivity = std::function<TBoardActivity()>;

    // Activity tells what the board is doing now.
    TBoardAccessible(QWidget *board, TActivity activity);

    QString text(QAccessible::Text t) const override;

    // Announces the description if the activity differs from the one last
    // announced.
    void Follow();

private:
    TActivity FActivity;
    TBoardActivity FTold;
};

// Called where the board's activity may change (a step among them): tells an
// active screen reader of a change; costs one check when none is active.
void FollowBoardActivity(QWidget *board);
