// The message bar, its two lists and the menu commands around them, offscreen.
#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

#include "MessagesTestSupport.h"
#include "messages/LuventoArchiveSettings.h"
#include "messages/LuventoMessageOutput.h"
#include "platform/RegistryHive.h"
#include "support/RegistryAccess.h"
#include "ui/messages/KelLuventoEditorMsgCommands.h"
#include "ui/messages/KelLuventoEditorMsgListBar.h"
#include "ui/messages/KelLuventoEditorMsgListCtrl.h"
#include "ui/messages/KelLuventoEditorMsgListModel.h"

namespace {

// Reads one model cell as text for the given role. Column 0 holds the row number, 1 the time and 2
// the text, matching the header check in barHasTheTwoListsInOrder.
QString Cell(CKelLuventoEditorMsgListCtrl& list, int row, int column, int role = Qt::DisplayRole) {
  return list.Model().data(list.Model().index(row, column), role).toString();
}

// Only the text column (2) is read. The tests match its foreground colour against the colours::
// value passed when the message was added.
QColor RowColour(CKelLuventoEditorMsgListCtrl& list, int row) {
  return list.Model().data(list.Model().index(row, 2), Qt::ForegroundRole).value<QColor>();
}

}  // namespace

// Each slot runs between init and cleanup, so every test gets its own temporary folder, hive,
// store and frame and never sees values another test stored.
class MsgListBarTest : public QObject {
  Q_OBJECT

 private:
  // A fresh user store and a frame with the bar docked at the bottom, per test.
  std::unique_ptr<messages_test::TempDir> dir_;
  // The hive's file lives in dir_, and store_ is rooted on the hive. For that reason cleanup
  // resets store_, then hive_, then dir_.
  std::unique_ptr<RegistryHive> hive_;
  std::unique_ptr<CRegistryAccess> store_;
  std::unique_ptr<QMainWindow> frame_;
  // Not owned here. MakeBar parents it to frame_, so it dies when frame_ is reset and is stale
  // after cleanup or a second MakeBar.
  CKelLuventoEditorMsgListBar* bar_ = nullptr;

  // Tests that need stored values write them before calling this. The bar reads its settings from
  // store_ when it is built.
  void MakeBar() {
    frame_ = std::make_unique<QMainWindow>();
    bar_ = new CKelLuventoEditorMsgListBar(store_.get(), frame_.get());
    frame_->addDockWidget(Qt::BottomDockWidgetArea, bar_);
  }
  QString Stored(const char* section, const char* value) {
    return QString::fromStdString(store_->ReadText(section, value, "<none>"));
  }

 private slots:
  void init() {
    dir_ = std::make_unique<messages_test::TempDir>();
    hive_ = std::make_unique<RegistryHive>(dir_->Path() / "user.reg", false);
    store_ = std::make_unique<CRegistryAccess>(false);
    store_->SetRoot(*hive_);
    // The bar and the commands get the same store_, so everything they read or write lands under
    // this path in the per-test hive.
    store_->SetPath("Morvanti", "KelC", std::string("KelLuventoEditor"));
  }
  // Destroys in reverse order of creation: the frame (and with it the bar) first, then the store
  // it writes to, then the hive, then the hive's folder.
  void cleanup() {
    frame_.reset();
    store_.reset();
    hive_.reset();
    dir_.reset();
  }

  // Checks the fixed layout. Luvento is tab 0 and System tab 1, each with its own control id, cap
  // and default colour. The bar's controlId equals the id that showMessageListTogglesAndPersists
  // uses for the show command.
  void barHasTheTwoListsInOrder() {
    MakeBar();
    QCOMPARE(bar_->windowTitle(), QString("Messages"));
    QCOMPARE(bar_->property("controlId").toInt(), 32784);
    QCOMPARE(frame_->dockWidgetArea(bar_), Qt::BottomDockWidgetArea);
    QCOMPARE(bar_->Tabs().count(), 2);
    QCOMPARE(bar_->Tabs().tabText(0), QString("Luvento"));
    QCOMPARE(bar_->Tabs().tabText(1), QString("System"));
    QCOMPARE(bar_->Tabs().widget(0), &bar_->LuventoList());
    QCOMPARE(bar_->LuventoList().GetControlId(), 3);
    QCOMPARE(bar_->SystemList().GetControlId(), 2);
    QCOMPARE(bar_->LuventoList().GetMaximum(), std::uint16_t(5000));
    QCOMPARE(bar_->SystemList().GetMaximum(), std::uint16_t(10));
    QCOMPARE(bar_->LuventoList().GetDefaultColour(), RGB(0, 0, 255));
    QCOMPARE(bar_->SystemList().GetDefaultColour(), COLORREF(0));
    auto& model = bar_->LuventoList().Model();
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("No."));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Time"));
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Text"));
    QCOMPARE(bar_->LuventoList().columnWidth(2), 1000);
  }

  void rowsShowNumberCutTextAndColour() {
    MakeBar();
    bar_->AddSystemMessage("ready", colours::kNormal);
    // 254 ASCII characters, then a two-byte one: the cut keeps it whole.
    std::string longText = std::string(254, 'a') + "\xC3\xA4" + std::string(44, 'b');
    bar_->AddLuventoMessage(longText, colours::kTraffic);
    bar_->AddLuventoMessage("[http://box]: failed", colours::kError);
    CKelLuventoEditorMsgListCtrl& list = bar_->LuventoList();
    QCOMPARE(list.Model().rowCount(), 2);
    QCOMPARE(Cell(list, 0, 0), QString("0001"));
    QCOMPARE(Cell(list, 1, 0), QString("0002"));
    QString shown = Cell(list, 0, 2);
    // 255 characters means 254 'a' plus the whole two-byte character. The cut did not split its
    // bytes, and all 44 'b' are dropped.
    QCOMPARE(shown.size(), 255);
    QVERIFY(shown.endsWith(QChar(0xE4)));
    QVERIFY(!Cell(list, 0, 1).isEmpty());
    // kTraffic is shown as (0,128,0) and kError as (255,0,0) in the text column.
    QCOMPARE(RowColour(list, 0), QColor(0, 128, 0));
    QCOMPARE(RowColour(list, 1), QColor(255, 0, 0));
    QCOMPARE(bar_->SystemList().Model().rowCount(), 1);  // each list numbers its own rows
    QCOMPARE(Cell(bar_->SystemList(), 0, 0), QString("0001"));
  }

  // The context menu (Copy) opens by the keyboard too; Copy takes the selected lines as
  // they are shown, in the list's order.
  void theKeyboardOpensTheMenuAndCopyTakesTheSelectedLines() {
    // The frame is shown so that key events reach a visible list and its context menu can pop up.
    MakeBar();
    frame_->show();
    for (const char* text : {"first", "second", "third"}) bar_->AddLuventoMessage(text, colours::kNormal);
    CKelLuventoEditorMsgListCtrl& list = bar_->LuventoList();
    // Row 2 is made current and selected before row 0. Copy still yields 0001 before 0003, so it
    // follows list order, not selection order.
    list.setCurrentIndex(list.Model().index(2, 0));
    list.selectionModel()->select(list.Model().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.Model().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Both keyboard ways of opening a context menu are tried, each in its own pass with a cleared
    // clipboard and a fresh items list.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_F10, Qt::ShiftModifier},
                                                              {Qt::Key_Menu, Qt::NoModifier}};
    for (const auto& [key, modifiers] : keys) {
      QApplication::clipboard()->clear();
      QStringList items;
      // The popup runs its own event loop inside keyClick, so the answer is queued on a zero
      // timer. It records the action texts, triggers the first action (Copy) and closes the menu
      // so that keyClick returns.
      QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // If no popup is active nothing is recorded, and the items comparison below fails.
        if (!menu) return;
        for (QAction* a : menu->actions()) items << a->text();
        menu->actions().front()->trigger();
        menu->close();
      });
      QTest::keyClick(&list, key, modifiers);
      QCOMPARE(items, QStringList{"&Copy"});
      // Copied rows are joined by '\n', and cells within a row by tabs, number first and text
      // last.
      const QStringList lines = QApplication::clipboard()->text().split('\n');
      QCOMPARE(lines.size(), 2);
      QVERIFY2(lines[0].startsWith("0001\t") && lines[0].endsWith("\tfirst"), qPrintable(lines[0]));
      QVERIFY2(lines[1].startsWith("0003\t") && lines[1].endsWith("\tthird"), qPrintable(lines[1]));
    }
    // The Copy action also carries the platform's standard copy shortcut.
    QCOMPARE(list.ContextMenu().actions().front()->shortcut(), QKeySequence(QKeySequence::Copy));
  }

  // Each row gives the list, the messages added, the rows kept and the first row's number. For
  // System (cap 10), 11 messages keep all 11. A 12th drops the oldest, so the first row is 0002.
  // After 30 messages, messages 20 to 30 remain, so it starts at 0020.
  void listsSettleAtMaximumPlusOne_data() {
    QTest::addColumn<bool>("system");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstNumber");
    QTest::newRow("System, 11 messages") << true << 11 << 11 << "0001";
    QTest::newRow("System, 12th removes the oldest") << true << 12 << 11 << "0002";
    QTest::newRow("System, 30 messages") << true << 30 << 11 << "0020";
    QTest::newRow("Luvento, 5002 messages") << false << 5002 << 5001 << "0002";
  }
  void listsSettleAtMaximumPlusOne() {
    QFETCH(bool, system);
    QFETCH(int, messages);
    QFETCH(int, rows);
    QFETCH(QString, firstNumber);
    MakeBar();
    CKelLuventoEditorMsgListCtrl& list = system ? bar_->SystemList() : bar_->LuventoList();
    // Messages go straight to the list. They are numbered from 1, so the last row's text tells
    // which message was added last.
    for (int i = 1; i <= messages; ++i) list.AddMessage("message " + std::to_string(i), colours::kNormal);
    QCOMPARE(list.Model().rowCount(), rows);
    QCOMPARE(Cell(list, 0, 0), firstNumber);
    // After trimming, the newest message is always the last row.
    QCOMPARE(Cell(list, rows - 1, 2), QString("message %1").arg(messages));
  }

  void clearingStartsNumberingAgain() {
    MakeBar();
    CKelLuventoEditorMsgListCtrl& list = bar_->LuventoList();
    for (int i = 0; i < 3; ++i) list.AddMessage("x", colours::kNormal);
    // Clearing also resets the counter, so the next row is 0001 rather than 0004.
    list.ClearMessages();
    QCOMPARE(list.Model().rowCount(), 0);
    list.AddMessage("after clearing", colours::kNormal);
    QCOMPARE(Cell(list, 0, 0), QString("0001"));
    list.close();  // a close request clears as well
    QCOMPARE(list.Model().rowCount(), 0);
    list.AddMessage("after closing", colours::kNormal);
    QCOMPARE(Cell(list, 0, 0), QString("0001"));
  }

  // Visible under LuventoMsgWindow is stored as "1;" before the bar exists. Both lists read it
  // once when built and then keep their own flag.
  void showLastMessageIsReadOnceAndKeptPerList() {
    store_->WriteText("LuventoMsgWindow", std::string_view("Visible"), std::string_view("1;"));
    MakeBar();
    QVERIFY(bar_->LuventoList().GetShowLastMessage());
    QVERIFY(bar_->SystemList().GetShowLastMessage());
    bar_->SystemList().SetShowLastMessage(false);
    // Switching System's flag off writes the shared value. The Luvento list still keeps the flag
    // it read at creation.
    QCOMPARE(Stored("LuventoMsgWindow", "Visible"), QString("0;"));
    QVERIFY(bar_->LuventoList().GetShowLastMessage());
    QCOMPARE(Stored("LuventoMsgWindow", "Visible"), QString("0;"));  // reading writes nothing
  }

  // Without a stored choice a list shows its newest line. With "Show last message" off, a
  // list at its end still follows its new lines, and one scrolled back stays put; with it
  // on, every new line is scrolled into view.
  void aListAtItsEndFollowsItsNewLines() {
    // A fixed 600 by 400 window holds fewer than 100 rows, so the vertical scroll bar has a
    // nonzero maximum to test against.
    MakeBar();
    frame_->resize(600, 400);
    frame_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    CKelLuventoEditorMsgListCtrl& list = bar_->LuventoList();
    QVERIFY(list.GetShowLastMessage());  // nothing stored: the newest is shown
    QScrollBar& bar = *list.verticalScrollBar();
    // Events are processed after each message so that the scroll range has grown before value or
    // maximum is checked.
    auto add = [&](const char* text) {
      list.AddMessage(text, colours::kTraffic);
      QCoreApplication::processEvents();
    };
    // A maximum of 0 means nothing scrolls, which does not count as being at the end.
    auto atEnd = [&] { return bar.maximum() > 0 && bar.value() == bar.maximum(); };
    for (int i = 0; i < 100; ++i) add("fade step");
    QVERIFY(atEnd());

    list.SetShowLastMessage(false);
    add("red failure");
    QVERIFY(atEnd());  // at its end, it follows
    bar.setValue(10);  // scrolled back to read
    add("another step");
    // With the flag off, a list scrolled back to position 10 keeps that position when a line
    // arrives.
    QCOMPARE(bar.value(), 10);
    bar.setValue(bar.maximum());
    add("back at the end");
    QVERIFY(atEnd());

    list.SetShowLastMessage(true);
    // With the flag on, even a list scrolled back jumps to the new line.
    bar.setValue(10);
    add("newest");
    QVERIFY(atEnd());
    QCOMPARE(list.horizontalScrollBar()->isVisible(), false);
  }

  // The bar docks with room for several lines, not three.
  void theBarShowsSeveralLinesWhenItFirstDocks() {
    MakeBar();
    frame_->resize(900, 640);
    // The dock is sized to the bar's own size hint, as on a first docking.
    frame_->resizeDocks({bar_}, {bar_->sizeHint().height()}, Qt::Vertical);
    frame_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    CKelLuventoEditorMsgListCtrl& list = bar_->LuventoList();
    // Integer division counts whole rows. For example, a 200-pixel viewport with 20-pixel rows
    // gives 10 lines, which must be at least kShownLines.
    const int lines = list.viewport()->height() / list.verticalHeader()->defaultSectionSize();
    QVERIFY2(lines >= CKelLuventoEditorMsgListBar::kShownLines, qPrintable(QString::number(lines)));
  }

  void showMessageListTogglesAndPersists() {
    MakeBar();
    // No message output is passed, so no archiving command is created, and Action(32806) is null
    // below. Compare saveTelegramsTogglesArchiving.
    CKelLuventoEditorMsgCommands commands(*bar_, store_.get(), nullptr);
    QAction* show = commands.Action(32784);
    QAction* clear = commands.Action(32787);
    QAction* last = commands.Action(32788);
    QVERIFY(show && clear && last);
    QCOMPARE(commands.Action(32806), nullptr);
    QVERIFY(show->isEnabled() && show->isChecked() && clear->isEnabled() && last->isEnabled());

    // Hiding writes "0;" under MsgBar. The show action stays enabled but unchecked, and the clear
    // and show-last actions are disabled.
    show->trigger();
    QVERIFY(!bar_->IsBarVisible());
    QCOMPARE(Stored("MsgBar", "KelLuventoEditor"), QString("0;"));
    QVERIFY(show->isEnabled() && !show->isChecked());
    QVERIFY(!clear->isEnabled() && !last->isEnabled());

    // A command whose rule does not hold does nothing, even when triggered directly.
    bar_->LuventoList().AddMessage("kept", colours::kNormal);
    // The action is forced on and triggered while the bar is hidden. The row survives, so the
    // command checks its own rule when it runs.
    clear->setEnabled(true);
    clear->trigger();
    QCOMPARE(bar_->LuventoList().Model().rowCount(), 1);

    show->trigger();
    QVERIFY(bar_->IsBarVisible());
    QCOMPARE(Stored("MsgBar", "KelLuventoEditor"), QString("1;"));
  }

  void clearingAndShowLastActOnTheActiveTabOnly() {
    MakeBar();
    CKelLuventoEditorMsgCommands commands(*bar_, store_.get(), nullptr);
    bar_->AddLuventoMessage("box", colours::kTraffic);
    bar_->AddSystemMessage("system", colours::kNormal);
    // Index 1 makes the System list the active tab that the commands act on.
    bar_->Tabs().setCurrentIndex(1);
    commands.Action(32787)->trigger();
    QCOMPARE(bar_->SystemList().Model().rowCount(), 0);
    QCOMPARE(bar_->LuventoList().Model().rowCount(), 1);

    commands.Action(32788)->trigger();  // both lists start with it set
    QVERIFY(!bar_->SystemList().GetShowLastMessage());
    QVERIFY(bar_->LuventoList().GetShowLastMessage());
    QCOMPARE(Stored("LuventoMsgWindow", "Visible"), QString("0;"));
    // UpdateCommandUI takes the check state from the active tab's list: unchecked for System, then
    // checked again after switching to Luvento.
    commands.UpdateCommandUI();
    QVERIFY(!commands.Action(32788)->isChecked());
    bar_->Tabs().setCurrentIndex(0);
    commands.UpdateCommandUI();
    QVERIFY(commands.Action(32788)->isChecked());
  }

  // Only the number before ';' counts. "0" without the separator still hides the bar, while a
  // non-number or an empty value keeps the bar visible.
  void storedVisibilityIsAppliedAtCreation_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("visible");
    QTest::newRow("hidden") << "0;" << false;
    QTest::newRow("shown") << "1;" << true;
    QTest::newRow("no trailing separator") << "0" << false;
    QTest::newRow("not a number keeps the default") << "x;" << true;
    QTest::newRow("empty keeps the default") << "" << true;
  }
  void storedVisibilityIsAppliedAtCreation() {
    QFETCH(QString, stored);
    QFETCH(bool, visible);
    store_->WriteText("MsgBar", std::string_view("KelLuventoEditor"), std::string_view(stored.toStdString()));
    MakeBar();
    CKelLuventoEditorMsgCommands commands(*bar_, store_.get(), nullptr);
    // Stored visibility is applied only by this call after construction. It sets both the bar and
    // the show action's check mark.
    commands.ApplyStoredVisibility();
    QCOMPARE(bar_->IsBarVisible(), visible);
    QCOMPARE(commands.Action(32784)->isChecked(), visible);
  }

  void saveTelegramsTogglesArchiving() {
    CLuventoArchiveSettings settings;
    settings.Read(*store_);
    // The output takes the archive settings and a callback that here returns nullptr.
    CLuventoMessageOutput output(settings, [] { return nullptr; });
    MakeBar();
    output.SetLists(bar_);
    // Passing an output is what makes the archiving command (32806) exist.
    CKelLuventoEditorMsgCommands commands(*bar_, store_.get(), &output);
    QAction* save = commands.Action(32806);
    QVERIFY(save && save->isEnabled() && !save->isChecked());
    save->trigger();
    QVERIFY(output.IsArchiving());
    QVERIFY(save->isChecked());
    // The default 9 ensures a missing value cannot pass as 1.
    QCOMPARE(store_->ReadNumber("Archives", "ArchiveLuvento", 9), 1u);
    // Messages sent through the output land in the bar's System list, because SetLists connected
    // it to this bar.
    output.AddSystemMessage("through the application", colours::kError);
    QCOMPARE(Cell(bar_->SystemList(), 0, 2), QString("through the application"));
  }
};

QTEST_MAIN(MsgListBarTest)
#include "MsgListBarTest.moc"
