// The data point grid view on a document with a project open in the embedded suite;
// where data is sent, the box is a real HTTP server.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include "BoxServer.h"
#include "EditorTestSupport.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "ui/editor/KelLuventoEditorGridDelegate.h"
#include "ui/editor/KelLuventoEditorGridModel.h"
#include "ui/editor/KelLuventoEditorView.h"
#include "ui/editor/LuventoEditColourDialog.h"
#include "ui/editor/LuventoEditTabbedComboBoxWnd.h"
#include "ui/editor/LuventoLiveControlPanel.h"

using namespace testing_support;
using View = CKelLuventoEditorView;
using Grid = CKelLuventoEditorGridModel;

namespace {

// Runs act with the next popup menu as soon as it is open (polled, bounded).
void WhenPopup(std::function<void(QMenu*)> act) {
  // The timer and the try counter live on the heap because the lambda keeps running after
  // WhenPopup returns; the last tick frees both. Ticks come every 5 ms, so the bound is counted in
  // ticks (1000), not measured in time as WhenModal does.
  auto* timer = new QTimer;
  auto* tries = new int(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // With no popup open yet, the tick just returns and waits for the next one. Once 1000 ticks
    // pass without a menu, the code below runs with menu null, so act is not called and the
    // caller's own checks see that nothing opened.
    if (!menu && ++*tries < 1000) return;
    // Stops further ticks before act runs, so act runs once at most. deleteLater is used rather
    // than delete because this code runs inside the timer's own timeout signal.
    timer->stop();
    timer->deleteLater();
    delete tries;
    if (menu) act(menu);
  });
  timer->start(5);
}

// Menus built by the view carry the command id in each action's data. This returns the first
// action whose data matches, or nullptr when no action carries that id.
QAction* ActionOf(QMenu* menu, unsigned id) {
  for (QAction* a : menu->actions())
    if (a->data().toUInt() == id) return a;
  return nullptr;
}

}  // namespace

// Qt Test runs every private slot below as one test, calling init before it and cleanup after it.
// The box server is shared by all of them, while the document rig, the settings store and the view
// are built again for each test.
class EditorViewTest : public QObject {
  Q_OBJECT

 private:
  // Started once for the whole test case, so a test reads only its own requests by taking Mark()
  // first and then asking LinesSince(mark, ...).
  std::unique_ptr<BoxServer> server_;
  // A fresh document with an open project for each test, so data points, rights and login state
  // start the same every time.
  std::unique_ptr<DocRig> rig_;
  // A private settings hive per test, so column widths one test writes are not read by the next.
  std::unique_ptr<editor_test::UserStore> user_;
  // Built only by MakeView. The view holds the rig's document and app and the user store, and
  // writes to that store when destroyed, so cleanup resets it first.
  std::unique_ptr<View> view_;
  // Owned by the document's installation list, not by the test. It is only valid until rig_ is
  // reset, and init sets it again.
  CLuventoInstallation* inst_ = nullptr;

  // Shows the installation added in init, with settings read from the private store. The window is
  // shown and given a size so that key and mouse events reach it and every column has an on-screen
  // rectangle for visualRect clicks.
  void MakeView() {
    view_ = std::make_unique<View>(nullptr, rig_->doc, inst_->GetGid(), &rig_->suite.app, &user_->store);
    view_->resize(1000, 500);
    view_->show();
  }
  // Grid row r is data point r of the shown installation; column numbers follow Grid's
  // kNo..kDescription constants.
  QModelIndex Cell(int row, int column) const { return view_->GridModel().index(row, column); }
  // DisplayRole gives the shown text ("Write"); pass Qt::EditRole for the stored form ("2").
  QString Text(int row, int column, int role = Qt::DisplayRole) const { return Cell(row, column).data(role).toString(); }
  // Takes the data point directly from the installation, so checks read the document's state
  // rather than the grid's.
  CLuventoDataPoint& Point(int row) { return *inst_->GetDataPointAt(row); }
  // Rows hold data points by position, so a test looks a row up by its Luvento type instead of
  // fixing a number.
  int RowOf(int type) {
    // A new installation has 12 data points, as theGridShowsTheDataPointsAsTheyAreNow checks. The
    // result is -1 when none of them has the type.
    for (int i = 0; i < 12; ++i)
      if (Point(i).GetLuventoType() == type) return i;
    return -1;
  }
  // Points the installation at the test server with room 2, which is why every expected query
  // starts with "Room=2".
  void ConnectToBox() {
    // OpenUrl is the test server's address, so every HTTP request the box would get lands in its
    // access log.
    inst_->SetUrl(server_->OpenUrl());
    inst_->SetRoom(2);
    rig_->doc.Connect();
    // Connecting puts reports on the station port. They are drained here so a test's later Drain
    // sees only the packets its own actions caused.
    Drain(*rig_->port);  // the connection's own reports
  }
  // Whole rows selected in this order, the current cell in `column` of the first.
  void SelectRows(std::initializer_list<int> rows, int column) {
    // The current index is set with NoUpdate so that it selects nothing itself. The selection is
    // then cleared, and each row is added whole in the given order.
    QItemSelectionModel* selection = view_->selectionModel();
    selection->setCurrentIndex(Cell(*rows.begin(), column), QItemSelectionModel::NoUpdate);
    selection->clearSelection();
    for (int row : rows) selection->select(Cell(row, column), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Makes the cell current, then asks the view to edit it, and returns the delegate's open editor
  // as a line edit. The result is null when no editor opened (for example, without the edit right)
  // or when the editor is of another kind, such as the combo box of a Rights or sequence cell.
  QLineEdit* EditCell(int row, int column) {
    view_->setCurrentIndex(Cell(row, column));
    view_->edit(Cell(row, column));
    return qobject_cast<QLineEdit*>(view_->GridDelegate().OpenEditor());
  }
  // The message is created on the heap and handed to every observer of the document. Release
  // afterwards gives up the test's own reference once UpdateAllObservers has returned.
  void Broadcast(std::int32_t type, const GUID& first = GUID_NULL, const GUID& second = GUID_NULL) {
    auto* message = new CUpdateMessage(type, first, second);
    rig_->doc.UpdateAllObservers(nullptr, message);
    message->Release();
  }

 private slots:
  // One server for the whole case; cleanupTestCase stops it after the last test.
  void initTestCase() { server_ = std::make_unique<BoxServer>(); }
  void cleanupTestCase() { server_.reset(); }
  // Each test starts from an opened project in which the logged-in user may edit. Tests that need
  // the opposite log out and call RecomputeMayEdit themselves.
  void init() {
    rig_ = std::make_unique<DocRig>();
    // S_OK is required before anything else, so a failed open stops the test here rather than in
    // some later check.
    QCOMPARE(rig_->Open(), S_OK);
    rig_->suite.app.RecomputeMayEdit();
    QVERIFY(rig_->suite.app.GetMayEdit());
    inst_ = rig_->doc.GetInstallations().AddNew();
    user_ = std::make_unique<editor_test::UserStore>();
  }
  // The view goes first because it is an observer of the document and writes its column widths to
  // the user store when destroyed. The rig and the store must still exist at that moment.
  void cleanup() {
    view_.reset();
    rig_.reset();
    user_.reset();
  }

  // Headers, default texts and default widths of a freshly made view. Rights shows names for its
  // numeric codes, and the other tests show the mapping 0 None, 1 Read, 2 Write, 3 Read/Write.
  void theGridShowsTheDataPointsAsTheyAreNow() {
    MakeView();
    QStringList headers;
    for (int c = 0; c < Grid::kColumnCount; ++c)
      headers << view_->GridModel().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, (QStringList{"No.", "Designation", "Value", "Unit", "Rights", "Description"}));
    // Twelve rows, one per data point of a new installation.
    QCOMPARE(view_->GridModel().rowCount(), 12);
    QCOMPARE(view_->GetInstallationGid(), inst_->GetGid());
    QCOMPARE(Text(0, 0), QString("1"));
    QCOMPARE(Text(11, 0), QString("12"));
    QCOMPARE(Text(0, 1), QString("Red"));
    QCOMPARE(Text(0, 3), QString("%"));
    QCOMPARE(Text(0, 4), QString("Write"));
    // The same cell gives "Write" for display and the code "2" for editing; the Rights editor and
    // setData work with the code.
    QCOMPARE(Text(0, 4, Qt::EditRole), QString("2"));
    QCOMPARE(Text(0, 5), QString("Red as %"));
    // Nothing is kept in the grid: the next read shows the data point's new state.
    Point(0).SetValue(42);
    Point(0).SetAccess(AccessReadWrite);
    QCOMPARE(Text(0, 2), QString("42"));
    QCOMPARE(Text(0, 4), QString("Read/Write"));
    // These defaults are used when the settings hold no usable widths (see the data rows below).
    QCOMPARE(view_->ColumnWidths(), (std::vector<int>{50, 250, 80, 140, 100, 250}));
  }

  // The stored string decides all six widths or none. Blanks after commas are accepted, but a list
  // with a wrong count or with non-numbers falls back to all six defaults rather than a partial
  // list.
  void columnWidthsComeFromTheSettingsAndGoBackOnDestroy_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("shown");
    const QList<int> defaults{50, 250, 80, 140, 100, 250};
    QTest::newRow("no blanks needed") << "60,200,80,140,100,300" << QList<int>{60, 200, 80, 140, 100, 300};
    QTest::newRow("as written") << "61, 201, 81, 141, 101, 301" << QList<int>{61, 201, 81, 141, 101, 301};
    QTest::newRow("two numbers") << "60,200" << defaults;
    QTest::newRow("not numbers") << "a,b,c,d,e,f" << defaults;
    // A null QString is the marker that the test below writes nothing, so the key is absent.
    QTest::newRow("missing") << QString() << defaults;
  }
  void columnWidthsComeFromTheSettingsAndGoBackOnDestroy() {
    QFETCH(QString, stored);
    QFETCH(QList<int>, shown);
    // Writes the GridColWidth value under the editor's own key before the view is made, since the
    // view reads it when constructed.
    if (!stored.isNull()) user_->store.WriteText("GridColWidth", std::string_view("KelLuventoEditor"), stored.toStdString());
    MakeView();
    const std::vector<int> widths = view_->ColumnWidths();
    QCOMPARE(QList<int>(widths.begin(), widths.end()), shown);
    // Only column 5 is changed, to 333, so the written value proves both that the widths are read
    // back from the header and that they are written on destroy.
    view_->horizontalHeader()->resizeSection(5, 333);
    view_.reset();
    // The view writes widths with ", " between them. The "no blanks needed" row therefore comes
    // back as "60, 200, 80, 140, 100, 333", even though it was stored without blanks.
    QString expected;
    for (int i = 0; i < 5; ++i) expected += QString::number(shown[i]) + ", ";
    QCOMPARE(QString::fromStdString(user_->store.ReadText("GridColWidth", "KelLuventoEditor", "")), expected + "333");
  }

  // Typed text goes through number parsing and clamping to 0..100. "abc" leaves the old 30, "150"
  // becomes 100 and "-5" becomes 0. "49.6" is stored exactly but shown rounded as "50", and "
  // 12abc" keeps its leading number, 12.
  void anEditedValueIsReadAsANumberAndClamped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("not a number") << "abc" << 30.0 << "30";
    QTest::newRow("above the range") << "150" << 100.0 << "100";
    QTest::newRow("fraction") << "49.6" << 49.6 << "50";
    QTest::newRow("number first, as %lf reads") << " 12abc" << 12.0 << "12";
    QTest::newRow("below the range") << "-5" << 0.0 << "0";
  }
  void anEditedValueIsReadAsANumberAndClamped() {
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    // Starts at 30 so that the "not a number" row can show the old value surviving.
    Point(0).SetValue(30);
    MakeView();
    QLineEdit* editor = EditCell(0, Grid::kValue);
    QVERIFY(editor);
    editor->setText(typed);
    // Return commits through the delegate. The commit and the editor's closing can wait for the
    // event loop, hence QTRY_VERIFY.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!view_->GridDelegate().OpenEditor());
    QCOMPARE(Point(0).GetValue(), stored);
    QCOMPARE(Text(0, Grid::kValue), shown);
    // An edited value is stored on the data point only; nothing goes on the station port.
    QVERIFY(Drain(*rig_->port).empty());  // an edited value is neither sent nor reported
  }

  void textAndRightsCellsAreStoredAndEscapeCancels() {
    MakeView();
    Grid& grid = view_->GridModel();
    // "Grün" checks that non-ASCII text survives. The name is compared through fromStdString,
    // which reads the stored bytes as UTF-8.
    QVERIFY(grid.setData(Cell(1, Grid::kName), "Grün", Qt::EditRole));
    QVERIFY(grid.setData(Cell(1, Grid::kUnit), "pct", Qt::EditRole));
    QVERIFY(grid.setData(Cell(1, Grid::kDescription), "Second channel", Qt::EditRole));
    QCOMPARE(QString::fromStdString(Point(1).GetName()), QString("Grün"));
    QCOMPARE(Point(1).GetUnit(), std::string("pct"));
    QCOMPARE(Point(1).GetDescription(), std::string("Second channel"));

    // An empty Rights text stores nothing; a number restyles the Value cell.
    QVERIFY(grid.flags(Cell(1, Grid::kValue)) & Qt::ItemIsEditable);
    // An empty Rights text is refused (setData returns false), and the access stays at 2, the
    // Write default.
    QVERIFY(!grid.setData(Cell(1, Grid::kRights), "", Qt::EditRole));
    QCOMPARE(Point(1).GetAccess(), 2u);
    // The spy starts after the refused write, so its first signal comes from the accepted "1"
    // below.
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    // "1" is Read. The Value cell then loses its editable flag, because a value needs the write
    // right, and dataChanged names the Value cell so that views restyle it.
    QVERIFY(grid.setData(Cell(1, Grid::kRights), "1", Qt::EditRole));
    QCOMPARE(Point(1).GetAccess(), 1u);
    QVERIFY(!(grid.flags(Cell(1, Grid::kValue)) & Qt::ItemIsEditable));
    QCOMPARE(changed.first().at(0).toModelIndex(), Cell(1, Grid::kValue));
    // "7" is outside the codes 0..3 and is refused; the access stays 1.
    QVERIFY(!grid.setData(Cell(1, Grid::kRights), "7", Qt::EditRole));
    QCOMPARE(Point(1).GetAccess(), 1u);

    // Row 2 is named "Blue" by default. Escape closes the editor without committing, so that name
    // stays.
    QLineEdit* editor = EditCell(2, Grid::kName);
    QVERIFY(editor);
    editor->setText("Changed my mind");
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!view_->GridDelegate().OpenEditor());
    QCOMPARE(Point(2).GetName(), std::string("Blue"));
  }

  // The "Sequence name" cell offers the files of the sequence folder; a name can still
  // be typed.
  void theSequenceNameCellOffersTheSequenceFiles() {
    // The view lists the sequence folder through SetSequenceDirectory. Files in subfolders appear
    // with their relative path.
    MakeView();
    TempDir sequences;
    sequences.Write("Wheel", "100;0;0;0;;;;;;1\n");
    sequences.Write("Evening/Warm", "100;80;0;0;;;;;;1\n");
    view_->SetSequenceDirectory(sequences.Str());
    const int row = RowOf(LuventoTypeSequenceName);
    // The Value cell needs the write right to open an editor at all.
    Point(row).SetAccess(AccessReadWrite);
    view_->setCurrentIndex(Cell(row, Grid::kValue));
    view_->edit(Cell(row, Grid::kValue));
    auto* names = qobject_cast<QComboBox*>(view_->GridDelegate().OpenEditor());
    QVERIFY(names);
    QStringList offered;
    for (int i = 0; i < names->count(); ++i) offered << names->itemText(i);
    // The names are offered sorted, so "Evening/Warm" comes before "Wheel".
    QCOMPARE(offered, (QStringList{"Evening/Warm", "Wheel"}));
    // Index 1 in the sorted list is "Wheel".
    names->setCurrentIndex(1);
    // QTRY is needed because the combo box hands its choice to the cell only once the event loop
    // runs.
    QTest::keyClick(names, Qt::Key_Return);  // the cell takes it once the loop runs
    QTRY_COMPARE(Point(row).GetStringValue(), std::string("Wheel"));
    QTRY_VERIFY(!view_->GridDelegate().OpenEditor());

    view_->edit(Cell(row, Grid::kValue));
    names = qobject_cast<QComboBox*>(view_->GridDelegate().OpenEditor());
    QVERIFY(names);
    QCOMPARE(names->currentText(), QString("Wheel"));
    // setEditText types a name that is not in the list; it is stored as typed.
    names->setEditText("Later");
    QTest::keyClick(names, Qt::Key_Return);
    QTRY_COMPARE(Point(row).GetStringValue(), std::string("Later"));
    QTRY_VERIFY(!view_->GridDelegate().OpenEditor());
    // Other cells keep their text edit.
    view_->edit(Cell(row, Grid::kName));
    // Only the sequence name's Value cell gets the combo box; its Name cell opens a plain line
    // edit.
    QVERIFY(qobject_cast<QLineEdit*>(view_->GridDelegate().OpenEditor()));
  }

  // A sequence name is stored and reported to the station, but no HTTP request is made for it. A
  // name longer than 255 characters is refused both from the grid and from the station.
  void theSequenceNameIsReportedToTheStationButNeverSentToTheBox() {
    ConnectToBox();
    MakeView();
    const int row = RowOf(LuventoTypeSequenceName);
    CLuventoDataPoint& name = Point(row);
    name.SetStringValue("Old.txt");
    // The mark is taken before any write, so the last check covers every request made during this
    // test.
    const std::size_t mark = server_->Mark();

    // With only the read right, setData is refused, the old name stays and nothing is reported.
    name.SetAccess(AccessRead);
    QVERIFY(!view_->GridModel().setData(Cell(row, Grid::kValue), "Sunrise.txt", Qt::EditRole));
    QCOMPARE(name.GetStringValue(), std::string("Old.txt"));
    QVERIFY(Drain(*rig_->port).empty());

    name.SetAccess(AccessReadWrite);
    // With the write right, the name is stored and exactly one packet reports it: code 1, status
    // 192, this data point's id and the new text.
    QVERIFY(view_->GridModel().setData(Cell(row, Grid::kValue), "Sunrise.txt", Qt::EditRole));
    QCOMPARE(name.GetStringValue(), std::string("Sunrise.txt"));
    std::vector<SentPacket> sent = Drain(*rig_->port);
    QCOMPARE(sent.size(), std::size_t{1});
    QCOMPARE(std::make_tuple(sent[0].code, sent[0].status, sent[0].dataPoint),
             std::make_tuple(1, 192, name.GetGid()));
    QCOMPARE(sent[0].value, Variant("Sunrise.txt"));

    // A name longer than a file name can be is refused as a station write of it is: the
    // same red line, nothing stored, nothing told to the station.
    const std::string tooLong(256, 'n');
    // The host's lines are cleared so the two red lines counted below come only from the two
    // refused writes.
    rig_->host.lines.clear();
    // 256 characters is refused by the grid: setData returns false, the name stays "Sunrise.txt"
    // and no packet goes out.
    QVERIFY(!view_->GridModel().setData(Cell(row, Grid::kValue), QString::fromStdString(tooLong), Qt::EditRole));
    QCOMPARE(name.GetStringValue(), std::string("Sunrise.txt"));
    QVERIFY(Drain(*rig_->port).empty());
    // The same text arrives as a station write (code 2). Tick processes it, and it is refused the
    // same way.
    rig_->Post(2, name.GetGid(), Variant(tooLong));
    rig_->doc.Tick();
    QCOMPARE(name.GetStringValue(), std::string("Sunrise.txt"));
    // One line per refusal. The grid and the station produce the same text, marked as a system
    // line and coloured red.
    QCOMPARE(rig_->host.lines.size(), std::size_t{2});
    QCOMPARE(rig_->host.lines[0].text, rig_->host.lines[1].text);
    QVERIFY(rig_->host.lines[0].system);
    QCOMPARE(rig_->host.lines[0].colour, RGB(255, 0, 0));
    QVERIFY(Drain(*rig_->port).empty());
    // Other String data points are never edited.
    const int start = RowOf(LuventoTypeStartSequence);
    QCOMPARE(Point(start).GetKind() == DataPointKindString, false);
    // Across the whole test, including the accepted write, the box got no request.
    QVERIFY(server_->LinesSince(mark, 0).empty());
  }

  // Writing sends the selected colour rows as one group to the box and reports each row to the
  // station. The group is skipped when any channel in it lacks the write right.
  void writeSendsEverySelectedRowThatMayBeWritten() {
    MakeView();
    SelectRows({0, 1, 2, 3}, Grid::kNo);
    // Before connecting, the command is disabled and OnCommand refuses it (returns false).
    QVERIFY(!view_->IsCommandEnabled(ID_LUVENTO_WRITE));  // not connected
    QVERIFY(!view_->OnCommand(ID_LUVENTO_WRITE));

    ConnectToBox();
    // Rows 0..3 are the R, G, B and W channels, as the expected query shows: values 10, 20, 30 and
    // 40.
    for (int i = 0; i < 4; ++i) Point(i).SetValue(10.0 * (i + 1));
    // The action's enabled state is read only after UpdateCommandUI refreshes it.
    view_->UpdateCommandUI();
    QVERIFY(view_->Action(ID_LUVENTO_WRITE)->isEnabled());
    std::size_t mark = server_->Mark();
    QVERIFY(view_->OnCommand(ID_LUVENTO_WRITE));
    // Four rows of one colour group: the first request goes out at once, the other three
    // wait and replace one another; every row is reported once the box has answered.
    QVERIFY(rig_->host.DriveUntil([&] { return !inst_->IsIdle(); }));
    // Two requests, and both carry the whole group (R=10&G=20&B=30&W=40), because the waiting
    // request holds the group's full state.
    std::vector<AccessLogLine> lines = server_->LinesSince(mark, 2);
    QCOMPARE(lines.size(), std::size_t{2});
    for (const AccessLogLine& line : lines) QCOMPARE(line.Query(), std::string("Room=2&R=10&G=20&B=30&W=40"));
    // Four packets, one per row in row order, each with code 1, status 192 and the row's value.
    std::vector<SentPacket> sent = Drain(*rig_->port);
    QCOMPARE(sent.size(), std::size_t{4});
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(std::make_tuple(sent[i].code, sent[i].status, sent[i].dataPoint),
               std::make_tuple(1, 192, Point(i).GetGid()));
      QCOMPARE(sent[i].value, Variant(10.0 * (i + 1)));
    }

    // The colour group needs the write right on all four channels; Blue is skipped.
    Point(2).SetAccess(AccessNone);
    // Rows 0, 1 and 3 are still writable and selected, yet with Blue at AccessNone the group sends
    // nothing and reports nothing.
    mark = server_->Mark();
    QVERIFY(view_->OnCommand(ID_LUVENTO_WRITE));
    QVERIFY(server_->LinesSince(mark, 0).empty());
    QVERIFY(Drain(*rig_->port).empty());
  }

  // Shift+F10 and the Menu key open the menu the right button opens on the current cell.
  void theKeyboardOpensTheCellsContextMenu() {
    // A connection is made so that Write can show as enabled in the No column's menu.
    ConnectToBox();
    MakeView();
    // The cases cover three columns of a colour row, and Lightness, whose Value cell has no menu.
    const int red = RowOf(LuventoTypeRed);
    const int lightness = RowOf(LuventoTypeLightness);
    struct Case {
      int row, column;
      QStringList items;  // empty: no menu
    } cases[] = {
        {red, Grid::kNo, {"Read (off)", "Write"}},
        {red, Grid::kRights, {"None", "Read", "Write", "Read/Write"}},
        {red, Grid::kValue, {"Colour..."}},
        {lightness, Grid::kValue, {}},
    };
    // Each case is tried with both keys.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_F10, Qt::ShiftModifier},
                                                              {Qt::Key_Menu, Qt::NoModifier}};
    for (const auto& [key, modifiers] : keys)
      for (const Case& c : cases) {
        view_->setCurrentIndex(Cell(c.row, c.column));
        if (c.items.isEmpty()) {
          // With no menu for the cell, no popup handler is armed and the key is still pressed to
          // check that nothing opens.
          QVERIFY(!view_->ContextMenuForCurrentCell());  // the key then opens nothing
          QTest::keyClick(view_.get(), key, modifiers);
          continue;
        }
        QStringList items;
        bool opened = false;
        // The handler is armed before the key press so that it is already polling when the menu
        // opens. Disabled items are recorded with " (off)".
        WhenPopup([&](QMenu* menu) {
          opened = true;
          for (QAction* a : menu->actions()) items << a->text() + (a->isEnabled() ? "" : " (off)");
          menu->close();
        });
        QTest::keyClick(view_.get(), key, modifiers);
        // The message names the failing case, since the same check runs eight times.
        QVERIFY2(opened, qPrintable(QString("row %1 column %2").arg(c.row).arg(c.column)));
        QCOMPARE(items, c.items);
      }
    // The menu shows Write's key.
    QCOMPARE(view_->Action(ID_LUVENTO_WRITE)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
  }

  // A slider sends as it moves; while the box is busy only the newest position waits, so
  // a quick movement reaches the box as its first and its last position.
  void theLivePanelSendsTheNewestPositionOfEachMovement() {
    // The live panel sends each slider move to the box and keeps only the newest one while a
    // request is out. "All off" covers every installation of the project.
    ConnectToBox();
    // The panel lives on the stack and is gone before cleanup resets the rig.
    CLuventoLiveControlPanel panel(rig_->doc);
    panel.show();
    panel.ShowInstallation(inst_->GetGid());
    QSlider* lightness = panel.Slider(LuventoTypeLightness);
    // The Lightness slider is enabled because the installation is connected.
    QVERIFY(lightness && lightness->isEnabled());
    // Lightness runs to 100; colour temperature starts at 2000.
    QCOMPARE(lightness->maximum(), 100);
    QCOMPARE(panel.Slider(LuventoTypeColorTemperature)->minimum(), 2000);
    std::size_t mark = server_->Mark();
    // Sixty moves with no event loop in between. The first goes out at once, and each later move
    // replaces the one waiting, so only 1 and 60 reach the box.
    for (int value = 1; value <= 60; ++value) lightness->setValue(value);  // faster than any box
    QVERIFY(rig_->host.DriveUntil([&] { return !inst_->IsIdle(); }));
    std::vector<AccessLogLine> lines = server_->LinesSince(mark, 2);
    QCOMPARE(lines.size(), std::size_t{2});
    QCOMPARE(lines[0].Query(), std::string("Room=2&Lightness=1"));
    QCOMPARE(lines[1].Query(), std::string("Room=2&Lightness=60"));
    // The data point ends at 60, the last position sent.
    QCOMPARE(Point(RowOf(LuventoTypeLightness)).GetValue(), 60.0);
    std::vector<SentPacket> echoes = Drain(*rig_->port);
    QVERIFY(!echoes.empty());
    // The last packet to the station carries 60, so the station is told what the box received.
    QCOMPARE(echoes.back().value, Variant(60.0));  // the station hears what the box got

    // The switch turns the light off and back to where it was.
    struct Step {
      bool on;
      const char* query;
    } steps[] = {{false, "Room=2&Lightness=0"}, {true, "Room=2&Lightness=60"}};
    for (const Step& step : steps) {
      mark = server_->Mark();
      panel.OnSwitch().setChecked(step.on);
      QVERIFY(rig_->host.DriveUntil([&] { return !inst_->IsIdle(); }));
      lines = server_->LinesSince(mark, 1);
      QCOMPARE(lines.size(), std::size_t{1});
      QCOMPARE(lines[0].Query(), std::string(step.query));
      QCOMPARE(lightness->value(), step.on ? 60 : 0);
    }

    // "All off" darkens every installation of the project.
    CLuventoInstallation* second = rig_->doc.GetInstallations().AddNew();
    second->SetUrl(server_->OpenUrl());
    second->SetRoom(5);
    QVERIFY(second->Connect());
    mark = server_->Mark();
    panel.AllOffButton().click();
    QVERIFY(rig_->host.DriveUntil([&] { return !inst_->IsIdle() || !second->IsIdle(); }));
    std::vector<std::string> queries;
    for (const AccessLogLine& line : server_->LinesSince(mark, 2)) queries.push_back(line.Query());
    // Sorted because the order of the two installations' requests is not fixed.
    std::sort(queries.begin(), queries.end());
    QCOMPARE(queries, (std::vector<std::string>{"Room=2&Lightness=0", "Room=5&Lightness=0"}));
    QVERIFY(!panel.OnSwitch().isChecked());
    // With both boxes reached, the panel's note stays empty.
    QVERIFY(panel.Note().text().isEmpty());

    // A box that is not connected keeps its light, and the panel says so; its controls
    // wait for the connection.
    second->GetDataPointByType(LuventoTypeLightness)->SetValue(40);
    second->Disconnect();
    panel.AllOff();
    // The note counts the installations reached: 1 of 2.
    QVERIFY2(panel.Note().text().contains("1 of 2 installations"), qPrintable(panel.Note().text()));
    // The disconnected box keeps its 40.
    QCOMPARE(second->GetDataPointByType(LuventoTypeLightness)->GetValue(), 40.0);
    QVERIFY(rig_->host.DriveUntil([&] { return !inst_->IsIdle(); }));
    // Shown for a disconnected installation, the panel disables its sliders and says so in the
    // title.
    panel.ShowInstallation(second->GetGid());
    QVERIFY(!panel.Slider(LuventoTypeLightness)->isEnabled());
    QVERIFY(panel.findChild<QLabel*>("Title")->text().contains("not connected"));
  }

  // Ctrl+Return writes from any cell: what is being typed is stored first and sent.
  void writeRunsFromItsKeyWhileAValueIsTyped() {
    // Typing is left uncommitted in an open editor, then Write runs. The value must be stored
    // before anything is sent.
    ConnectToBox();
    MakeView();
    view_->activateWindow();
    const int lightness = RowOf(LuventoTypeLightness);
    QLineEdit* editor = EditCell(lightness, Grid::kValue);
    QVERIFY(editor);
    // selectAll makes the typed "42" replace the cell's old text rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, "42");
    const std::size_t mark = server_->Mark();
    QVERIFY(view_->Action(ID_LUVENTO_WRITE)->isEnabled());
    view_->Action(ID_LUVENTO_WRITE)->trigger();  // as its shortcut does
    // The value is already 42 right after the trigger, before any event loop runs, so the editor's
    // text is committed as part of the command.
    QCOMPARE(Point(lightness).GetValue(), 42.0);
    QVERIFY(rig_->host.DriveUntil([&] { return !inst_->IsIdle(); }));
    std::vector<AccessLogLine> lines = server_->LinesSince(mark, 1);
    QCOMPARE(lines.size(), std::size_t{1});
    // One request carries the typed value.
    QCOMPARE(lines[0].Query(), std::string("Room=2&Lightness=42"));
  }

  // A right click on the No cell opens the same menu as the keyboard does, and Write chosen from
  // it sends the selected row.
  void theRowHeaderMenuWritesThroughTheMouse() {
    ConnectToBox();
    MakeView();
    const int lightness = RowOf(LuventoTypeLightness);
    // 30 is the value the request must carry.
    Point(lightness).SetValue(30);
    SelectRows({lightness}, Grid::kNo);
    const std::size_t mark = server_->Mark();
    QStringList items;
    // The handler lists the items, then triggers Write from the menu itself, so the command runs
    // through the menu's action.
    WhenPopup([&](QMenu* menu) {
      for (QAction* a : menu->actions()) items << a->text() + (a->isEnabled() ? "" : " (off)");
      ActionOf(menu, ID_LUVENTO_WRITE)->trigger();
      menu->close();
    });
    const QPoint at = view_->visualRect(Cell(lightness, Grid::kNo)).center();
    // The click lands in the middle of the No cell of the selected row.
    QTest::mouseClick(view_->viewport(), Qt::RightButton, {}, at);
    // Read is offered but disabled, as in the keyboard test.
    QCOMPARE(items, (QStringList{"Read (off)", "Write"}));
    std::vector<AccessLogLine> lines = server_->LinesSince(mark, 1);
    QCOMPARE(lines.size(), std::size_t{1});
    QCOMPARE(lines[0].Query(), std::string("Room=2&Lightness=30"));
  }

  // Picks `colour` in the next colour dialog (white option as given) and accepts it;
  // keeps the colour the dialog started at, and the text of a message box that follows.
  void AnswerColourDialog(QColor colour, bool white, QColor* started, bool* whiteOffered = nullptr,
                          QString* warning = nullptr, double fadeSeconds = 0) {
    // The lambda copies its arguments because it runs after AnswerColourDialog returns, during the
    // test's OnCommand. The pointers must still be valid then.
    editor_test::WhenModal([=](QWidget* w) {
      auto* dialog = qobject_cast<CLuventoEditColourDialog*>(w);
      // Any other modal widget is left alone. WhenModal has already stopped polling, so the colour
      // dialog is not answered at all in that case.
      if (!dialog) return;
      *started = dialog->Picker().currentColor();
      if (whiteOffered) *whiteOffered = dialog->WhiteOption().isEnabled();
      dialog->Picker().setCurrentColor(colour);
      dialog->WhiteOption().setChecked(white);
      // The fade time is set on every call; the fade test passes 1.0.
      dialog->FadeSeconds().setValue(fadeSeconds);
      // The second watcher skips the colour dialog itself (notThis), so it answers only a message
      // box that opens after it. It is armed before accept so it is already polling when such a
      // box appears.
      if (warning) editor_test::AnswerMessageBox(warning, dialog);
      dialog->accept();
    });
  }

  // The colour dialog turns four channel values into one colour and back. One request goes to the
  // box, and each stored channel is reported.
  void theColourDialogStoresTheColourAndSendsOneRequest() {
    ConnectToBox();
    MakeView();
    const int red = RowOf(LuventoTypeRed), green = RowOf(LuventoTypeGreen), blue = RowOf(LuventoTypeBlue),
              white = RowOf(LuventoTypeWhite);
    // R 100, G 50, B 0, W 70 give the colour the dialog must start at.
    Point(red).SetValue(100), Point(green).SetValue(50), Point(blue).SetValue(0), Point(white).SetValue(70);

    // Offered on the colour rows' cells, not on the others.
    QStringList items;
    // The menu on the green Value cell shows only "Colour...".
    WhenPopup([&](QMenu* menu) {
      for (QAction* a : menu->actions()) items << a->text() + (a->isEnabled() ? "" : " (off)");
      menu->close();
    });
    QTest::mouseClick(view_->viewport(), Qt::RightButton, {}, view_->visualRect(Cell(green, Grid::kValue)).center());
    QCOMPARE(items, (QStringList{"Colour..."}));
    // Lightness is not a colour row: no menu, and the command is disabled there.
    view_->setCurrentIndex(Cell(RowOf(LuventoTypeLightness), Grid::kValue));
    QVERIFY(!view_->ContextMenuForCurrentCell());
    QVERIFY(!view_->IsCommandEnabled(ID_LUVENTO_COLOUR));

    // 0..100 % are 0..255 both ways; white becomes the common part of the three.
    view_->setCurrentIndex(Cell(green, Grid::kDescription));
    QColor started;
    AnswerColourDialog(QColor(255, 102, 51), true, &started);
    std::size_t mark = server_->Mark();
    QVERIFY(view_->OnCommand(ID_LUVENTO_COLOUR));
    // 100/50/0 % become 255/128/0: 50 % of 255 is 127.5, rounded to 128. White does not enter the
    // start colour.
    QCOMPARE(started, QColor(255, 128, 0));
    QVERIFY(rig_->host.DriveUntil([&] { return !inst_->IsIdle(); }));
    std::vector<AccessLogLine> lines = server_->LinesSince(mark, 1);
    QCOMPARE(lines.size(), std::size_t{1});
    // The pick 255/102/51 becomes 100/40/20 %. White takes the smallest of the three, 20, and the
    // three channels keep their full values.
    QCOMPARE(lines[0].Query(), std::string("Room=2&R=100&G=40&B=20&W=20"));
    QCOMPARE(Text(green, Grid::kValue), QString("40"));
    std::vector<SentPacket> sent = Drain(*rig_->port);
    QCOMPARE(sent.size(), std::size_t{4});
    // The four packets come in channel order R, G, B, W, matching the consecutive types from
    // LuventoTypeRed.
    const double echoed[] = {100, 40, 20, 20};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(std::make_tuple(sent[i].code, sent[i].status, sent[i].dataPoint),
               std::make_tuple(1, 192, Point(RowOf(LuventoTypeRed + i)).GetGid()));
      QCOMPARE(sent[i].value, Variant(echoed[i]));
    }

    // Without the option white keeps its value and is not reported.
    AnswerColourDialog(QColor(0, 0, 255), false, &started);
    mark = server_->Mark();
    QVERIFY(view_->OnCommand(ID_LUVENTO_COLOUR));
    // The dialog now starts at 255/102/51, the values just stored (100, 40 and 20 %).
    QCOMPARE(started, QColor(255, 102, 51));
    QVERIFY(rig_->host.DriveUntil([&] { return !inst_->IsIdle(); }));
    lines = server_->LinesSince(mark, 1);
    QCOMPARE(lines.size(), std::size_t{1});
    QCOMPARE(lines[0].Query(), std::string("Room=2&R=0&G=0&B=100&W=20"));
    // Three packets: white is not reported because it did not change.
    QCOMPARE(Drain(*rig_->port).size(), std::size_t{3});
  }

  // "Fade over" glides to the colour: requests on the way, the colour itself at the end.
  void theColourDialogFadesOverTheTimeGiven() {
    // A one-second fade runs on the test clock. Each 50 ms step runs the fades, and the host is
    // driven after each step, so every request has its answer before the next.
    ConnectToBox();
    MakeView();
    view_->setCurrentIndex(Cell(RowOf(LuventoTypeRed), Grid::kValue));
    QColor started;
    AnswerColourDialog(QColor(255, 0, 0), false, &started, nullptr, nullptr, 1.0);
    const std::size_t mark = server_->Mark();
    QVERIFY(view_->OnCommand(ID_LUVENTO_COLOUR));
    // The fade is running right after the command returns.
    QVERIFY(rig_->doc.Fades().IsFading(inst_->GetGid()));
    for (int ms = 0; ms < 1100; ms += 50) {
      rig_->clock.AdvanceMs(50);
      rig_->doc.RunFades();
      QVERIFY(rig_->host.DriveUntil([&] { return !inst_->IsIdle(); }));
    }
    std::vector<AccessLogLine> lines = server_->LinesSince(mark, 10);
    // Ten requests in all: red goes from 10 at the first to 100 at the last, and the grid shows
    // the final 100.
    QCOMPARE(lines.size(), std::size_t{10});
    QCOMPARE(lines.front().Query(), std::string("Room=2&R=10&G=0&B=0&W=0"));
    QCOMPARE(lines.back().Query(), std::string("Room=2&R=100&G=0&B=0&W=0"));
    QCOMPARE(Text(RowOf(LuventoTypeRed), Grid::kValue), QString("100"));
  }

  // The colour command needs the write right on every channel it stores. When white may not be
  // written, nothing is sent and the user is warned. Without the edit right, the command is
  // disabled.
  void theColourCommandFollowsTheEditingRules() {
    ConnectToBox();
    MakeView();
    const int blue = RowOf(LuventoTypeBlue), white = RowOf(LuventoTypeWhite);
    // On Blue's Value cell with full rights, the command is enabled.
    view_->setCurrentIndex(Cell(blue, Grid::kValue));
    view_->UpdateCommandUI();
    QVERIFY(view_->Action(ID_LUVENTO_COLOUR)->isEnabled());

    // A channel it stores may not be written.
    Point(blue).SetAccess(AccessRead);
    // With Blue read-only, the action is disabled and OnCommand refuses it.
    view_->UpdateCommandUI();
    QVERIFY(!view_->Action(ID_LUVENTO_COLOUR)->isEnabled());
    QVERIFY(!view_->OnCommand(ID_LUVENTO_COLOUR));
    // Blue may be written again, so only white's right matters below.
    Point(blue).SetAccess(AccessWrite);

    // White may not be written: no option, and the box, which takes the four only
    // together, is sent nothing; the user is told so.
    Point(white).SetAccess(AccessRead);
    // White is read-only and holds 5, which must stay.
    Point(white).SetValue(5);
    QColor started;
    bool whiteOffered = true;
    QString warning;
    AnswerColourDialog(QColor(255, 255, 255), true, &started, &whiteOffered, &warning);
    const std::size_t mark = server_->Mark();
    QVERIFY(view_->OnCommand(ID_LUVENTO_COLOUR));
    // The dialog offers no white option.
    QVERIFY(!whiteOffered);
    // Blue is stored as 100 from the picked 255, but white keeps 5. The warning says the colour
    // was not sent; the box gets no request and the station gets no packet.
    QCOMPARE(Point(blue).GetValue(), 100.0);
    QCOMPARE(Point(white).GetValue(), 5.0);
    QVERIFY(warning.contains("not sent"));
    QVERIFY(server_->LinesSince(mark, 0).empty());
    QVERIFY(Drain(*rig_->port).empty());

    // Without the edit right.
    QCOMPARE(rig_->suite.app.GetStationUser()->GetLoginPort().Logout(), S_OK);
    // After logging out, RecomputeMayEdit takes the edit right away, and the command follows.
    rig_->suite.app.RecomputeMayEdit();
    QVERIFY(!view_->IsCommandEnabled(ID_LUVENTO_COLOUR));
  }

  // The Rights menu sets every selected row. Outside the colour rows no menu opens, and without
  // the edit right the Rights commands are refused.
  void readWriteFromTheRightsMenuSetsTheSelectedRows() {
    MakeView();
    QItemSelectionModel* selection = view_->selectionModel();
    // Rows 2 to 4 are selected in the Rights column, and the right click lands on row 4.
    selection->setCurrentIndex(Cell(2, Grid::kRights), QItemSelectionModel::ClearAndSelect);
    selection->select(QItemSelection(Cell(2, Grid::kRights), Cell(4, Grid::kRights)), QItemSelectionModel::Select);
    WhenPopup([](QMenu* menu) {
      ActionOf(menu, ID_ACCESS_READ_WRITE)->trigger();
      menu->close();
    });
    QTest::mouseClick(view_->viewport(), Qt::RightButton, {}, view_->visualRect(Cell(4, Grid::kRights)).center());
    // Rows 2..4 become 3 (Read/Write); every other row keeps 2 (Write).
    for (int row = 0; row < 12; ++row) {
      const bool selected = row >= 2 && row <= 4;
      QCOMPARE(Point(row).GetAccess(), selected ? 3u : 2u);
      QCOMPARE(Text(row, Grid::kRights), QString(selected ? "Read/Write" : "Write"));
    }
    // Elsewhere (but on the colour rows) no menu opens; the Rights commands need the edit right.
    view_->setCurrentIndex(Cell(RowOf(LuventoTypeLightness), Grid::kValue));
    QVERIFY(!view_->ContextMenuForCurrentCell());
    // The user logs out before the command, so the refusal below comes from the missing edit
    // right.
    QCOMPARE(rig_->suite.app.GetStationUser()->GetLoginPort().Logout(), S_OK);
    rig_->suite.app.RecomputeMayEdit();
    SelectRows({0}, Grid::kRights);
    // ID_ACCESS_NONE is refused, and row 0 keeps 2.
    QVERIFY(!view_->OnCommand(ID_ACCESS_NONE));
    QCOMPARE(Point(0).GetAccess(), 2u);
  }

  // The Rights editor is a tabbed combo box listing the four codes in order. Its items paint their
  // own background, and choosing one stores it at once.
  void theRightsDropDownListsTheChoicesAndDrawsThem() {
    MakeView();
    view_->setCurrentIndex(Cell(0, Grid::kRights));
    view_->edit(Cell(0, Grid::kRights));
    auto* list = qobject_cast<CLuventoEditTabbedComboBoxWnd*>(view_->GridDelegate().OpenEditor());
    QVERIFY(list);
    QCOMPARE(list->property("controlId").toInt(), 186);
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    QCOMPARE(items, (QStringList{"None", "Read", "Write", "Read/Write"}));
    // Key is the current code as text, "2" for Write.
    QCOMPARE(list->Key(), QString("2"));

    // The image is filled with magenta first, so a pixel near the right edge shows whether
    // DrawItem painted the background across the whole item.
    QImage image(100, 20, QImage::Format_RGB32);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.palette = list->palette();
    for (bool selected : {true, false}) {
      option.state = selected ? QStyle::State_Selected : QStyle::State_None;
      image.fill(Qt::magenta);
      QPainter painter(&image);
      list->DrawItem(&painter, option, list->model()->index(1, 0));
      painter.end();
      const QColor expected = list->palette().color(selected ? QPalette::Highlight : QPalette::Base);
      // Selected items are painted in the palette's Highlight colour, others in Base.
      QCOMPARE(image.pixelColor(95, 10), expected);
    }

    list->setCurrentIndex(0);
    // Emitting activated with index 0 closes the editor without waiting for the event loop and
    // stores access 0 (None).
    emit list->activated(0);
    QVERIFY(!view_->GridDelegate().OpenEditor());
    QCOMPARE(Point(0).GetAccess(), 0u);
  }

  // The view reacts to document messages only for the installation it shows, and it switches
  // installation or empties itself on project and selection messages.
  void updateMessagesOfTheDocument() {
    CLuventoInstallation* other = rig_->doc.GetInstallations().AddNew();
    MakeView();
    Grid& grid = view_->GridModel();
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    // A change on another installation emits no dataChanged signal.
    rig_->doc.NotifyDataPointChanged(other->GetGid(), other->GetDataPointAt(0)->GetGid());
    QCOMPARE(changed.count(), 0);
    rig_->doc.NotifyDataPointChanged(inst_->GetGid(), Point(6).GetGid());
    QCOMPARE(changed.count(), 1);
    // A change on the shown installation emits one signal, whose first and last index are both the
    // Value cell of that row.
    QCOMPARE(changed[0].at(0).toModelIndex(), Cell(6, Grid::kValue));
    QCOMPARE(changed[0].at(1).toModelIndex(), Cell(6, Grid::kValue));

    // Selecting a project empties the grid. Showing another installation fills it and switches the
    // shown installation, and losing the selection empties it again.
    Broadcast(CUpdateMessage::kProjectSelected);
    QCOMPARE(grid.rowCount(), 0);
    Broadcast(CUpdateMessage::kShowInstallation, other->GetGid());
    QCOMPARE(grid.rowCount(), 12);
    QCOMPARE(view_->GetInstallationGid(), other->GetGid());
    Broadcast(CUpdateMessage::kSelectionLost);
    QCOMPARE(grid.rowCount(), 0);
    // A fresh GUID names no installation, so the grid stays empty.
    Broadcast(CUpdateMessage::kShowInstallation, CoCreateGuid());
    QCOMPARE(grid.rowCount(), 0);
    Broadcast(CUpdateMessage::kShowInstallation, inst_->GetGid());
    // After inst_ is shown again, everything changed leaves the grid with its 12 rows.
    Broadcast(CUpdateMessage::kEverythingChanged);
    QCOMPARE(grid.rowCount(), 12);

    // Saving commits the cell being edited first.
    QLineEdit* editor = EditCell(3, Grid::kName);
    QVERIFY(editor);
    editor->setText("Daylight");
    // Saving commits the open editor first: the name becomes "Daylight" and the editor closes.
    rig_->doc.Save();
    QCOMPARE(Point(3).GetName(), std::string("Daylight"));
    QVERIFY(!view_->GridDelegate().OpenEditor());

    // A destroyed view has left the document's observers.
    const int observers = rig_->doc.GetObserverCount();
    // Destroying the view takes it off the document's observers, one fewer.
    view_.reset();
    QCOMPARE(rig_->doc.GetObserverCount(), observers - 1);
  }

  // Clipboard and edit commands work with the edit right. Without it the commands are disabled,
  // cells refuse editing, and the table's own Ctrl+C does not copy.
  void theEditRightGatesCellsAndClipboardCommands() {
    MakeView();
    QItemSelectionModel* selection = view_->selectionModel();
    selection->setCurrentIndex(Cell(0, Grid::kName), QItemSelectionModel::ClearAndSelect);
    selection->select(Cell(0, Grid::kUnit), QItemSelectionModel::Select);
    QVERIFY(view_->OnCommand(ID_EDIT_COPY));
    // Name and Unit of row 0 are selected. The copy spans the rectangle between them, and the
    // unselected Value cell in between is left empty: "Red", "", "%".
    QCOMPARE(QApplication::clipboard()->text(), QString("Red\t\t%"));

    // Pasting starts at the current cell and a tab moves one column right, so "Lamp" goes to Name
    // and 55 to Value.
    QApplication::clipboard()->setText("Lamp\t55\n");
    view_->setCurrentIndex(Cell(1, Grid::kName));
    QVERIFY(view_->OnCommand(ID_EDIT_PASTE));
    QCOMPARE(Point(1).GetName(), std::string("Lamp"));
    QCOMPARE(Point(1).GetValue(), 55.0);

    // Delete empties the texts; the value and the access stay.
    selection->setCurrentIndex(Cell(2, Grid::kName), QItemSelectionModel::ClearAndSelect);
    // Name through Description of row 2 are selected.
    selection->select(QItemSelection(Cell(2, Grid::kName), Cell(2, Grid::kDescription)), QItemSelectionModel::Select);
    Point(2).SetValue(70);
    QTest::keyClick(view_.get(), Qt::Key_Delete);
    QCOMPARE(Point(2).GetName(), std::string());
    QCOMPARE(Point(2).GetUnit(), std::string());
    QCOMPARE(Point(2).GetDescription(), std::string());
    // Delete empties only the text cells; value 70 and access 2 stay.
    QCOMPARE(Point(2).GetValue(), 70.0);
    QCOMPARE(Point(2).GetAccess(), 2u);
    // Cut is disabled even with the edit right.
    QVERIFY(!view_->IsCommandEnabled(ID_EDIT_CUT));

    QCOMPARE(rig_->suite.app.GetStationUser()->GetLoginPort().Logout(), S_OK);
    // The edit right is recomputed after logout, and UpdateCommandUI refreshes the actions checked
    // below.
    rig_->suite.app.RecomputeMayEdit();
    view_->UpdateCommandUI();
    for (unsigned id : {ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_ACCESS_READ_WRITE})
      QVERIFY2(!view_->Action(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(!(view_->GridModel().flags(Cell(0, Grid::kName)) & Qt::ItemIsEditable));
    // With the edit right gone, setData is refused as well as the flag.
    QVERIFY(!view_->GridModel().setData(Cell(0, Grid::kName), "Nobody", Qt::EditRole));
    // Paste is refused, so row 1 keeps "Lamp".
    QVERIFY(!view_->OnCommand(ID_EDIT_PASTE));
    QCOMPARE(Point(1).GetName(), std::string("Lamp"));
    // Not even the table's own copy key gets past the rule.
    QApplication::clipboard()->setText("before");
    view_->setCurrentIndex(Cell(0, Grid::kName));
    // Ctrl+C goes to the view directly; the clipboard keeps "before".
    QTest::keyClick(view_.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    // Asking the view to edit opens no editor.
    view_->edit(Cell(0, Grid::kName));
    QVERIFY(!view_->GridDelegate().OpenEditor());
  }

  // PrintGrid is given a PDF printer; it returns 1 here. The check looks only for the PDF header
  // and a size above 1000 bytes.
  void theGridPrintsToPdfAndPreviews() {
    MakeView();
    TempDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((out.Path() / "grid.pdf").string()));
    QCOMPARE(view_->PrintGrid(printer), 1);
    const std::string pdf = ReadFile(out.Path() / "grid.pdf");
    QVERIFY(pdf.rfind("%PDF", 0) == 0);
    QVERIFY(pdf.size() > 1000);

    bool previewed = false;
    // The preview is a modal dialog: the watcher checks its class and rejects it, and OnCommand
    // returns once it has closed.
    editor_test::WhenModal([&](QWidget* w) {
      previewed = qobject_cast<QPrintPreviewDialog*>(w) != nullptr;
      static_cast<QDialog*>(w)->reject();
    });
    QVERIFY(view_->OnCommand(ID_FILE_PRINT_PREVIEW));
    QVERIFY(previewed);
  }
};

// QTEST_MAIN creates the application object that widgets need and runs the test object. The moc
// include supplies the Q_OBJECT code for a class defined in this .cpp file.
QTEST_MAIN(EditorViewTest)
#include "EditorViewTest.moc"
