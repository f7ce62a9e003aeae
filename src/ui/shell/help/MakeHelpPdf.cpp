// Builds the user manual "KelLuventoEditor.pdf" from its HTML text at build time.
//   luvento_make_help <manual.html> <picture.png> <out.pdf> [more pictures...]
// The first picture is "product.png" in the text, the others go by their file names.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s manual.html picture.png out.pdf [picture.png...]\n", argv[0]);
    return 2;
  }
  QFile html(QString::fromLocal8Bit(argv[1]));
  if (!html.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument document;
  document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("product.png")),
                       QImage(QString::fromLocal8Bit(argv[2])));
  for (int i = 4; i < argc; ++i) {
    const QString path = QString::fromLocal8Bit(argv[i]);
    const QImage picture(path);
    if (picture.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    document.addResource(QTextDocument::ImageResource, QUrl(QFileInfo(path).fileName()), picture);
  }
  document.setHtml(QString::fromUtf8(html.readAll()));

  QPdfWriter writer(QString::fromLocal8Bit(argv[3]));
  writer.setTitle(QStringLiteral("Luvento editor: user manual"));
  writer.setCreator(QStringLiteral("Luvento editor"));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                   QPageLayout::Millimeter));
  document.print(&writer);
  return 0;
}
