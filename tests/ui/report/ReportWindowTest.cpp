// The report window on the offscreen platform: the report command's copy and navigation,
// the default report page over sample projects, printing and its preview, and the frame.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "DocRig.h"
#include "app/LuventoDocCommands.h"
#include "model/InstallationColour.h"
#include "model/LuventoInstallation.h"
#include "platform/PathJoin.h"
#include "platform/RegistryHive.h"
#include "support/RegistryAccess.h"
#include "ui/report/LuventoEditReportDoc.h"
#include "ui/report/LuventoEditReportFrame.h"
#include "ui/report/LuventoEditReportIE.h"
#include "ui/report/LuventoEditReportPrinter.h"
#include "ui/report/LuventoEditReportTemplate.h"
#include "ui/report/LuventoEditReportView.h"

namespace {

constexpr int kPageLimitMs = 20000;
const QString kPageDir = QStringLiteral(REPORT_PAGE_DIR);
const QString kProjectFiles = QStringLiteral(PROJECT_FILES_DIR);

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so a
// later prefix check such as the "%PDF" one fails instead of throwing.
std::string ReadAll(const QString& file) {
  std::ifstream in(file.toStdString(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Copies only the plain files of the default page folder, not its subfolders. QFile::copy never
// overwrites, so a file already in the target folder keeps its content.
void CopyDefaultPage(const QString& into) {
  for (const QString& name : QDir(kPageDir).entryList(QDir::Files))
    QFile::copy(kPageDir + "/" + name, into + "/" + name);
}

// The result of a script in the page; an invalid value when the page does not answer.
QVariant Evaluate(CLuventoEditReportIE& browser, const QString& script) {
  // Stays invalid unless the page's callback runs before the limit. Callers turn it into an empty
  // string.
  QVariant result;
  QEventLoop wait;
  // The timer quits the same local loop as the callback, so a page that never answers still
  // returns after kPageLimitMs, which is 20 s.
  QTimer::singleShot(kPageLimitMs, &wait, &QEventLoop::quit);
  browser.page()->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    wait.quit();
  });
  wait.exec();
  return result;
}

QString PageState(CLuventoEditReportIE& browser) {
  // Reads the body's data-state attribute, and an empty string when there is no body yet. The
  // tests poll it until the page reports "ready" or "error".
  return Evaluate(browser, QStringLiteral("document.body ? (document.body.dataset.state || '') : ''")).toString();
}

QString Texts(CLuventoEditReportIE& browser, const QString& selector) {
  // The selector is put inside single quotes in the script, so a selector must not contain one.
  // Matched elements' texts are joined with "|", and no match gives an empty string.
  return Evaluate(browser, QStringLiteral("Array.from(document.querySelectorAll('%1')).map(e => e.textContent).join('|')")
                               .arg(selector))
      .toString();
}

// A user store on a private hive, rooted where the editor keeps its settings.
class UserStore {
 public:
  // The hive is declared before the store, so it is built first and exists when the body hands it
  // to the store as root.
  explicit UserStore(const QString& folder) : hive((folder + "/user.reg").toStdString(), false), store(false) {
    store.SetRoot(hive);
    store.SetPath("Morvanti", "KelC", std::string("KelLuventoEditor"));
  }
  RegistryHive hive;
  CRegistryAccess store;
};

// The windows' side of the main document: the report goes to the report template.
class ReportUi : public testing_support::RecordingUi {
 public:
  explicit ReportUi(CLuventoEditReportTemplate& report) : report_(report) {}
  // Records the file first, as the base class does, and then opens the report window on it, so the
  // test can check both the name passed and the window.
  void OpenReport(const std::string& file) override {
    RecordingUi::OpenReport(file);
    report_.OpenReport(file);
  }

 private:
  CLuventoEditReportTemplate& report_;
};

}  // namespace

// Each slot builds its own report template and folders, so no state carries over from one test to
// the next. Slots with a matching _data function run once per data row.
class ReportWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void addresses_data();
  void addresses();
  void reportCommandCopiesIntoWorkingFolderAndReloads();
  void defaultPageShowsTheProject_data();
  void defaultPageShowsTheProject();
  void previewAsksNothingAndPrintAsksFirst();
  void frameMenuTitlePlacementAndHistory();

 private:
  // Opens the default page over a copy of the sample project in a fresh folder.
  std::unique_ptr<CLuventoEditReportTemplate> OpenDefaultPage(const QTemporaryDir& folder, const QString& sample,
                                                               CRegistryAccess* userStore = nullptr);
};

void ReportWindowTest::addresses_data() {
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("address");
  // A trailing "\" is treated like "/": the folder gives "/srv/report/", and the name is appended
  // after exactly one separator.
  QTest::newRow("folder with separator") << "/srv/report/" << "Report.html" << "/srv/report/Report.html";
  QTest::newRow("folder without separator") << "/srv/report" << "Report.html" << "/srv/report/Report.html";
  QTest::newRow("windows separator") << "/srv/report\\" << "Report.html" << "/srv/report/Report.html";
  // With no folder the address is the bare name, with no leading separator added.
  QTest::newRow("empty folder: the name alone") << "" << "Report.html" << "Report.html";
  QTest::newRow("no name") << "/srv/report/" << "" << "/srv/report/";
  QTest::newRow("nothing") << "" << "" << "";
}

void ReportWindowTest::addresses() {
  QFETCH(QString, folder);
  QFETCH(QString, name);
  QFETCH(QString, address);
  // The same folder and name fill both the page pair and the print template pair, so one expected
  // address checks both joins.
  CLuventoEditReportSettings settings{folder.toStdString(), name.toStdString(), folder.toStdString(),
                                      name.toStdString()};
  QCOMPARE(QString::fromStdString(settings.PageAddress()), address);
  QCOMPARE(QString::fromStdString(settings.PrintTemplateAddress()), address);
}

// An empty "ReportHTMLPath": the data file goes to the working folder and the browser is
// sent to "ReportHTML" alone. A second command overwrites the copy and reloads the page.
void ReportWindowTest::reportCommandCopiesIntoWorkingFolderAndReloads() {
  QTemporaryDir work;
  QVERIFY(work.isValid());
  const QString before = QDir::currentPath();
  // The working folder becomes the current directory, because the report command with an empty
  // folder writes the data file there.
  QVERIFY(QDir::setCurrent(work.path()));
  // The guard restores the previous directory even when a QVERIFY returns early from this slot.
  auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
  CopyDefaultPage(work.path());
  // A stale data file is written beforehand, so the check on "Foyer" below proves the command
  // replaced it.
  QFile stale(work.filePath("LuventoReport.xml"));
  QVERIFY(stale.open(QIODevice::WriteOnly));
  stale.write("stale");
  stale.close();

  // The empty folders make the command use relative names. The null user store means no placement
  // is read or written for this window.
  CLuventoEditReportTemplate report(CLuventoEditReportSettings{"", "LuventoReport.html", "", ""}, nullptr);
  testing_support::DocRig rig;
  ReportUi ui(report);
  rig.doc.SetUserInterface(&ui);
  QCOMPARE(rig.Open(), S_OK);
  report.SetTitleSource([&] { return rig.doc.GetTitle(); });
  rig.suite.app.RecomputeMayEdit();
  CLuventoInstallation& installation = *rig.doc.GetInstallations().AddNew();
  installation.SetName("Foyer");
  rig.doc.Save();

  QCOMPARE(rig.doc.OnCommand(ID_LUVENTO_REPORT), S_OK);
  QCOMPARE(ui.reports, std::vector<std::string>{"LuventoReport.xml"});
  const std::string copy = ReadAll(work.filePath("LuventoReport.xml"));
  QVERIFY(copy.find("NAME=\"Foyer\"") != std::string::npos);
  // A QPointer becomes null if the frame is destroyed, so the later comparison also proves the
  // same window was reused.
  QPointer<CLuventoEditReportFrame> frame = report.GetFrame();
  QVERIFY(frame && frame->isVisible());
  CLuventoEditReportIE& browser = frame->GetView().GetBrowser();
  // The page fills itself after loading, so the test waits for its "ready" state before reading
  // any text.
  QTRY_COMPARE_WITH_TIMEOUT(PageState(browser), QStringLiteral("ready"), kPageLimitMs);
  // With the current directory set to the working folder, the relative page name resolves to the
  // working folder's LuventoReport.html.
  QCOMPARE(browser.url(), QUrl::fromLocalFile(work.filePath("LuventoReport.html")));
  QCOMPARE(Texts(browser, ".installation-name"), QStringLiteral("Foyer"));

  // The heading's swatch mixes the channels as the editor's tree does; with all four at 0
  // the colour temperature stands in.
  installation.SetName("Stage");
  // The comma operators below only chain calls to this setter. GetDataPointByType is assumed to
  // find each type on a fresh installation.
  auto set = [](CLuventoInstallation& i, int type, double value) { i.GetDataPointByType(type)->SetValue(value); };
  set(installation, LuventoTypeRed, 100), set(installation, LuventoTypeGreen, 40), set(installation, LuventoTypeWhite, 10);
  set(installation, LuventoTypeLightness, 80);
  CLuventoInstallation& warm = *rig.doc.GetInstallations().AddNew();
  warm.SetName("Warm");
  set(warm, LuventoTypeColorTemperature, 2700), set(warm, LuventoTypeLightness, 100);
  auto rgb = [](InstallationColour c) { return QStringLiteral("rgb(%1, %2, %3)").arg(c.red).arg(c.green).arg(c.blue); };
  // The expected colours come from the same colour functions, in the order the installations
  // appear: Stage first, then Warm.
  const QString swatches = rgb(ColourOfChannels(100, 40, 0, 10, 80)) + "|" + rgb(ColourOfTemperature(2700, 100));
  rig.doc.Save();
  // The spy is created before the command, so the reload's loadFinished cannot be missed.
  QSignalSpy reloaded(&browser, &QWebEngineView::loadFinished);
  QCOMPARE(rig.doc.OnCommand(ID_LUVENTO_REPORT), S_OK);
  QCOMPARE(report.GetFrame(), frame.data());  // one report at a time
  QVERIFY(ReadAll(work.filePath("LuventoReport.xml")).find("NAME=\"Stage\"") != std::string::npos);
  QVERIFY(reloaded.wait(kPageLimitMs));
  // Names are joined in installation order, and the page may fill them after loadFinished, hence
  // the retrying comparison.
  QTRY_COMPARE_WITH_TIMEOUT(Texts(browser, ".installation-name"), QStringLiteral("Stage|Warm"), kPageLimitMs);
  QCOMPARE(Evaluate(browser, QStringLiteral("Array.from(document.querySelectorAll('.installation-name > .swatch'))"
                                            ".map(e => getComputedStyle(e).backgroundColor).join('|')"))
               .toString(),
           swatches);

  // A folder written with a trailing "\" receives the copy itself, where the page's
  // address looks for it.
  rig.settings.reportHtmlPath = (work.path() + "\\").toStdString();
  // JoinPath must not double the separator after a trailing "\". The joined path has to equal the
  // working folder's own file path.
  QCOMPARE(JoinPath(rig.settings.reportHtmlPath, "LuventoReport.xml"),
           work.filePath("LuventoReport.xml").toStdString());
  QCOMPARE(rig.doc.OnCommand(ID_LUVENTO_REPORT), S_OK);
  // Now that a folder is set, the data file is passed to the interface as a full path rather than
  // the bare name.
  QCOMPARE(QString::fromStdString(ui.reports.back()), work.filePath("LuventoReport.xml"));
}

std::unique_ptr<CLuventoEditReportTemplate> ReportWindowTest::OpenDefaultPage(const QTemporaryDir& folder,
                                                                             const QString& sample,
                                                                             CRegistryAccess* userStore) {
  CopyDefaultPage(folder.path());
  // With an empty sample no data file is copied, which is how the "no data file" row reaches the
  // page's error state.
  if (!sample.isEmpty()) QFile::copy(kProjectFiles + "/" + sample, folder.filePath("LuventoReport.xml"));
  // The page is read from the fresh folder, written with a trailing "/". The print style is read
  // from the shared page folder.
  CLuventoEditReportSettings settings{(folder.path() + "/").toStdString(), "LuventoReport.html",
                                      kPageDir.toStdString(), "LuventoReportPrint.css"};
  auto report = std::make_unique<CLuventoEditReportTemplate>(settings, userStore);
  // The fixed title "Office" is why the frame's title reads "Office - Report" later on.
  report->SetTitleSource([] { return std::string("Office"); });
  report->OpenReport(folder.filePath("LuventoReport.xml").toStdString());
  // The page files live in the caller's QTemporaryDir, so that folder has to outlive the returned
  // template.
  return report;
}

void ReportWindowTest::defaultPageShowsTheProject_data() {
  QTest::addColumn<QString>("sample");
  QTest::addColumn<QString>("state");
  QTest::addColumn<QString>("project");
  QTest::addColumn<QString>("installations");
  QTest::addColumn<QString>("firstRow");  // the first installation's second data point
  // The project strings contain "&", "<stage>" and quotes, so the page must show them as text and
  // not treat them as markup.
  QTest::newRow("sample project") << "golden_two_installations.xml" << "ready"
                                  << "Hall 3|M. Keller|Ground floor & <stage> \"east\"" << "Foyer|Stage"
                                  << "Green|12.346|%|Read/Write|Green as %";
  // An empty author and an empty description still count as matched elements, which gives
  // "Hall||".
  QTest::newRow("names in lower case") << "lower_case.xml" << "ready" << "Hall||" << "Foyer"
                                       << "Seq|evening.seq||Write|";
  QTest::newRow("no data file") << "" << "error" << "" << "" << "";
}

void ReportWindowTest::defaultPageShowsTheProject() {
  QFETCH(QString, sample);
  QFETCH(QString, state);
  QFETCH(QString, project);
  QFETCH(QString, installations);
  QFETCH(QString, firstRow);
  QTemporaryDir folder;
  auto report = OpenDefaultPage(folder, sample);
  CLuventoEditReportIE& browser = report->GetFrame()->GetView().GetBrowser();
  QTRY_COMPARE_WITH_TIMEOUT(PageState(browser), state, kPageLimitMs);
  QCOMPARE(Texts(browser, ".project-name, .project-author, .project-description"), project);
  QCOMPARE(Texts(browser, ".installation-name"), installations);
  QCOMPARE(Texts(browser, "main > .installation:nth-child(2) .datapoints tbody tr:nth-child(2) td"), firstRow);
  // On error, the status text must name the missing data file.
  if (state == "error") QVERIFY(Texts(browser, "#status").contains("LuventoReport.xml"));
}

void ReportWindowTest::previewAsksNothingAndPrintAsksFirst() {
  QTemporaryDir folder;
  auto report = OpenDefaultPage(folder, "golden_two_installations.xml");
  CLuventoEditReportFrame& frame = *report->GetFrame();
  CLuventoEditReportIE& browser = frame.GetView().GetBrowser();
  QTRY_COMPARE_WITH_TIMEOUT(PageState(browser), QStringLiteral("ready"), kPageLimitMs);

  int asked = 0;
  bool answer = false;
  const QString pdf = folder.filePath("printed.pdf");
  // The asker stands in for the print dialog. It counts each call, sends output to a PDF file, and
  // returns `answer`; false acts as the user cancelling.
  report->GetPrinter().SetAsker([&](QPrinter& printer, QWidget*) {
    ++asked;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return answer;
  });

  // The preview shows its pages without asking; the test closes it once they are there.
  int previewPages = 0;
  connect(&report->GetPrinter(), &CLuventoEditReportPrinter::PreviewOpened, this, [&](QPrintPreviewDialog* dialog) {
    // The timer is a child of the dialog, so it is deleted with it. The counter lives in a
    // shared_ptr because the connected lambda is copied.
    auto* poll = new QTimer(dialog);
    auto polls = std::make_shared<int>(0);
    connect(poll, &QTimer::timeout, dialog, [dialog, polls, &previewPages] {
      auto* pages = dialog->findChild<QPrintPreviewWidget*>();
      if (pages && pages->pageCount() > 0) previewPages = pages->pageCount();
      // The dialog closes as soon as pages appear, or after kPageLimitMs / 50 = 400 polls of 50
      // ms, which is about 20 s. A preview that never renders therefore cannot hang the test.
      if (previewPages > 0 || ++*polls > kPageLimitMs / 50) dialog->reject();
    });
    poll->start(50);
  });
  frame.Action(ID_REPORT_PRINT_PREVIEW)->trigger();
  // The checks right after the trigger rely on it returning only once the preview dialog has been
  // rejected.
  QCOMPARE(asked, 0);
  QVERIFY(previewPages >= 1);

  frame.Action(ID_REPORT_PRINT)->trigger();  // the user cancels the dialog
  QCOMPARE(asked, 1);
  QVERIFY(!report->GetPrinter().IsPrinting());
  QVERIFY(!QFile::exists(pdf));

  answer = true;
  // The spy is attached before the trigger, so a print that finishes quickly is still seen.
  QSignalSpy finished(&report->GetPrinter(), &CLuventoEditReportPrinter::PrintFinished);
  frame.Action(ID_REPORT_PRINT)->trigger();
  QCOMPARE(asked, 2);
  QVERIFY(finished.wait(kPageLimitMs));
  QCOMPARE(finished.at(0).at(0).toBool(), true);
  // The file must start with the PDF signature, not merely exist.
  QVERIFY(ReadAll(pdf).rfind("%PDF", 0) == 0);
  // The print template went into the page as a print-only style.
  QString style = Evaluate(browser, QStringLiteral("(function(){var s=document.getElementById('%1');"
                                                   "return s ? s.media + '|' + s.textContent : '';})()")
                                        .arg(CLuventoEditReportPrinter::TemplateElementId()))
                      .toString();
  // The style element must carry media "print" and contain an @page rule. On failure the message
  // shows what was found.
  QVERIFY2(style.startsWith("print|") && style.contains("@page"), qPrintable(style));
}

void ReportWindowTest::frameMenuTitlePlacementAndHistory() {
  QTemporaryDir folder;
  UserStore user(folder.path());
  // The last four numbers are read as left, top, right and bottom. A trailing ";" is accepted, so
  // 100;120;740;600 gives a 640×480 window at (100, 120).
  user.store.WriteText("ReportWindowPlacement", std::string_view("Position"),
                       std::string_view("0;1;-1;-1;-1;-1;100;120;740;600;"));
  auto report = OpenDefaultPage(folder, "golden_two_installations.xml", &user.store);
  int versions = 0;
  // The handler is set after OpenReport has already made the frame, which the checks below depend
  // on.
  report->SetCommandHandler(ID_APP_ABOUT, [&] { ++versions; });
  QPointer<CLuventoEditReportFrame> frame = report->GetFrame();
  QCOMPARE(frame->windowTitle(), QStringLiteral("Office - Report"));
  QCOMPARE(frame->geometry(), QRect(100, 120, 640, 480));

  QStringList menu;
  // Each top-level menu is listed by its text, followed by its items as "text=id" with separators
  // skipped.
  for (QAction* top : frame->menuBar()->actions()) {
    menu << top->text();
    for (QAction* item : top->menu()->actions())
      if (!item->isSeparator()) menu << QStringLiteral("%1=%2").arg(item->text()).arg(item->data().toInt());
  }
  QCOMPARE(menu, QStringList({"&File", "&Print=32851", "Print pre&view=32852", "Print &setup...=57606", "&Exit=32850",
                              "&Help", "Help...\tF1=57670", "&Version...=57664"}));
  // Help and Version are the application's; this frame was made before any was given.
  QVERIFY(!frame->Action(ID_APP_ABOUT)->isEnabled());
  QVERIFY(frame->Action(ID_REPORT_PRINT)->isEnabled());
  // Even a direct command does not reach a handler the frame did not have when it was made.
  frame->OnCommand(ID_APP_ABOUT);
  QCOMPARE(versions, 0);

  // Back and forward follow the history.
  CLuventoEditReportIE& browser = frame->GetView().GetBrowser();
  QTRY_COMPARE_WITH_TIMEOUT(PageState(browser), QStringLiteral("ready"), kPageLimitMs);
  // A freshly opened page has no history in either direction.
  QVERIFY(!browser.CanGoBack() && !browser.CanGoForward());
  QFile other(folder.filePath("other.html"));
  QVERIFY(other.open(QIODevice::WriteOnly));
  other.write("<html><body>other</body></html>");
  other.close();
  QSignalSpy loaded(&browser, &QWebEngineView::loadFinished);
  browser.Navigate(other.fileName().toStdString());
  QVERIFY(loaded.wait(kPageLimitMs));
  // The history flags may change after loadFinished, so the check retries.
  QTRY_VERIFY_WITH_TIMEOUT(browser.CanGoBack() && !browser.CanGoForward(), kPageLimitMs);
  browser.back();
  QTRY_VERIFY_WITH_TIMEOUT(!browser.CanGoBack() && browser.CanGoForward(), kPageLimitMs);

  // Exit closes the frame (posted) and the placement is written without a trailing ";".
  frame->setGeometry(50, 60, 500, 400);
  frame->Action(ID_REPORT_EXIT)->trigger();
  QVERIFY(frame);  // not yet: the close request was posted
  // The posted close runs on a later event loop turn, which the retrying check gives it.
  QTRY_VERIFY_WITH_TIMEOUT(!frame, kPageLimitMs);
  QCOMPARE(QString::fromStdString(user.store.ReadText("ReportWindowPlacement", "Position", "")),
           QStringLiteral("0;1;-1;-1;-1;-1;50;60;550;460"));

  // The next report opens a new frame, now with the application's Version; a placement
  // with nine numbers is ignored as a whole.
  user.store.WriteText("ReportWindowPlacement", std::string_view("Position"),
                       std::string_view("0;1;-1;-1;-1;-1;100;120;740"));
  report->OpenReport(folder.filePath("LuventoReport.xml").toStdString());
  QVERIFY(report->GetFrame());
  QCOMPARE(report->GetFrame()->size(), QSize(900, 700));
  // This frame was made after the handler was set, so its Version action is enabled and reaches
  // the handler.
  report->GetFrame()->Action(ID_APP_ABOUT)->trigger();
  QCOMPARE(versions, 1);
}

int main(int argc, char** argv) {
  // Called before QApplication is constructed, so any process-wide setup it makes is in place
  // before Qt starts.
  CLuventoEditReportTemplate::PrepareProcess();
  QApplication app(argc, argv);
  ReportWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ReportWindowTest.moc"
