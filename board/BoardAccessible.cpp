#include "board/BoardAccessible.h"

#include <QAccessible>
#include <QWidget>

QString ActivityText(TBoardActivity activity)
{
    switch (activity) {
    case TBoardActivity::Running:
        return QStringLiteral("Строка бежит.");
    case TBoardActivity::Stopped:
        return QStringLiteral("Строка остановлена.");
    case TBoardActivity::Pausing:
        return QStringLiteral("Строка стоит на паузе.");
    case TBoardActivity::Blank:
        break;
    }
    return QStringLiteral("Табло погашено.");
}

TBoardAccessible::TBoardAccessible(QWidget *board, TActivity activity)
    : QAccessibleWidget(board, QAccessible::Animation), FActivity(std::move(activity)), FTold(FActivity())
{
}

QString TBoardAccessible::text(QAccessible::Text t) const
{
    QString result;
    if (t == QAccessible::Name)
        result = widget()->accessibleName();
    else if (t == QAccessible::Description)
        result = widget()->accessibleDescription();
    else
        return QAccessibleWidget::text(t);
    if (!result.isEmpty())
        return result;
    return t == QAccessible::Name ? QStringLiteral("Табло") : ActivityText(FActivity());
}

void TBoardAccessible::Follow()
{
    const TBoardActivity now = FActivity();
    if (now == FTold)
        return;
    FTold = now;
    QAccessibleEvent event(object(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void FollowBoardActivity(QWidget *board)
{
    if (!QAccessible::isActive())
        return;
    if (auto *iface = dynamic_cast<TBoardAccessible *>(QAccessible::queryAccessibleInterface(board)))
        iface->Follow();
}
