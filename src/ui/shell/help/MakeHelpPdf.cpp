// Builds the user manual "KelLuventoEditor.pdf" from its HTML text at build time.
//   luvento_make_help <manual.html> <picture.png> <out.pdf>
#include <QFile>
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
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s manual.html picture.png out.pdf\n", argv[0]);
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
  document.setHtml(QString::fromUtf8(html.readAll()));

  QPdfWriter writer(QString::fromLocal8Bit(argv[3]));
  writer.setTitle(QStringLiteral("Luvento editor: user manual"));
  writer.setCreator(QStringLiteral("Luvento editor"));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                   QPageLayout::Millimeter));
  document.print(&writer);
  return 0;
}
