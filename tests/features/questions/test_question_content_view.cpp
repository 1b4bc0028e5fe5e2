// The question content view and its images against a real sorvaly-server
// (the images of its question bank) and a recording HTTP server (bodies that
// must be refused).
#include "features/questions/question_content_view.h"
#include "features/questions/question_image.h"
#include "features/questions/question_image_loader.h"
#include "formula_view/formula_text_view.h"
#include "formula_view/question_latex_view.h"
#include "support/recording_http_server.h"
#include "support/test_server.h"
#include "ui/progress_spinner.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Upper limit in milliseconds for waits on loading and typesetting. The QTRY macros return as soon
// as the condition holds, so a passing test doesn't spend this time.
constexpr int kWait = 10000;
const QString kFailureText = u"图片加载失败"_s;

// Encodes in memory: the buffer writes straight into bytes, so no temporary file is needed.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray solidPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::darkCyan);
    return png(image);
}

// A window of the given width holding the view at its top.
std::unique_ptr<QWidget> windowWith(QWidget *view, int width = 480)
{
    // The window becomes the parent of the view through the layout and deletes it. Callers
    // therefore create the view with new and keep the returned pointer for as long as they use the
    // view.
    auto window = std::make_unique<QWidget>();
    window->resize(width, 700);
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(view);
    // The stretch takes the height left over from the 700 px, so the view isn't pulled taller than
    // it wants to be.
    layout->addStretch();
    window->show();
    return window;
}

// What the view's layout holds, top to bottom: "text", "formula", "image" or
// "gap <height>".
QStringList layoutParts(const QuestionContentView &view)
{
    QStringList parts;
    QLayout *layout = view.layout();
    for (int i = 0; i < layout->count(); ++i) {
        // A layout item without a widget is a spacer, and its size hint gives the height of the
        // gap. A widget of a kind not listed below adds nothing to the result.
        QLayoutItem *item = layout->itemAt(i);
        QWidget *widget = item->widget();
        if (!widget)
            parts.append(u"gap %1"_s.arg(item->sizeHint().height()));
        else if (qobject_cast<FormulaTextView *>(widget))
            parts.append(u"text"_s);
        else if (qobject_cast<QuestionLatexView *>(widget))
            parts.append(u"formula"_s);
        else if (qobject_cast<QuestionImage *>(widget))
            parts.append(u"image"_s);
    }
    return parts;
}

} // namespace

// The tests share one server, started before the first of them, for images of the question bank.
// Tests that need a chosen body, size or status start a RecordingHttpServer of their own.
class TestQuestionContentView : public QObject
{
    Q_OBJECT

private:
    TestServer m_server;
    QString imageUrl(const QString &name) const { return m_server.origin() + u"/api/v0/question-images/"_s + name; }

private Q_SLOTS:
    // A failure here keeps the other tests from running, and the server's output becomes the
    // failure message.
    void initTestCase() { QVERIFY2(m_server.start(), m_server.output().constData()); }

    void layoutOfStemAndImages_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<std::optional<QString>>("latex");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QStringList>("parts");

        // Only the structure of the layout is examined in these rows, so the path needs no host
        // and nothing waits for it to load.
        const QString image = u"/api/v0/question-images/triangle-abc.png"_s;
        QTest::newRow("text only") << u"<p>已知 $x^{2}=4$</p>"_s << std::optional<QString>() << QStringList()
                                   << QStringList{u"text"_s};
        // One gap separates the text from the images and one follows each image, the last
        // included: text, 8, image, 8, image, 8.
        QTest::newRow("text then images")
            << u"看图"_s << std::optional<QString>() << QStringList{image, image}
            << QStringList{u"text"_s, u"gap 8"_s, u"image"_s, u"gap 8"_s, u"image"_s, u"gap 8"_s};
        // A formula takes the place of the stem, so the stem "x" leaves no text part.
        QTest::newRow("formula then image") << u"x"_s << std::optional<QString>(u"\\frac{1}{2}"_s) << QStringList{image}
                                            << QStringList{u"formula"_s, u"gap 8"_s, u"image"_s, u"gap 8"_s};
        // A formula of blanks counts as none. With the stem empty too, nothing stands above the
        // image and the first gap is left out.
        QTest::newRow("empty stem, blank formula: images without a leading gap")
            << QString() << std::optional<QString>(u"  "_s) << QStringList{image}
            << QStringList{u"image"_s, u"gap 8"_s};
        QTest::newRow("blank references dropped")
            << u"题干"_s << std::optional<QString>() << QStringList{QString(), u"  "_s} << QStringList{u"text"_s};
        // Markup without any text counts as an empty stem, and the blank reference is dropped, so
        // the layout holds no items.
        QTest::newRow("nothing at all") << u"<br/>"_s << std::optional<QString>() << QStringList{u" "_s}
                                        << QStringList();
    }

    void layoutOfStemAndImages()
    {
        QFETCH(QString, stem);
        QFETCH(std::optional<QString>, latex);
        QFETCH(QStringList, images);
        QFETCH(QStringList, parts);

        // The parts are read straight after construction, without showing the view or running the
        // event loop, so the constructor itself must build the layout.
        QuestionContentView view(stem, latex, images, std::nullopt, false);
        QCOMPARE(layoutParts(view), parts);
    }

    // The stem shows in 14 px, its prose normalised and its formula typeset.
    void stemFormulasAreTypeset()
    {
        auto *view = new QuestionContentView(u"<p>已知 $x^{2}+y^{2}=1$</p>"_s, std::nullopt, {}, std::nullopt, true);
        const auto window = windowWith(view);
        auto *text = view->findChild<FormulaTextView *>();
        QVERIFY(text);
        // The formula box may appear only after the event loop has run, hence the wait before its
        // source is read.
        QTRY_COMPARE_WITH_TIMEOUT(text->formulaBoxes().size(), 1, kWait);
        QCOMPARE(text->formulaBoxes().first().source, u"x^{2}+y^{2}=1"_s);
        // Neither the tags nor the source of the formula may remain in the text shown.
        QCOMPARE(text->displayedText().trimmed(), u"已知"_s);
        QCOMPARE(text->font().pixelSize(), 14);
    }

    // A long stem is cut to the line limit with an ellipsis; a formula is not limited.
    void lineLimits_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::newRow("bank banner") << 3;
        QTest::newRow("patrol panel") << 4;
        QTest::newRow("assigned question") << 6;
    }

    void lineLimits()
    {
        QFETCH(int, maxLines);
        // 8 characters repeated 40 times make 320. At 14 px each, a 240 px window holds about 17
        // to a line, so even the limit of 6 lines, roughly 102 characters, is exceeded.
        const QString stem = u"一个很长的题干，"_s.repeated(40);
        auto *view = new QuestionContentView(stem, std::nullopt, {}, maxLines, true);
        const auto window = windowWith(view, 240);
        const QStringList lines = view->findChild<FormulaTextView *>()->displayedText().split(u'\n');
        QCOMPARE(lines.size(), maxLines);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));

        // The same long stem with a formula: no text view is made, so there is nothing to which
        // the line limit could apply.
        QuestionContentView formula(stem, u"x^2"_s, {}, maxLines, true);
        QCOMPARE(formula.findChild<FormulaTextView *>(), nullptr);
        QVERIFY(formula.findChild<QuestionLatexView *>());
    }

    // While loading, a box 72 or 120 px tall with a centred 24 px ring; then the
    // image at most 96 or 220 px tall, aspect ratio kept, never wider than offered.
    void imageSizes_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("loadingHeight");
        QTest::addColumn<int>("maxHeight");
        QTest::newRow("compact") << true << 72 << 96;
        QTest::newRow("full") << false << 120 << 220;
    }

    void imageSizes()
    {
        QFETCH(bool, compact);
        QFETCH(int, loadingHeight);
        QFETCH(int, maxHeight);

        RecordingHttpServer images;
        QVERIFY(images.listen());
        // The source is 800 × 400, larger than both height limits, so each row has to scale it
        // down.
        images.answerWith(CannedResponse(solidPng(800, 400)).withHeader("Content-Type", "image/png"));
        const QString url = images.baseUrl() + u"/wide.png"_s;

        auto *view = new QuestionContentView(QString(), std::nullopt, {url, url}, std::nullopt, compact);
        const auto window = windowWith(view, 300);
        const QList<QuestionImage *> shown = view->findChildren<QuestionImage *>();
        QCOMPARE(shown.size(), 2);
        QuestionImage *image = shown.first();
        // Nothing has been received before the event loop runs.
        QCOMPARE(image->state(), QuestionImage::State::loading);
        QCOMPARE(image->heightForWidth(300), loadingHeight);
        auto *spinner = image->findChild<ProgressSpinner *>();
        QCOMPARE(spinner->size(), QSize(24, 24));
        // The ring gets its place when the layout runs, so its position is waited for rather than
        // compared at once.
        QTRY_COMPARE(spinner->geometry().center(), image->rect().center());

        QTRY_COMPARE_WITH_TIMEOUT(image->state(), QuestionImage::State::loaded, kWait);
        QVERIFY(!spinner->isVisible());
        // 800 × 400 fits 2:1 into the height limit, or into a narrow width.
        QCOMPARE(image->sizeHint(), QSize(2 * maxHeight, maxHeight));
        // Here the width decides: 100 × 400 / 800 = 50, which is below both height limits.
        QCOMPARE(image->heightForWidth(100), 50);
        // In the 300 px window the compact image reaches its limit of 96, while the full one is
        // held by its width to at most 150 instead of 220.
        QTRY_COMPARE(image->height(), qMin(maxHeight, image->width() / 2));
    }

    // A failing image shows the failure text in the error colour in its place;
    // the stem and the other images stay.
    void failingImageKeepsTheRest()
    {
        auto *view = new QuestionContentView(u"题干"_s, std::nullopt,
                                             {imageUrl(u"missing.png"_s), imageUrl(u"triangle-abc.png"_s)},
                                             std::nullopt, false);
        const auto window = windowWith(view);
        const QList<QuestionImage *> shown = view->findChildren<QuestionImage *>();
        QCOMPARE(shown.size(), 2);
        // The order of these two waits doesn't matter, because both images load while either wait
        // runs the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(shown.at(0)->state(), QuestionImage::State::failed, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(shown.at(1)->state(), QuestionImage::State::loaded, kWait);

        auto *failure = shown.at(0)->findChild<QLabel *>();
        QVERIFY(failure && failure->isVisible());
        QCOMPARE(failure->text(), kFailureText);
        QCOMPARE(failure->palette().color(QPalette::WindowText), QColor(0xBA, 0x1A, 0x1A));
        // The failed image must be at least as tall as its label, or the text would be cut off.
        QVERIFY(shown.at(0)->height() >= failure->sizeHint().height());
        QVERIFY(view->findChild<FormulaTextView *>()->isVisible());
        QVERIFY(shown.at(1)->height() > 0);
    }

    // Bodies that are too large, not images, or images too large to decode are
    // refused, as are URLs that are not http or https.
    void refusedImages_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<QString>("path");

        // The format takes one bit per pixel and the image is a single colour, so the PNG stays
        // small and the row tests the pixel count rather than the byte count.
        QImage huge(8000, 6000, QImage::Format_Mono); // 48 million pixels, a small file
        huge.fill(0);
        // One byte over the limit, the smallest body that must be refused for its length.
        const QByteArray tooLong(QuestionImageLoader::kMaxBytes + 1, 'x');
        QTest::newRow("announced too long") << tooLong << true << u"/a.png"_s;
        // With no length announced, the size shows only as the bytes arrive, so the limit has to
        // hold during the download as well.
        QTest::newRow("too long without a length") << tooLong << false << u"/a.png"_s;
        QTest::newRow("not an image") << "<html></html>"_ba << true << u"/a.png"_s;
        QTest::newRow("too many pixels") << png(huge) << true << u"/a.png"_s;
        // The body is a valid small image, but the URL doesn't point to the server, so the scheme
        // alone must cause the failure.
        QTest::newRow("not http") << solidPng(10, 10) << true << u"file:///etc/hostname"_s;
    }

    void refusedImages()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, announceLength);
        QFETCH(QString, path);

        RecordingHttpServer images;
        QVERIFY(images.listen());
        CannedResponse response(body);
        // Each row is announced as a PNG, so a refusal can't be put down to the content type.
        response.withHeader("Content-Type", "image/png");
        if (!announceLength)
            response.withoutLength();
        images.answerWith(response);

        QuestionImageLoader loader;
        // A path starting with a slash is appended to the server's address; anything else is used
        // as the whole URL.
        const QString url = path.startsWith(u'/') ? images.baseUrl() + path : path;
        // The loader is declared before the image, so it is destroyed after it and outlives the
        // image that refers to it.
        QuestionImage image(url, false, loader);
        QTRY_COMPARE_WITH_TIMEOUT(image.state(), QuestionImage::State::failed, kWait);
    }

    // A redirect loop ends after a few hops instead of fetching forever.
    void redirectLoopFails()
    {
        RecordingHttpServer images;
        QVERIFY(images.listen());
        const QString url = images.baseUrl() + u"/loop.png"_s;
        // The response redirects to the URL it was requested from, so following it never reaches
        // an image.
        images.answerWith(CannedResponse(QByteArray(), 302).withHeader("Location", url.toUtf8()));

        QuestionImageLoader loader;
        QuestionImage image(url, true, loader);
        QTRY_COMPARE_WITH_TIMEOUT(image.state(), QuestionImage::State::failed, kWait);
        // The first request plus one for each permitted redirect; the redirect after that is not
        // followed.
        QCOMPARE(images.requests().size(), QuestionImageLoader::kMaxRedirects + 1);
    }

    // The download reports its progress up to the whole body, then the image.
    void downloadReportsProgress()
    {
        QuestionImageLoader loader;
        QObject receiver;
        QuestionImageDownload *download = loader.load(QUrl(imageUrl(u"triangle-abc.png"_s)), &receiver);
        // Both spies are attached before the event loop runs again, so they are in place when the
        // network reply is processed.
        QSignalSpy progress(download, &QuestionImageDownload::progress);
        QSignalSpy loaded(download, &QuestionImageDownload::loaded);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, kWait);
        QVERIFY(!progress.isEmpty());
        // The progress signal carries the bytes received first and the total second. A positive
        // total shows that the length was known, and the last report must have both equal.
        const qint64 total = progress.last().at(1).toLongLong();
        QVERIFY(total > 0);
        QCOMPARE(progress.last().at(0).toLongLong(), total);
        QVERIFY(!loaded.first().first().value<QImage>().isNull());
    }
};

// Widgets need a QApplication, which this macro creates; the guiless variant would not do here.
QTEST_MAIN(TestQuestionContentView)
#include "test_question_content_view.moc"
