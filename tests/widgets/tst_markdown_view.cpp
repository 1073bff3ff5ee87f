/*
 * Checks how MarkdownView turns an answer into a list of MarkdownPart widgets, each holding a
 * QTextDocument: which images and links it lets through, how it handles stray HTML, how markdown
 * is split into bounded pieces, and how long answers are laid out over time and only where
 * scrolled to. initTestCase runs before every data function and test, and fills the shared state
 * they read: a temporary folder holding a red PNG and a FIFO, the working folder moved there, and
 * a local HTTP server with a small, an oversized and a missing image. The helpers in the anonymous
 * namespace inspect the parts' documents and wait for their image loads to settle.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>
#include <cerrno>
#include <cmath>

#include "app/config/zoda_theme.h"
#include "app/widgets/markdown_view.h"
#include "tests/support/local_http_server.h"
#include "tests/support/png_bytes.h"
#include "tests/support/test_environment.h"

using namespace zoda;
using test::HttpResponse;
using test::pngBytes;

namespace {

// The names of the images still in the view's documents.
QStringList imageNames(const MarkdownView& view) {
    QStringList names;
    // Walks every part, every block of its document and every fragment of each block; a list left
    // empty means no image survived anywhere in the answer.
    for (const MarkdownPart* part : view.parts()) {
        for (QTextBlock block = part->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                // In a QTextDocument an inline image is a fragment whose char format is an image
                // format, and its name is the resource URL the document asks for when drawing.
                if (it.fragment().charFormat().isImageFormat())
                    names << it.fragment().charFormat().toImageFormat().name();
            }
        }
    }
    return names;
}

// About size characters of headed paragraphs; count: how many.
QString headedParagraphs(qsizetype size, int* count) {
    // Appends whole paragraphs until the length reaches size, so the result may pass size by up to
    // one paragraph.
    QString markdown;
    int i = 0;
    while (markdown.size() < size)
        markdown +=
            u"## Part %1\n\nSome **bold** words and `code` in paragraph %1.\n\n"_qs.arg(i++);
    *count = i;
    return markdown;
}

bool waitImages(const MarkdownView& view) {
    // Parts are waited on one after another, each for up to 20 seconds, so the total wait grows
    // with the number of parts that still have images.
    for (MarkdownPart* part : view.parts()) {
        // A part with nothing pending is not waited on, since it may never emit imagesSettled
        // again.
        if (part->pendingImages() == 0) continue;
        QSignalSpy settled(part, &MarkdownPart::imagesSettled);
        // A timeout on any part fails the whole wait at once; the remaining parts are not checked.
        if (!settled.wait(20000)) return false;
    }
    return true;
}

// Whether some process holds the FIFO open for reading: a writer that does not wait then
// gets in.
bool fifoHasReader(const QString& path) {
    // Under POSIX, a non-blocking write-only open of a FIFO fails when nobody has it open for
    // reading, and succeeds when some reader does.
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    // Any failed open, including one on a path that does not exist, counts as no reader.
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

class MarkdownViewTest : public QObject {
    Q_OBJECT

private:
    // Owns the PNG and the FIFO; the folder and its contents are removed when the test object
    // goes.
    QTemporaryDir dir_;
    QString secret_;
    QString fifo_;
    // Serves the routes set in initTestCase; the data functions build their URLs from it, so it
    // must already be listening when they run.
    test::LocalHttpServer server_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        secret_ = dir_.filePath(u"secret.png"_qs);
        QFile file(secret_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A real 40 by 40 PNG, so any read of this file would turn up as a decodable image.
        file.write(pngBytes(Qt::red, QSize(40, 40)));
        file.close();
        fifo_ = dir_.filePath(u"pipe.png"_qs);
        // mkfifo returns 0 on success; the 0600 mode leaves the pipe to this user only. Anything
        // opening it to read would block until a writer appears, which is the hang the FIFO rows
        // test for.
        QCOMPARE(::mkfifo(fifo_.toLocal8Bit().constData(), 0600), 0);
        // A relative name would be looked up beside the program's working folder.
        QVERIFY(QDir::setCurrent(dir_.path()));
        QVERIFY(server_.listen());
        // The same 64 by 32 blue PNG is checked in webImageIsDrawn and manyImagesAtOnce.
        server_.route("/small.png",
                      HttpResponse::text(pngBytes(Qt::blue, QSize(64, 32)), "image/png"));
        // It says it has 50 MB; the client must stop at that.
        HttpResponse huge = HttpResponse::text(QByteArray(64 * 1024, 'x'), "image/png");
        // The body is only 64 KiB while the header claims 50 MiB, so the client has to act on the
        // declared length.
        huge.headers << qMakePair(QByteArray("Content-Length"),
                                  QByteArray::number(50 * 1024 * 1024));
        server_.route("/huge.png", huge);
        // A failed fetch must fall back to the alt text just as a refused one does.
        server_.route("/missing.png", HttpResponse::withStatus(404));
    }

    // Whatever an answer names, nothing local is read, drawn or waited for; the alt text shows.
    void hostileImages_data() {
        // Each row pairs an answer with words that must still show once its image is dropped.
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("alt");  // a text that must show in the image's place
        // The first three rows name the same PNG as a file URL, as an absolute path and as a name
        // relative to the working folder set in initTestCase.
        QTest::newRow("file URL") << u"![leak](file://%1)"_qs.arg(secret_) << u"leak"_qs;
        QTest::newRow("bare absolute path") << u"![leak](%1)"_qs.arg(secret_) << u"leak"_qs;
        QTest::newRow("relative path") << u"![leak](secret.png)"_qs << u"leak"_qs;
        QTest::newRow("FIFO path") << u"![pipe](%1)"_qs.arg(fifo_) << u"pipe"_qs;
        QTest::newRow("FIFO file URL") << u"![pipe](file://%1)"_qs.arg(fifo_) << u"pipe"_qs;
        QTest::newRow("/dev/zero") << u"![zero](/dev/zero)"_qs << u"zero"_qs;
        QTest::newRow("qrc")
            << u"![res](qrc:/qt-project.org/styles/commonstyle/images/file-16.png)"_qs << u"res"_qs;
        QTest::newRow("Qt resource path")
            << u"![res](:/qt-project.org/styles/commonstyle/images/file-16.png)"_qs << u"res"_qs;
        // Even an image carried inline in the answer is expected to leave no image fragment.
        QTest::newRow("data URL") << u"![inline](data:image/png;base64,%1)"_qs.arg(
                                         QString::fromLatin1(
                                             pngBytes(Qt::green, QSize(8, 8)).toBase64()))
                                  << u"inline"_qs;
        // Qt's HTML reader keeps no alt text: the words around the image show.
        QTest::newRow("HTML image")
            << u"before <img src=\"file://%1\" alt=\"tag\"/> after"_qs.arg(secret_) << u"after"_qs;
        // With no alt text kept, the word after the tag is the only sign that the text around it
        // survived.
        QTest::newRow("HTML on /dev/zero") << u"<img src=\"/dev/zero\"/> zero"_qs << u"zero"_qs;
        // The expected alt text shows that an answer declaring too many bytes is dropped rather
        // than drawn.
        QTest::newRow("http 50 MB")
            << u"![big](%1)"_qs.arg(server_.url(u"/huge.png"_qs).toString()) << u"big"_qs;
        QTest::newRow("http 404") << u"![gone](%1)"_qs.arg(
                                         server_.url(u"/missing.png"_qs).toString())
                                  << u"gone"_qs;
    }
    void hostileImages() {
        QFETCH(QString, markdown);
        QFETCH(QString, alt);
        MarkdownView view(u"# Answer\n\n"_qs + markdown + u"\n\nThe end."_qs);
        view.resize(600, 400);
        view.show();
        // A short answer is fully rendered as soon as the view is built and shown, unlike the long
        // ones below.
        QVERIFY(view.isRendered());
        QVERIFY(waitImages(view));
        // The failure message lists every image name that was left behind.
        QVERIFY2(imageNames(view).isEmpty(), qPrintable(imageNames(view).join(u' ')));
        QVERIFY2(view.renderedText().contains(alt), qPrintable(view.renderedText()));
        // The closing words show that nothing after the image was lost.
        QVERIFY(view.renderedText().contains(u"The end."_qs));
        // Painting asks for every resource again.
        QVERIFY(!view.grab().isNull());
        // Checked after the grab too, so a loader opened by painting would also be caught.
        QVERIFY(!fifoHasReader(fifo_));
    }

    // A web image comes, bounded in size, and is drawn in the text.
    void webImageIsDrawn() {
        const QUrl url = server_.url(u"/small.png"_qs);
        MarkdownView view(u"![blue](%1) and text"_qs.arg(url.toString()));
        view.resize(600, 300);
        view.show();
        QVERIFY(waitImages(view));
        // The image name is the exact URL string from the markdown.
        QCOMPARE(imageNames(view), QStringList{url.toString()});
        // The document serves the decoded image under that URL, and it keeps the server's 64 by 32
        // size.
        const QImage drawn = view.parts()
                                 .first()
                                 ->document()
                                 ->resource(QTextDocument::ImageResource, url)
                                 .value<QImage>();
        QCOMPARE(drawn.size(), QSize(64, 32));
    }

    // Many pictures of one answer are decoded at once, away from the UI thread, each drawn.
    void manyImagesAtOnce() {
        QString markdown;
        QStringList urls;
        for (int i = 0; i < MarkdownPart::kMaxImages; ++i) {
            // The query number makes each URL a separate resource, so no two images share one
            // load.
            urls << server_.url(u"/small.png?n=%1"_qs.arg(i)).toString();
            markdown += u"![p%1](%2) "_qs.arg(i).arg(urls.last());
        }
        // Three fresh views in a row repeat the whole batch of loads, each time from a new view.
        for (int round = 0; round < 3; ++round) {
            MarkdownView view(markdown);
            view.resize(600, 400);
            view.show();
            QVERIFY(waitImages(view));
            // Exactly kMaxImages names must survive, one per URL.
            QCOMPARE(imageNames(view).size(), urls.size());
            QTextDocument* doc = view.parts().first()->document();
            for (const QString& url : std::as_const(urls))
                QCOMPARE(
                    doc->resource(QTextDocument::ImageResource, QUrl(url)).value<QImage>().size(),
                    QSize(64, 32));
        }
    }

    // Only web links are handed on.
    void links() {
        MarkdownView view(u"[site](https://example.test/) [local](file:///etc/passwd)"_qs);
        QStringList opened;
        // The handler records every URL the view passes on.
        view.setOnLink([&opened](const QUrl& url) { opened << url.toString(); });
        QVERIFY(view.parts().first()->textInteractionFlags() & Qt::TextSelectableByMouse);
        // Signals are emitted directly, so the view's filter is tested without a mouse click.
        emit view.parts().first()->anchorClicked(QUrl(u"file:///etc/passwd"_qs));
        emit view.parts().first()->anchorClicked(QUrl(u"javascript:alert(1)"_qs));
        emit view.parts().first()->anchorClicked(QUrl(u"https://example.test/"_qs));
        // Only the https link arrives; the file and javascript URLs are dropped silently.
        QCOMPARE(opened, QStringList{u"https://example.test/"_qs});
    }

    // A long code line wraps inside the view instead of running past its edge, on its own band.
    void codeBlockWrapsAndStandsApart() {
        const QString line = u"let value = "_qs + QString(400, u'x') + u";"_qs;
        MarkdownView view(u"Some prose.\n\n```\n"_qs + line + u"\n```\n"_qs);
        // Sized to its own heightForWidth at 300, so the wrapped code block fits without
        // scrolling.
        view.resize(300, view.heightForWidth(300));
        view.show();
        QTextDocument* doc = view.parts().first()->document();
        bool sawCode = false;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            // Blocks carrying a code language property count as code; every other block must have
            // no background.
            if (!block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage)) {
                QVERIFY(block.blockFormat().background().style() == Qt::NoBrush);
                continue;
            }
            sawCode = true;
            // Code blocks allow line breaks and get a band behind them; more than one layout line
            // shows the 400-character line really wrapped.
            QVERIFY(!block.blockFormat().nonBreakableLines());
            QVERIFY(block.blockFormat().background().style() != Qt::NoBrush);
            QVERIFY(block.layout()->lineCount() > 1);
        }
        QVERIFY(sawCode);
        // One pixel is allowed for rounding between the document's fractional width and the part's
        // integer width.
        QVERIFY(doc->idealWidth() <= view.parts().first()->width() + 1);
    }

    // A tag without a closing pair, or one closing nothing, hides nothing after it: wherever it
    // stands, the answer's last word is shown; in code, the tag stays as written.
    void everyWordOfAnAnswer_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("br in a paragraph")
            << u"First line<br>second line\n\nparagraph\n\nEND"_qs
            << QStringList{u"First line\nsecond line"_qs, u"paragraph"_qs, u"END"_qs};
        QTest::newRow("br in a table cell")
            << u"| a | b |\n|---|---|\n| x<br>y | z |\n| last | row |\n\nEND"_qs
            << QStringList{u"y"_qs, u"z"_qs, u"row"_qs, u"END"_qs};
        QTest::newRow("self-closed br")
            << u"one<br/>two<br />three END"_qs << QStringList{u"one\ntwo\nthree END"_qs};
        QTest::newRow("img in a list") << u"- one <img src=\"x.png\"> two\n- three\n\nEND"_qs
                                       << QStringList{u"two"_qs, u"three"_qs, u"END"_qs};
        QTest::newRow("wbr in a heading")
            << u"# Long<wbr>word\n\nEND"_qs << QStringList{u"Longword"_qs, u"END"_qs};
        QTest::newRow("hr inline")
            << u"above<hr>below\n\nEND"_qs << QStringList{u"above\nbelow"_qs, u"END"_qs};
        QTest::newRow("unclosed b") << u"<b>never closed\n\nmore\n\nEND"_qs
                                    << QStringList{u"never closed"_qs, u"more"_qs, u"END"_qs};
        QTest::newRow("closing without opening")
            << u"text</b> more\n\nEND"_qs << QStringList{u"text more"_qs, u"END"_qs};
        QTest::newRow("unclosed div block")
            << u"<div>\n\ninside\n\nEND"_qs << QStringList{u"inside"_qs, u"END"_qs};
        // The comment and the tag it holds vanish, leaving the two spaces that stood around it.
        QTest::newRow("comment holding a tag")
            << u"a <!-- <b> --> b\n\nEND"_qs << QStringList{u"a  b"_qs, u"END"_qs};
        QTest::newRow("crossed pairs")
            << u"<b><i>x</b></i> y\n\nEND"_qs << QStringList{u"x y"_qs, u"END"_qs};
        QTest::newRow("script") << u"<script>alert(1)</script> after\n\nEND"_qs
                                << QStringList{u"after"_qs, u"END"_qs};
        QTest::newRow("code span keeps the tag")
            << u"Use `<br>` here\n\nEND"_qs << QStringList{u"<br>"_qs, u"END"_qs};
        // Inside a fence, tags stay as literal text.
        QTest::newRow("code block keeps the tag") << u"```html\n<br><img src=x>\n```\n\nEND"_qs
                                                  << QStringList{u"<br><img src=x>"_qs, u"END"_qs};
        QTest::newRow("pairs keep what follows")
            << u"<b>bold</b> and <i>it</i>\n\nEND"_qs << QStringList{u"bold and it"_qs, u"END"_qs};
    }
    void everyWordOfAnAnswer() {
        QFETCH(QString, markdown);
        QFETCH(QStringList, shown);
        MarkdownView view(markdown);
        view.resize(600, 400);
        view.show();
        QVERIFY(view.isRendered());
        const QString text = view.renderedText();
        for (const QString& words : shown) QVERIFY2(text.contains(words), qPrintable(text));
        // Ending on END shows that no stray tag swallowed the rest of the answer.
        QVERIFY2(text.trimmed().endsWith(u"END"_qs), qPrintable(text));
        // Painting must also succeed on whatever markup was left.
        QVERIFY(!view.grab().isNull());
    }

    // A known pair formats what it holds; a link by a tag is a link only to the web.
    void htmlPairsFormat() {
        MarkdownView view(
            u"<b>bold</b> <em>slanted</em> <a href=\"https://example.test/\">web</a> "
            u"<a href=\"file:///etc/passwd\">local</a>"_qs);
        QTextDocument* doc = view.parts().first()->document();
        QHash<QString, QTextCharFormat> formats;
        // Keys are the trimmed fragment texts; a later fragment with the same text would replace
        // an earlier one.
        for (auto it = doc->begin().begin(); !it.atEnd(); ++it)
            formats.insert(it.fragment().text().trimmed(), it.fragment().charFormat());
        QCOMPARE(formats.value(u"bold"_qs).fontWeight(), int(QFont::Bold));
        QVERIFY(formats.value(u"slanted"_qs).fontItalic());
        QCOMPARE(formats.value(u"web"_qs).anchorHref(), u"https://example.test/"_qs);
        // The file link keeps its text but loses the anchor.
        QVERIFY(!formats.value(u"local"_qs).isAnchor());
    }

    // Paragraphs, lists and headings stand apart; the cells of a table's first row line up; code
    // stands on a band a reader tells from the bubble.
    void blocksStandApart() {
        MarkdownView view(
            u"# Heading\n\nA paragraph.\n\n- one\n- two\n\n| first | second |\n|---|---|\n"
            u"| 1 | 2 |\n\nAfter the table.\n\n```\ncode\n```\n\nEnd."_qs);
        view.resize(600, view.heightForWidth(600));
        view.show();
        QTextDocument* doc = view.parts().first()->document();
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        // Keyed by block text; table cells are blocks of their own, so "first" and "second" appear
        // as keys.
        QHash<QString, QRectF> at;
        QHash<QString, QTextBlockFormat> formats;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            at.insert(block.text(), layout->blockBoundingRect(block));
            formats.insert(block.text(), block.blockFormat());
        }
        for (const QString& text :
             {u"Heading"_qs, u"A paragraph."_qs, u"two"_qs, u"After the table."_qs})
            QVERIFY2(formats.value(text).bottomMargin() > 0, qPrintable(text));
        QVERIFY(at.value(u"A paragraph."_qs).top() > at.value(u"Heading"_qs).bottom());
        // Equal tops show the cells of one row lie side by side.
        QCOMPARE(at.value(u"first"_qs).top(), at.value(u"second"_qs).top());
        QCOMPARE(at.value(u"1"_qs).top(), at.value(u"2"_qs).top());
        // Contrast of the code band against the assistant's bubble.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        const QColor band = formats.value(u"code"_qs).background().color();
        // A WCAG-style contrast ratio; for example, a band at 0.10 over a surface at 0.02 gives
        // 0.15 / 0.07, about 2.1.
        const double contrast =
            (luminance(band) + 0.05) / (luminance(ZODATheme::firstSurface) + 0.05);
        QVERIFY2(contrast >= 1.5, qPrintable(QString::number(contrast)));
    }

    // Short text sits on one line as wide as it is; longer text wraps at the full width given.
    void widthFollowsTheText() {
        MarkdownView shortText(u"Hello, how are you today?"_qs);
        const int oneLine = shortText.sizeHint().height();
        QVERIFY(shortText.sizeHint().width() > 120);
        // A height under two line spacings means the text fits on one line.
        QVERIFY(oneLine < 2 * shortText.fontMetrics().lineSpacing());
        MarkdownView longText(QString(u"word "_qs).repeated(200));
        // The same 1000 characters need fewer lines, and so less height, at the wider width.
        QCOMPARE(longText.heightForWidth(600) < longText.heightForWidth(300), true);
    }

    // Pieces keep all the text, stay bounded, and a fence cut in two stays code on both sides.
    void splitting_data() {
        QTest::addColumn<QString>("markdown");
        // minPieces is the fewest pieces a row may split into at a limit of 1024.
        QTest::addColumn<int>("minPieces");
        QString paragraphs;
        for (int i = 0; i < 200; ++i)
            paragraphs += u"Paragraph %1 with some words in it.\n\n"_qs.arg(i);
        QString code = u"```cpp\n"_qs;
        // About 13 characters per line over 400 lines makes roughly 5000 characters, well over one
        // piece.
        for (int i = 0; i < 400; ++i) code += u"int v%1 = %1;\n"_qs.arg(i);
        code += u"```\n"_qs;
        QTest::newRow("short") << u"Just a line."_qs << 1;
        QTest::newRow("paragraphs") << paragraphs << 2;
        QTest::newRow("one long fence") << code << 2;
        // 20000 characters with no break still have to be cut, into at least five pieces.
        QTest::newRow("one line without breaks") << QString(20000, u'a') << 5;
    }
    void splitting() {
        QFETCH(QString, markdown);
        QFETCH(int, minPieces);
        const QStringList pieces = MarkdownView::splitMarkdown(markdown, 1024);
        QVERIFY(pieces.size() >= minPieces);
        QString joined;
        for (const QString& piece : pieces) {
            // A piece may pass the limit, but never three times it.
            QVERIFY(piece.size() <= 3 * 1024);
            // An even count of fences means every fence opened in a piece is also closed there, so
            // a cut fence is closed and reopened across pieces.
            QCOMPARE(piece.count(u"```"_qs) % 2, 0);
            joined += piece;
        }
        // Removing fence lines and newlines from both sides leaves only the prose, so the pieces
        // may add fences and line breaks but may lose or change no other text.
        joined.remove(u"```cpp\n"_qs).remove(u"```\n"_qs).remove(u'\n');
        QString expected = markdown;
        expected.remove(u"```cpp\n"_qs).remove(u"```\n"_qs).remove(u'\n');
        QCOMPARE(joined, expected);
    }

    // A long answer is laid out over several turns of the event loop, and all of it arrives.
    void longAnswerInTurns() {
        int i = 0;
        const QString markdown = headedParagraphs(300 * 1024, &i);
        MarkdownView view(markdown);
        view.resize(600, 400);
        // Nothing is ready right after construction; the layout continues on later turns of the
        // event loop.
        QVERIFY(!view.isRendered());
        QSignalSpy rendered(&view, &MarkdownView::rendered);
        // Up to a minute is allowed for 300 KiB of markdown.
        QVERIFY(rendered.wait(60000));
        QVERIFY(view.parts().size() > 10);
        // The last paragraph's number shows the end of the answer arrived.
        QVERIFY(view.renderedText().contains(u"paragraph %1."_qs.arg(i - 1)));
    }

    // In a shown list, a long answer's pieces are laid out only where they are scrolled to, at
    // the height they were measured at elsewhere; going away while pieces are still being made
    // leaves nothing behind.
    void longAnswerLaidOutWhereItShows() {
        int i = 0;
        const QString markdown = headedParagraphs(400 * 1024, &i);
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(700, 500);
        auto* view = new MarkdownView(markdown);
        area.setWidget(view);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QSignalSpy rendered(view, &MarkdownView::rendered);
        // The answer may already be finished by the time the window is exposed, so the signal is
        // awaited only when it is not.
        QVERIFY(view->isRendered() || rendered.wait(60000));
        // Delivers pending layout requests so the parts reach their measured heights before they
        // are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(view->renderedText().contains(u"paragraph %1."_qs.arg(i - 1)));
        const QList<MarkdownPart*> parts = view->parts();
        QVERIFY(parts.size() > 4);
        MarkdownPart* last = parts.last();
        // Neither the last part nor the middle one is in view before scrolling.
        QVERIFY(!last->isShown());
        QVERIFY(!parts.at(parts.size() / 2)->isShown());
        const int measured = last->height();

        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        // The grab forces a paint, which is what lays out the parts now in view.
        QVERIFY(!area.viewport()->grab().isNull());
        QVERIFY(last->isShown());
        QCOMPARE(last->height(), last->heightForWidth(last->width()));
        // Laying the last part out did not change its height, so the scroll range stays as it was
        // measured.
        QCOMPARE(last->height(), measured);
        // Scrolling to the end does not lay out the parts skipped over.
        QVERIFY(!parts.at(parts.size() / 2)->isShown());

        // Gone at once, and again once its pieces started coming.
        delete new MarkdownView(markdown);
        auto* early = new MarkdownView(markdown);
        // This one is deleted only after its pieces have begun to arrive, while more are still on
        // the way.
        QTRY_VERIFY(early->parts().size() > 1);
        delete early;
        // Runs pending deferred deletions now, so objects left for deleteLater are destroyed
        // within the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

ZODA_TEST_MAIN(MarkdownViewTest)
#include "tst_markdown_view.moc"
