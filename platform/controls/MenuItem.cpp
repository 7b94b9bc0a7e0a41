#include "platform/controls/MenuItem.h"

#include <QActionGroup>
#include <QMenu>

TMenuItem::TMenuItem(QAction *action) : QObject(action), FAction(action)
{
    Q_ASSERT(action);
    FChecked = action->isChecked();
    FRadioItem = action->property("RadioItem").toBool();
    FGroupIndex = action->property("GroupIndex").toInt();
    for (QObject *o : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o)) {
            FMenu = menu;
            break;
        }

    if (FRadioItem) {
        FAction->setCheckable(true);
        // The group only gives the radio look; which item is checked is ours.
        if (FMenu) {
            const QString name = QStringLiteral("RadioGroup%1").arg(FGroupIndex);
            auto *group = FMenu->findChild<QActionGroup *>(name, Qt::FindDirectChildrenOnly);
            if (!group) {
                group = new QActionGroup(FMenu);
                group->setObjectName(name);
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            group->addAction(FAction);
        }
    } else {
        // A plain item is checkable only while checked: the menu would draw an
        // empty check box beside an unchecked one.
        FAction->setCheckable(FChecked);
    }
    connect(FAction, &QAction::triggered, this, &TMenuItem::Triggered);
}

TMenuItem *TMenuItem::Of(const QAction *action)
{
    return action ? action->findChild<TMenuItem *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QList<TMenuItem *> TMenuItem::Siblings() const
{
    QList<TMenuItem *> result;
    if (!FMenu)
        return result;
    for (QAction *a : FMenu->actions())
        if (TMenuItem *item = Of(a); item && item != this)
            result.append(item);
    return result;
}

void TMenuItem::ShowChecked()
{
    if (!FRadioItem)
        FAction->setCheckable(FChecked);
    FAction->setChecked(FChecked);
}

void TMenuItem::SetChecked(bool checked)
{
    FChecked = checked;
    if (checked && FRadioItem)
        for (TMenuItem *item : Siblings())
            if (item->FRadioItem && item->FGroupIndex == FGroupIndex && item->FChecked) {
                item->FChecked = false;
                item->ShowChecked();
            }
    ShowChecked();
}

void TMenuItem::Triggered()
{
    // QAction has toggled its own check mark (and its group may have cleared
    // another); put back what the items hold, the cleared ones first.
    QList<TMenuItem *> items = Siblings();
    items.append(this);
    for (TMenuItem *item : items)
        if (!item->FChecked)
            item->ShowChecked();
    for (TMenuItem *item : items)
        if (item->FChecked)
            item->ShowChecked();
    emit OnClick();
}
