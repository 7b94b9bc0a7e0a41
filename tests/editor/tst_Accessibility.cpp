// What a screen reader finds in the main window, the About box and the help
// window: the controls' roles, names, states and texts as Qt's accessibility
// interfaces give them to the platform's bridge, and the controls pressed
// through those interfaces as a screen reader presses them.
//
// The cases that watch what is announced need an assistive technology to be
// active; they run when the suite runs on the accessibility bus
// (tst_Accessibility_bus) and are skipped elsewhere.
#include "board/Board.h"
#include "editor/UAbout.h"
#include "editor/UEdit.h"
#include "platform/Application.h"
#include "platform/HelpEngine.h"
#include "tests/editor/ShownForm.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {

QAccessibleInterface *Of(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Asks the control's interface for the action and lets the click that the
// action queues come, as it comes when a screen reader asks over the bus.
void Act(QObject *control, const QString &action)
{
    QAccessibleInterface *iface = Of(control);
    QVERIFY(iface && iface->actionInterface());
    QVERIFY2(iface->actionInterface()->actionNames().contains(action), qPrintable(action));
    iface->actionInterface()->doAction(action);
    QCoreApplication::sendPostedEvents();
}

void Press(QObject *control)
{
    Act(control, QAccessibleActionInterface::pressAction());
}

// Types text as key presses; QTest's own keyClicks only carries Latin-1.
void Type(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Every interface below root, root too.
void Collect(QAccessibleInterface *root, QList<QAccessibleInterface *> &out, int depth = 0)
{
    if (!root || depth > 12)
        return;
    out.append(root);
    for (int i = 0; i < root->childCount(); ++i)
        Collect(root->child(i), out, depth + 1);
}

// What the table expects of one control after one step.
struct TExpected
{
    QString Control;
    QAccessible::Role Role;
    QString Name;
    QString Description;
    bool Checkable = false;
    bool Checked = false;
    bool Enabled = true;
};

// The steps of the table, each after those before it.
enum TStep { stStart, stGreen, stFlash, stShown, stStay };

QList<TExpected> ExpectedAfter(TStep step)
{
    const auto button = [](const char *name, const char *hint, bool enabled = true) {
        return TExpected{QLatin1String(name), QAccessible::Button, QString::fromUtf8(hint), {}, false, false, enabled};
    };
    const auto grouped = [](const char *name, QAccessible::Role role, const char *hint, bool down) {
        return TExpected{QLatin1String(name), role, QString::fromUtf8(hint), {}, true, down, true};
    };
    const bool text = step >= stShown;
    QList<TExpected> rows = {
        button("NewBtn", "Новый текст"),
        button("OpenBtn", "Загрузить текст"),
        button("SaveBtn", "Сохранить текст", text),
        button("ShowBtn", "Эмулятор", text),
        button("PortBtn", "Загрузить в табло", text),
        grouped("RedBtn", QAccessible::RadioButton, "Красный шрифт", step < stGreen),
        grouped("GreenBtn", QAccessible::RadioButton, "Зеленый шрифт", step >= stGreen),
        grouped("YellowBtn", QAccessible::RadioButton, "Желтый шрифт", false),
        grouped("FlashBtn", QAccessible::CheckBox, "Мигание", step >= stFlash),
        grouped("ScrollUpBtn", QAccessible::CheckBox, "Скроллинг вверх", false),
        grouped("ScrollDownBtn", QAccessible::CheckBox, "Скроллинг вниз", false),
        grouped("PauseBtn", QAccessible::CheckBox, "Пауза", false),
        grouped("StayBtn", QAccessible::CheckBox, step < stStay ? "Остановка строки" : "Движение строки",
                step < stStay),
        button("ClearBtn", "Очистка"),
        {QStringLiteral("Edit"), QAccessible::EditableText, QStringLiteral("Текст строки"), {}},
        {QStringLiteral("EdSize"), QAccessible::EditableText, QStringLiteral("Длина строки :"), {}},
        {QStringLiteral("UpDownSize"), QAccessible::SpinBox, QStringLiteral("Длина строки :"), {}, false, false,
         !text},
        {QStringLiteral("LedBoard"), QAccessible::Animation, QStringLiteral("Табло"),
         step < stShown    ? QStringLiteral("Табло погашено.")
         : step < stStay   ? QStringLiteral("Строка бежит.")
                           : QStringLiteral("Строка остановлена.")},
        {QStringLiteral("Logo"), QAccessible::Graphic, QStringLiteral("Лимарис"), {}},
        {QStringLiteral("StatusBar"), QAccessible::StatusBar, QStringLiteral("Строка состояния"), {}},
    };
    return rows;
}

// An announcement as it was made: what it was about and what that read then.
struct TAnnounced
{
    QAccessible::Event Type;
    QAccessibleInterface *Source;
    QString Name;
    QString Description;
    bool CheckedChanged;
    QVariant Value;
};

QList<TAnnounced> Announced;

void Record(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    TAnnounced a{event->type(), iface, {}, {}, false, {}};
    if (iface) {
        a.Name = iface->text(QAccessible::Name);
        a.Description = iface->text(QAccessible::Description);
    }
    if (event->type() == QAccessible::StateChanged)
        a.CheckedChanged = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().checked;
    if (event->type() == QAccessible::ValueChanged)
        a.Value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
    Announced.append(a);
}

QList<TAnnounced> AnnouncedOf(QAccessible::Event type, QAccessibleInterface *source = nullptr)
{
    QList<TAnnounced> out;
    for (const TAnnounced &a : std::as_const(Announced))
        if (a.Type == type && (!source || a.Source == source))
            out.append(a);
    return out;
}

const char NoAssistiveTechnology[] = "Needs an active assistive technology: runs as tst_Accessibility_bus.";

} // namespace

class TAccessibilityTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TEditForm> FForm;

    TEditForm &F() { return *FForm; }

    QObject *Control(const QString &name)
    {
        if (name == QLatin1String("LedBoard"))
            return LedBoard;
        return FForm->findChild<QObject *>(name);
    }

    QAccessibleInterface *Panel(int index) { return Of(FForm->StatusBar)->child(index); }

    QAccessibleTextInterface *FieldText() { return Of(FForm->Edit)->textInterface(); }

    void Step(TStep step)
    {
        if (step == stGreen)
            Press(F().GreenBtn);
        if (step == stFlash)
            Press(F().FlashBtn);
        if (step == stShown) {
            Type(F().Edit, QStringLiteral("Бег"));
            Press(F().ShowBtn);
        }
        if (step == stStay)
            Press(F().StayBtn);
    }


private Q_SLOTS:
    void initTestCase()
    {
        Application().SetTitle(QStringLiteral("Бегущая строка"));
        Application().SetHelpFile(QStringLiteral("Lumo.hlp"));
        if (qEnvironmentVariableIsSet("LUMO_ACCESSIBILITY_BUS"))
            QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "Qt did not connect to the accessibility bus", 15000);
        // Announcements come here instead of going to the bus.
        QAccessible::installUpdateHandler(Record);
    }

    void init()
    {
        FForm = std::make_unique<TEditForm>();
        ShowActive(*FForm);
        Announced.clear();
    }

    void cleanup()
    {
        FForm.reset();
        Announced.clear();
    }

    void Table_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("enabled");
        const QList<QPair<TStep, const char *>> steps = {{stStart, "at start"},
                                                         {stGreen, "green pressed"},
                                                         {stFlash, "then flash pressed"},
                                                         {stShown, "then text shown"},
                                                         {stStay, "then line stopped"}};
        for (const auto &[step, title] : steps)
            for (const TExpected &e : ExpectedAfter(step))
                QTest::addRow("%s: %s", title, qPrintable(e.Control))
                    << int(step) << e.Control << int(e.Role) << e.Name << e.Description << e.Checkable << e.Checked
                    << e.Enabled;
    }

    // Each control's role, name and state, at start and after a colour
    // button, a mode button, "Эмулятор" and "Остановка строки" were pressed
    // through their interfaces.
    void Table()
    {
        QFETCH(int, step);
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        QFETCH(bool, enabled);
        for (int s = stGreen; s <= step; ++s) {
            Step(TStep(s));
            if (QTest::currentTestFailed())
                return;
        }

        QObject *object = Control(control);
        QVERIFY(object);
        QAccessibleInterface *iface = Of(object);
        QVERIFY(iface);
        QCOMPARE(int(iface->role()), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
        const QAccessible::State state = iface->state();
        QCOMPARE(bool(state.checkable), checkable);
        QCOMPARE(bool(state.checked), checked);
        QCOMPARE(bool(state.disabled), !enabled);
    }

    // The press comes from the event loop after the request was answered: a
    // command that opens a modal box does not hold the screen reader's
    // request until the box closes.
    void PressComesAfterTheRequest()
    {
        QAccessibleActionInterface *action = Of(F().GreenBtn)->actionInterface();
        action->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!F().GreenBtn->Down());
        QCoreApplication::sendPostedEvents();
        QVERIFY(F().GreenBtn->Down());

        // A button disabled before its press comes is not pressed.
        Of(F().FlashBtn)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        F().FlashBtn->setEnabled(false);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!F().FlashBtn->Down());

        // A plain button is pressed; one of a group also toggled; a disabled one has no action.
        QVERIFY(Of(F().NewBtn)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(!Of(F().NewBtn)->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        F().NewBtn->setEnabled(false);
        QVERIFY(Of(F().NewBtn)->actionInterface()->actionNames().isEmpty());
    }

    // A screen reader walks the tree from the window: it finds every
    // toolbar button by its hint, and no button, picture or field without a
    // name.
    void EveryControlInTheTreeIsNamed()
    {
        QList<QAccessibleInterface *> all;
        Collect(Of(FForm.get()), all);
        QStringList buttons;
        for (QAccessibleInterface *iface : std::as_const(all)) {
            const QAccessible::Role role = iface->role();
            const QString name = iface->text(QAccessible::Name);
            if (role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton)
                buttons.append(name);
            if (role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::RadioButton
                || role == QAccessible::Graphic || role == QAccessible::Animation
                || role == QAccessible::EditableText || role == QAccessible::SpinBox)
                QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("an unnamed object of role %1").arg(role)));
        }
        const QStringList hints = {"Новый текст", "Загрузить текст", "Сохранить текст", "Эмулятор",
                                   "Загрузить в табло", "Красный шрифт", "Зеленый шрифт", "Желтый шрифт",
                                   "Мигание", "Скроллинг вверх", "Скроллинг вниз", "Пауза",
                                   "Остановка строки", "Очистка"};
        for (const QString &hint : hints)
            QVERIFY2(buttons.count(hint) == 1, qPrintable(hint));
        QCOMPARE(buttons.size(), hints.size());
    }

    void LengthIsLabelled()
    {
        // The edit and the up-down are the one length control; both are
        // labelled by the label before them.
        for (QObject *o : {static_cast<QObject *>(F().EdSize), static_cast<QObject *>(F().UpDownSize)}) {
            const auto labels = Of(o)->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.constFirst().first->object(), F().Label1);
        }
        QAccessibleValueInterface *value = Of(F().UpDownSize)->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 21);
        QCOMPARE(value->minimumValue().toInt(), 1);
        QCOMPARE(value->maximumValue().toInt(), 30);
    }

    // The screen reader's actions on the length control step it as its arrows
    // do, and setting its value steps it there click by click.
    void LengthStepsThroughItsInterface()
    {
        QSignalSpy clicks(F().UpDownSize, &TUpDown::OnClick);
        Act(F().UpDownSize, QAccessibleActionInterface::increaseAction());
        QCOMPARE(F().EdSize->text(), QStringLiteral("22"));
        QCOMPARE(LedBoard->Model().Columns(), 132);
        Act(F().UpDownSize, QAccessibleActionInterface::decreaseAction());
        Act(F().UpDownSize, QAccessibleActionInterface::decreaseAction());
        QCOMPARE(F().EdSize->text(), QStringLiteral("20"));

        Of(F().UpDownSize)->valueInterface()->setCurrentValue(25);
        QCOMPARE(F().UpDownSize->Position(), 25);
        QCOMPARE(LedBoard->Model().Columns(), 150);
        Of(F().UpDownSize)->valueInterface()->setCurrentValue(99);
        QCOMPARE(F().UpDownSize->Position(), 30);
        QCOMPARE(clicks.count(), 3 + 5 + 5);
    }

    void PanelsAfterACaretMove_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("panels");
        // "Бег" steady, then "ущая" flashing.
        const QString total = QStringLiteral("Всего - 9");
        QTest::newRow("caret after a steady letter")
            << 2 << 2 << QStringList{"Обычный текст.", "Символ - 2", "Выделено - 0", total};
        QTest::newRow("caret after a flashing letter")
            << 5 << 5 << QStringList{"Режим - мигание.", "Символ - 5", "Выделено - 0", total};
        QTest::newRow("caret at the start")
            << 0 << 0 << QStringList{"Обычный текст.", "Символ - 0", "Выделено - 0", total};
        QTest::newRow("three selected")
            << 1 << 4 << QStringList{"Обычный текст.", "Символ - 1", "Выделено - 3", total};
        QTest::newRow("selected backwards")
            << 7 << 4 << QStringList{"Режим - мигание.", "Символ - 4", "Выделено - 3", total};
    }

    // The caret moved through the field's text interface, as a screen
    // reader moves it; the panels read as labels and as texts.
    void PanelsAfterACaretMove()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QStringList, panels);
        Type(F().Edit, QStringLiteral("Бег"));
        Press(F().FlashBtn);
        Type(F().Edit, QStringLiteral("ущая"));

        if (start == end)
            FieldText()->setCursorPosition(start);
        else
            FieldText()->setSelection(0, start, end);

        QCOMPARE(Of(F().StatusBar)->childCount(), 4);
        for (int i = 0; i < panels.size(); ++i) {
            QAccessibleInterface *panel = Panel(i);
            QVERIFY(panel);
            QCOMPARE(panel->role(), QAccessible::StaticText);
            QCOMPARE(panel->text(QAccessible::Name), panels[i]);
            QAccessibleTextInterface *text = panel->textInterface();
            QVERIFY(text);
            QCOMPARE(text->text(0, text->characterCount()), panels[i]);
            QCOMPARE(Of(F().StatusBar)->indexOfChild(panel), i);
            QCOMPARE(panel->parent(), Of(F().StatusBar));
        }
    }

    // A point on a panel's text finds that panel and the character under it.
    void PanelTextUnderAPoint()
    {
        F().StatusBar->SetPanelText(1, QStringLiteral("Символ - 12"));
        QAccessibleInterface *panel = Panel(1);
        const QRect r = panel->textInterface()->characterRect(9);
        QVERIFY(!r.isEmpty());
        QVERIFY(panel->rect().contains(r));
        QCOMPARE(Of(F().StatusBar)->childAt(r.center().x(), r.center().y()), panel);
        QCOMPARE(panel->textInterface()->offsetAtPoint(r.center()), 9);
        const QRect next = panel->textInterface()->characterRect(10);
        QCOMPARE(next.left(), r.right() + 1);
    }

    void FieldReadsAcrossItsSlices_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("first slice") << 10;
        QTest::newRow("last of a slice") << 255;
        QTest::newRow("first of the next") << 256;
        QTest::newRow("far along") << 700;
    }

    // The field lays a long line out in slices side by side; its text
    // interface still gives each character's text, place and the character
    // under a point.
    void FieldReadsAcrossItsSlices()
    {
        QFETCH(int, offset);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("long.txt"));
        QString line;
        for (int i = 0; i < 800; ++i)
            line += QChar(u'a' + i % 26);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(line.toLatin1());
        }
        F().OpenFile(file);
        QAccessibleTextInterface *text = FieldText();
        QVERIFY(text);
        QVERIFY(text->characterCount() >= line.size());
        QCOMPARE(text->text(offset, offset + 3), line.mid(offset, 3));

        text->setCursorPosition(offset);
        QCOMPARE(text->cursorPosition(), offset);
        QCOMPARE(F().Edit->SelStart(), offset);
        const QRect here = text->characterRect(offset);
        const QRect next = text->characterRect(offset + 1);
        QVERIFY(!here.isEmpty());
        QVERIFY2(next.left() >= here.right() && next.left() <= here.right() + 2,
                 qPrintable(QStringLiteral("%1 then %2").arg(here.right()).arg(next.left())));
        QCOMPARE(next.top(), here.top());
        QCOMPARE(text->offsetAtPoint(here.center()), offset);
        QCOMPARE(text->offsetAtPoint(next.center()), offset + 1);
    }

    // Text put in through the editable-text calls follows the rule of typing
    // and pasting: characters code page 1251 lacks become "?", and the text
    // stops at 256 characters; the window hears of each change.
    void EditingFollowsTheFieldsRule()
    {
        QAccessibleInterface *field = Of(F().Edit);
        QAccessibleEditableTextInterface *edit = field->editableTextInterface();
        QVERIFY(edit);
        Type(F().Edit, QStringLiteral("ab"));
        edit->insertText(1, QStringLiteral("Ωж€"));
        QCOMPARE(F().Edit->Lines.Text(), QByteArray("a?\xE6\x88" "b\r\n"));
        QCOMPARE(FieldText()->text(0, 5), QStringLiteral("a?ж€b"));

        edit->insertText(0, QString(300, u'x'));
        QCOMPARE(F().Edit->TextLength(), TRichEdit::DefaultMaxLength);
        QCOMPARE(F().Edit->Lines.Text().right(7), QByteArray("a?\xE6\x88" "b\r\n"));
        edit->replaceText(0, 10, QString(20, u'y'));
        QCOMPARE(F().Edit->TextLength(), TRichEdit::DefaultMaxLength);
        QCOMPARE(F().Edit->Lines.Text().left(11), QByteArray("yyyyyyyyyyx"));
        edit->deleteText(0, 6);
        QCOMPARE(F().Edit->TextLength(), TRichEdit::DefaultMaxLength - 6);
        QCOMPARE(F().StatusBar->PanelText(3), QStringLiteral("Всего - %1").arg(TRichEdit::DefaultMaxLength - 6 + 2));

        field->setText(QAccessible::Value, QStringLiteral("Ω") + QString(300, u'z'));
        QCOMPARE(F().Edit->TextLength(), TRichEdit::DefaultMaxLength);
        QCOMPARE(F().Edit->Lines.Text().left(3), QByteArray("?zz"));
        QCOMPARE(field->text(QAccessible::Value).size(), TRichEdit::DefaultMaxLength);
        QVERIFY(TextModified);
    }

    void AboutBoxIsReadable()
    {
        TAboutForm about(FForm.get());
        QList<QAccessibleInterface *> all;
        Collect(Of(&about), all);
        QStringList names;
        for (QAccessibleInterface *iface : std::as_const(all))
            names.append(iface->text(QAccessible::Name));
        for (const QLabel *label : about.findChildren<QLabel *>())
            if (!label->text().isEmpty())
                QVERIFY2(names.contains(label->text()), qPrintable(label->text()));
        QCOMPARE(Of(about.Image)->role(), QAccessible::Graphic);
        QCOMPARE(Of(about.Image)->text(QAccessible::Name), QStringLiteral("Значок программы"));
        QAccessibleInterface *ok = Of(about.OkBtn);
        QCOMPARE(ok->role(), QAccessible::Button);
        QCOMPARE(ok->text(QAccessible::Name), QStringLiteral("Ok"));
        QVERIFY(ok->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    void HelpWindowIsReadable()
    {
        THelpEngine::Current().ShowTopic(QStringLiteral("Lumo.hlp"), 1);
        QTextBrowser *help = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *browser = qobject_cast<QTextBrowser *>(w); browser && browser->isVisible())
                help = browser;
        QVERIFY(help);
        const auto close = qScopeGuard([help] { help->close(); });
        QAccessibleInterface *iface = Of(help);
        QVERIFY(!iface->text(QAccessible::Name).isEmpty());
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QVERIFY(text->characterCount() > 100);
        QCOMPARE(text->text(0, text->characterCount()), help->toPlainText());
    }

    // Announcements.

    void DownStateChangesAreAnnounced()
    {
        if (!QAccessible::isActive())
            QSKIP(NoAssistiveTechnology);
        Press(F().GreenBtn);
        const auto changed = AnnouncedOf(QAccessible::StateChanged);
        QStringList names;
        for (const TAnnounced &a : changed)
            if (a.CheckedChanged)
                names.append(a.Name);
        QCOMPARE(names, (QStringList{"Красный шрифт", "Зеленый шрифт"}));

        Announced.clear();
        Press(F().GreenBtn);
        QVERIFY(AnnouncedOf(QAccessible::StateChanged).isEmpty());
    }

    void StopButtonAnnouncesItsNewName()
    {
        if (!QAccessible::isActive())
            QSKIP(NoAssistiveTechnology);
        Press(F().StayBtn);
        const auto renamed = AnnouncedOf(QAccessible::NameChanged, Of(F().StayBtn));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.constFirst().Name, QStringLiteral("Движение строки"));
        QCOMPARE(AnnouncedOf(QAccessible::StateChanged, Of(F().StayBtn)).size(), 1);
    }

    // The encoder reads the text without moving the caret over it: the caret
    // goes after the last character once, and each panel that then reads
    // otherwise is announced once, with its new words.
    void PanelsAreAnnouncedOnceForACommand()
    {
        if (!QAccessible::isActive())
            QSKIP(NoAssistiveTechnology);
        Type(F().Edit, QStringLiteral("Бегущая строка по табло"));
        F().Edit->SetSelStart(3);
        QCoreApplication::sendPostedEvents();
        const QStringList before = F().StatusBar->PanelTexts();
        Announced.clear();
        QSignalSpy moves(F().Edit, &TRichEdit::OnSelectionChange);

        Press(F().ShowBtn);
        QCOMPARE(moves.count(), 1);
        const QStringList after = F().StatusBar->PanelTexts();
        QCOMPARE(after[1], QStringLiteral("Символ - 23"));
        for (int i = 0; i < 4; ++i) {
            const auto renamed = AnnouncedOf(QAccessible::NameChanged, Panel(i));
            QCOMPARE(renamed.size(), before[i] == after[i] ? 0 : 1);
            if (!renamed.isEmpty())
                QCOMPARE(renamed.constFirst().Name, after[i]);
            QCOMPARE(AnnouncedOf(QAccessible::TextUpdated, Panel(i)).size(), renamed.size());
        }
    }

    void CaretMoveAnnouncesThePanels()
    {
        if (!QAccessible::isActive())
            QSKIP(NoAssistiveTechnology);
        Type(F().Edit, QStringLiteral("Бег"));
        QCoreApplication::sendPostedEvents();
        Announced.clear();
        FieldText()->setCursorPosition(1);
        const auto renamed = AnnouncedOf(QAccessible::NameChanged, Panel(1));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.constFirst().Name, QStringLiteral("Символ - 1"));
    }

    // The mode panel is written once per caret move, with its last words: a
    // move within flashing text tells nothing of it, not even plain text on
    // the way; a move out of it tells the new mode once.
    void ModePanelAnnouncesOnlyItsLastWords_data()
    {
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("told"); // what the mode panel is announced as
        // "ab" flashing, "¶5" flashing, "cd" plain.
        QTest::newRow("within the flashing text") << 2 << QStringList{};
        QTest::newRow("after the marker") << 3 << QStringList{QStringLiteral("Режим - пауза.")};
        QTest::newRow("after the digit") << 4 << QStringList{};
        QTest::newRow("into the plain text") << 6 << QStringList{QStringLiteral("Обычный текст.")};
    }

    void ModePanelAnnouncesOnlyItsLastWords()
    {
        if (!QAccessible::isActive())
            QSKIP(NoAssistiveTechnology);
        QFETCH(int, to);
        QFETCH(QStringList, told);
        TRichEdit *edit = F().Edit;
        edit->SelAttributes.SetStyle(fsUnderline);
        edit->SetSelText(QByteArrayLiteral("ab\xB6" "5"));
        edit->SelAttributes.SetStyle({});
        edit->SetSelText(QByteArrayLiteral("cd"));
        edit->SetSelStart(1);
        QCOMPARE(F().StatusBar->PanelText(0), QStringLiteral("Режим - мигание."));
        QCoreApplication::sendPostedEvents();
        Announced.clear();

        FieldText()->setCursorPosition(to);
        QStringList names;
        for (const TAnnounced &a : AnnouncedOf(QAccessible::NameChanged, Panel(0)))
            names.append(a.Name);
        QCOMPARE(names, told);
        QCOMPARE(AnnouncedOf(QAccessible::NameChanged, Panel(1)).size(), 1);
    }

    // The board announces what it does when that changes, never at a step.
    void BoardAnnouncesWhatItDoes()
    {
        if (!QAccessible::isActive())
            QSKIP(NoAssistiveTechnology);
        TBoard board(F().BrdPanel);
        board.SetColumns(12);
        QAccessibleInterface *iface = Of(&board);
        const auto descriptions = [iface] {
            QStringList out;
            for (const TAnnounced &a : AnnouncedOf(QAccessible::DescriptionChanged, iface))
                out.append(a.Description);
            return out;
        };
        const auto steps = [&board](int n) {
            for (int i = 0; i < n; ++i)
                board.StepTimerTick(nullptr);
        };
        Announced.clear();

        // "AB", a pause of one second, "C".
        board.ShowText(QByteArray("AB\x11\x01" "C", 5));
        steps(2);
        QCOMPARE(descriptions(), QStringList{"Строка бежит."});
        board.FStopped = true;
        steps(20);
        board.FStopped = false;
        steps(1);
        QCOMPARE(descriptions(), (QStringList{"Строка бежит.", "Строка остановлена.", "Строка бежит."}));
        // The pause cell reaches the left end after two cells of six columns.
        for (int i = 0; i < 40 && !board.Model().Paused(); ++i)
            steps(1);
        QVERIFY(board.Model().Paused());
        steps(10);
        board.PauseTimerTick(nullptr);
        steps(10);
        board.Reset();
        QCOMPARE(descriptions(), (QStringList{"Строка бежит.", "Строка остановлена.", "Строка бежит.",
                                              "Строка стоит на паузе.", "Строка бежит.", "Табло погашено."}));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Табло погашено."));
    }

    void LengthAnnouncesItsValue()
    {
        if (!QAccessible::isActive())
            QSKIP(NoAssistiveTechnology);
        Act(F().UpDownSize, QAccessibleActionInterface::increaseAction());
        const auto changed = AnnouncedOf(QAccessible::ValueChanged, Of(F().UpDownSize));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.constFirst().Value.toInt(), 22);
    }
};

QTEST_MAIN(TAccessibilityTest)
#include "tst_Accessibility.moc"
