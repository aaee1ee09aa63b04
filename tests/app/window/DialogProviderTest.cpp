// The toolkit's dialogs as the window's file dialogs set them up, and the provider in use.
#include "app/window/DialogProvider.h"
#include "AppTestSupport.h"
#include "app/window/FileDialog.h"

#include <QFileDialog>
#include <QtTest>

using namespace quillmark;

class DialogProviderTest : public QObject {
  Q_OBJECT

private slots:
  // A filter is a run of description|pattern pairs split on '|', and its patterns are split on
  // ';'. A description that already shows its patterns stays as it is. Otherwise the patterns are
  // appended in parentheses, separated by blanks: "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
  // A description with no pattern after it gives no name filter.
  void filtersBecomeNameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    QTest::newRow("patterns shown")
        << "Quillmark File (*.qmk)|*.qmk" << QStringList{"Quillmark File (*.qmk)"};
    QTest::newRow("patterns added")
        << "Text|*.txt;*.log|All|*.*" << QStringList{"Text (*.txt *.log)", "All (*.*)"};
    QTest::newRow("description without pattern") << "Lonely" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
  }
  void filtersBecomeNameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(toolkitNameFilters(filter), nameFilters);
  }

  // Fills in every field a save dialog uses, then checks how configure maps each one onto the
  // QFileDialog.
  void saveDialogAsksBeforeReplacing() {
    QTemporaryDir dir;
    FileDialog save(FileDialog::Kind::Save);
    save.defaultExt = ".qmk";
    save.filter = "Quillmark File (*.qmk)|*.qmk";
    save.filterIndex = 0;
    save.overwritePrompt = true;
    save.InitialDir = dir.path();
    save.FileName = dir.filePath("HOST01.qmk");
    QFileDialog dialog;
    QtDialogProvider::configure(dialog, save);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
    // overwritePrompt set to true must leave DontConfirmOverwrite off, so the toolkit asks before
    // it replaces a file.
    QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
    // defaultExt ".qmk" becomes the suffix "qmk": the toolkit expects no leading dot.
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("qmk"));
    QCOMPARE(dialog.nameFilters(), QStringList{"Quillmark File (*.qmk)"});
    QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("Quillmark File (*.qmk)"));
    // Both sides are canonicalised, so that a temporary folder reached through a symbolic link
    // still compares equal to the dialog's directory.
    QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
  }

  // Choosing the CSV filter makes a typed name without extension a .csv file; the event list
  // file stays first and chosen.
  void chosenFilterGivesTheDefaultExtension() {
    FileDialog save(FileDialog::Kind::Save);
    save.defaultExt = ".qmk";
    save.filter = "Quillmark File (*.qmk)|*.qmk|CSV (*.csv)|*.csv";
    save.filterIndex = 0;
    QFileDialog dialog;
    QtDialogProvider::configure(dialog, save);
    QCOMPARE(dialog.nameFilters(), (QStringList{"Quillmark File (*.qmk)", "CSV (*.csv)"}));
    QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("Quillmark File (*.qmk)"));
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("qmk"));
    // Emitting filterSelected acts as the user picking a filter. The suffix follows the picked
    // filter's single extension.
    emit dialog.filterSelected(QStringLiteral("CSV (*.csv)"));
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("csv"));
    emit dialog.filterSelected(QStringLiteral("Quillmark File (*.qmk)"));
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("qmk"));
    emit dialog.filterSelected(QStringLiteral("All (*.*)"));
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("qmk")); // no one extension: unchanged
  }

  // An open dialog in AnyFile mode accepts a typed name even when no such file exists. A
  // defaultExt given without a dot gives the same suffix as one given with a dot.
  void openDialogTakesATypedName() {
    FileDialog open(FileDialog::Kind::Open);
    open.defaultExt = "qmk";
    open.filter = "Quillmark File (*.qmk)|*.qmk";
    QFileDialog dialog;
    QtDialogProvider::configure(dialog, open);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog.defaultSuffix(), QStringLiteral("qmk"));
  }

  void providerCanBeReplacedAndPutBack() {
    auto scripted = std::make_shared<test::ScriptedDialogs>();
    // setDialogProvider hands back the provider it replaced, and from then on dialogProvider()
    // returns the scripted one.
    const std::shared_ptr<DialogProvider> before = setDialogProvider(scripted);
    QCOMPARE(dialogProvider().get(), scripted.get());
    FileDialog open(FileDialog::Kind::Open);
    // One scripted answer is used up by one Execute, so the second Execute finds nothing and
    // reports a cancel.
    scripted->choose("/tmp/chosen.qmk");
    QVERIFY(open.Execute(nullptr));
    QCOMPARE(open.FileName, QStringLiteral("/tmp/chosen.qmk"));
    QVERIFY(!open.Execute(nullptr)); // nothing scripted: cancelled
    // A cancelled Execute leaves FileName as the last accepted choice set it.
    QCOMPARE(open.FileName, QStringLiteral("/tmp/chosen.qmk"));
    // Setting null puts a QtDialogProvider back in place, and the cast below checks for exactly
    // that kind.
    setDialogProvider(nullptr);
    QVERIFY(dynamic_cast<QtDialogProvider *>(dialogProvider().get()) != nullptr);
  }
};

QTEST_MAIN(DialogProviderTest)
#include "DialogProviderTest.moc"
