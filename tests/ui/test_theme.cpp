/*
 * Checks how classroom tokens blend, how a widget finds them, and what the application theme makes
 * of fonts and buttons. The interpolation check runs once per data row; the other slots build
 * their own tokens or widgets. Lookup starts at a widget and goes up through its parents to the
 * nearest installed tokens, ending at the defaults. The last two slots apply the theme to the
 * shared application object, so it outlives the slot that set it.
 */
#include "ui/classroom_tokens.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QPushButton>
#include <QTest>

namespace {

// One colour in all five roles lets a single expected value check each accessor.
ClassroomTokens uniformTokens(QRgb color, double radius)
{
    // fromRgba keeps the alpha byte; the plain QColor(QRgb) constructor would make 0x80204060
    // opaque.
    const QColor c = QColor::fromRgba(color);
    return ClassroomTokens(c, c, c, c, c, radius);
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void lerpWithoutOtherTokensKeepsTheValue()
    {
        const ClassroomTokens tokens = uniformTokens(0xFF102030, 4.0);
        QCOMPARE(tokens.lerp(nullptr, 0.5), tokens);
    }

    void lerpInterpolatesColoursAndRadius_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<QRgb>("color");
        QTest::addColumn<double>("radius");
        // From FF000000 / 10 towards 80204060 / 20.
        QTest::newRow("start") << 0.0 << QRgb(0xFF000000) << 10.0;
        // Alpha goes from 255 to 128, so halfway is 191.5, rounded to 192 (C0); 20, 40 and 60
        // halve to 10, 20 and 30.
        QTest::newRow("middle") << 0.5 << QRgb(0xC0102030) << 15.0;
        // Alpha is 255 - 127 * 0.25 = 223.25, rounded to 223 (DF).
        QTest::newRow("quarter") << 0.25 << QRgb(0xDF081018) << 12.5;
        QTest::newRow("end") << 1.0 << QRgb(0x80204060) << 20.0;
    }
    void lerpInterpolatesColoursAndRadius()
    {
        QFETCH(double, t);
        QFETCH(QRgb, color);
        QFETCH(double, radius);
        const ClassroomTokens from(QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFF000000),
                                   QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFF000000),
                                   QColor::fromRgba(0xFF000000), 10.0);
        const ClassroomTokens to = uniformTokens(0x80204060, 20.0);
        const ClassroomTokens result = from.lerp(&to, t);
        for (const QColor &c :
             {result.classroomBackground(), result.surface(), result.success(), result.warning(), result.muted()})
            QCOMPARE(c.rgba(), color);
        QCOMPARE(result.radius(), radius);
    }

    void lerpMovesEachFieldOnItsOwn()
    {
        const ClassroomTokens from;
        // Only success differs from the defaults: its blue goes from 3D (61) to FF (255), and the
        // middle is 158, or 9E.
        const ClassroomTokens to(QColor::fromRgba(0xFFF5EBE0), QColor::fromRgba(0xFFFFFCF8),
                                 QColor::fromRgba(0xFF1580FF), QColor::fromRgba(0xFFC2410C),
                                 QColor::fromRgba(0xFF78716C), 14.0);
        const ClassroomTokens half = from.lerp(&to, 0.5);
        QCOMPARE(half.success().rgba(), QRgb(0xFF15809E));
        QCOMPARE(half.classroomBackground(), from.classroomBackground());
        QCOMPARE(half.warning(), from.warning());
    }

    void lookupFindsTheNearestInstalledTokens()
    {
        QWidget window;
        auto *panel = new QWidget(&window);
        auto *inner = new QWidget(panel);
        QWidget unhosted;
        QCOMPARE(classroomTokens(inner), ClassroomTokens());
        QCOMPARE(classroomTokens(nullptr), ClassroomTokens());

        const ClassroomTokens windowTokens = uniformTokens(0xFF112233, 2.0);
        const ClassroomTokens panelTokens = uniformTokens(0xFF445566, 6.0);
        installClassroomTokens(&window, windowTokens);
        // A dialog is a window of its own but still a child of this one, so the lookup must not
        // stop at a window's edge.
        auto *dialog = new QDialog(&window);
        QCOMPARE(classroomTokens(inner), windowTokens);
        QCOMPARE(classroomTokens(dialog), windowTokens);
        // The panel lies between inner and the window, so its tokens now hide the window's.
        installClassroomTokens(panel, panelTokens);
        QCOMPARE(classroomTokens(inner), panelTokens);
        QCOMPARE(classroomTokens(&unhosted), ClassroomTokens());
    }

    void defaultTokensAreTheThemes()
    {
        const ClassroomTokens tokens;
        QCOMPARE(tokens.classroomBackground().rgba(), QRgb(0xFFF5EBE0));
        QCOMPARE(tokens.surface().rgba(), QRgb(0xFFFFFCF8));
        QCOMPARE(tokens.success().rgba(), QRgb(0xFF15803D));
        QCOMPARE(tokens.warning().rgba(), QRgb(0xFFC2410C));
        QCOMPARE(tokens.muted().rgba(), QRgb(0xFF78716C));
        QCOMPARE(tokens.radius(), 14.0);
        const AppTheme theme = createAppTheme();
        QCOMPARE(theme.classroom, tokens);
        QCOMPARE(theme.colors.surface, tokens.surface());
    }

    void fontsResolveToTheInstalledFamilies()
    {
        QVERIFY(registerMaterialIconFont());
        applyAppTheme(*qApp, createAppTheme());
        // QFontInfo tells which font was really matched, while QFont::family() would just repeat
        // the requested name. The test therefore needs these fonts on the machine.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Noto Sans SC"))).family(), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Noto Sans CJK SC"));
        QCOMPARE(QFontInfo(materialIconFont(24)).family(), QStringLiteral("Material Icons"));
        QVERIFY(!materialIcon(QStringLiteral("arrow_back"), Qt::black).isNull());
    }

    void filledButtonsKeepTheirMinimumSize()
    {
        applyAppTheme(*qApp, createAppTheme());
        QPushButton button(QStringLiteral("好"));
        button.setProperty("variant", QStringLiteral("filled"));
        // Widgets are normally polished when first shown. This one stays hidden, so polishing is
        // forced before the size hint is read, with the variant already set.
        button.ensurePolished();
        QVERIFY2(button.sizeHint().height() >= 48, qPrintable(QString::number(button.sizeHint().height())));
        QVERIFY2(button.sizeHint().width() >= 64, qPrintable(QString::number(button.sizeHint().width())));
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
