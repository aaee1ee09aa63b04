// The host identity texts: the computer name and the version text of program files.
#include "app/window/CommonMethods.h"
#include "platform/HostIdentity.h"

#ifndef _WIN32
#include "platform/posix/ComputerName.h"

#include "../platform/ElfImageBuilder.h"
#endif

#include <QTemporaryDir>
#include <QtTest>

#ifndef _WIN32
#include <unistd.h>

#include <climits>
#endif
#include <fstream>

using namespace quillmark;

class CommonMethodsTest : public QObject {
  Q_OBJECT

private slots:
  void versionTextLeavesOutTheBuildNumber() {
#ifdef _WIN32
    QSKIP("the versions are written as ELF version notes; Windows reads version resources");
#else
    QTemporaryDir dir;
    const struct {
      std::uint16_t major, minor, release, build;
      const char16_t *text;
    } cases[] = {
        {1, 0, 0, 0, u"1.0.0"},
        {2, 10, 3, 7, u"2.10.3"},
        {65535, 0, 0, 1, u"65535.0.0"},
        {0, 0, 0, 9, u"0.0.0"},
        {7, 65535, 65535, 65535, u"7.65535.65535"},
    };
    int n = 0;
    for (const auto &c : cases) {
      // Each case gets its own file in the temporary folder, named by the running counter, so no
      // case reads the image an earlier case wrote.
      const std::string path = dir.filePath(QString::number(n++)).toStdString();
      const test::Bytes image = test::elfImageWithVersion(
          (std::uint32_t{c.major} << 16) | c.minor, (std::uint32_t{c.release} << 16) | c.build);
      // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
      // file before GetFileVersionText opens it.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char *>(image.data()),
                 static_cast<std::streamsize>(image.size()));
      // The path is widened one byte to one UTF-16 unit, and that is the form GetFileVersionText
      // takes.
      QCOMPARE(GetFileVersionText(std::u16string(path.begin(), path.end())),
               std::u16string(c.text));
    }
#endif
  }

  void filesWithoutAVersionGiveZeros() {
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain");
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();
    // A file that is no program image and a path where no file exists both come out as "0.0.0",
    // not as an error.
    for (const QString &path : {plain, dir.filePath("missing")})
      QCOMPARE(GetFileVersionText(path.toStdU16String()), std::u16string(u"0.0.0"));
  }

  void theProgramCarriesTheProjectVersion() {
    // QM_PROGRAM_FILE and QM_PROJECT_VERSION come from the build, so the built program's own
    // version note must match the project version text exactly.
    QCOMPARE(
        QString::fromStdU16String(GetFileVersionText(QString(QM_PROGRAM_FILE).toStdU16String())),
        QStringLiteral(QM_PROJECT_VERSION));
  }

  void computerNameIsTheShortenedHostName() {
#ifdef _WIN32
    // Windows gives every program its computer name in the environment, too.
    const QString expected = qEnvironmentVariable("COMPUTERNAME");
    QVERIFY(!expected.isEmpty());
    const std::u16string name = GetLocalComputerName();
    QCOMPARE(QString::fromStdU16String(name), expected);
    QVERIFY(name.size() <= 15);
#else
    // The buffer holds HOST_NAME_MAX plus one zeroed character. Passing one less than its size to
    // gethostname keeps the last zero untouched, so host stays terminated even if the name is cut.
    char host[HOST_NAME_MAX + 1] = {};
    QCOMPARE(gethostname(host, sizeof host - 1), 0);
    const std::u16string name = GetLocalComputerName();
    QCOMPARE(name, platform::computerNameFromHostName(host));
    // However long the host name is, the computer name derived from it is at most 15 units.
    QVERIFY(name.size() <= 15);
#endif
  }
};

QTEST_GUILESS_MAIN(CommonMethodsTest)
#include "CommonMethodsTest.moc"
