// The two application style sheets: that the compiled-in copies are the files in the source
// tree, that each file is its title line and then exactly the rules listed below, and that
// installing a sheet paints the widgets in its colours.
//
// The files are compared with the list as text, laid out as they are written, rather than read
// back by a parser of our own: Qt's own parser is private API and drops comments, and the
// section comments are part of the files too. A difference is reported by line and rule.

#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

#include <iterator>

namespace {

const char *const LightResource = ":/style.qss";
const char *const DarkResource = ":/style-dark.qss";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// ":/style.qss" -> <source tree>/resources/style.qss
QString sourcePath(const QString &resource)
{
    return QStringLiteral(PELLIDOR_SOURCE_DIR "/resources/") + resource.mid(2);
}

// Every rule in order: the selector as written and each declaration, where a
// colour that differs between the sheets is written "light / dark".
struct ExpectedRule
{
    const char *selector;
    QStringList declarations;
};

const ExpectedRule expectedRules[] = {
        {"QWidget",
         {"background-color: #f0f0f0 / #1C1C1E", "color: #333333 / #EBEBF5",
          "font-family: \"DejaVu Sans\", -apple-system, BlinkMacSystemFont, \"Segoe UI\", Roboto, "
          "sans-serif"}},
        {"QPushButton",
         {"background-color: #e0e0e0 / #3A3A3C", "border: 1px solid #c0c0c0 / #545458",
          "border-radius: 6px", "padding: 5px 15px", "color: #333333 / #EBEBF5"}},
        {"QPushButton:hover",
         {"background-color: #d0d0d0 / #48484A", "border: 1px solid #b0b0b0 / #636366"}},
        {"QPushButton:pressed",
         {"background-color: #b0b0b0 / #2C2C2E", "border: 1px solid #909090 / #545458",
          "padding: 6px 14px 4px 16px"}},
        {"QPushButton:disabled",
         {"background-color: #e8e8e8 / #2C2C2E", "color: #a0a0a0 / #636366",
          "border: 1px solid #d0d0d0 / #3A3A3C"}},
        {"QLineEdit, QTextEdit, QSpinBox",
         {"background-color: #ffffff / #1C1C1E", "border: 1px solid #c0c0c0 / #545458",
          "border-radius: 4px", "padding: 4px", "color: #333333 / #EBEBF5"}},
        {"QLineEdit:focus, QTextEdit:focus, QSpinBox:focus",
         {"border: 1px solid #808080 / #0A84FF"}},
        {"QCheckBox", {"spacing: 6px", "color: #333333 / #EBEBF5"}},
        {"QCheckBox::indicator",
         {"width: 14px", "height: 14px", "border: 1px solid #b0b0b0 / #545458",
          "border-radius: 3px", "background-color: #ffffff / #1C1C1E"}},
        {"QCheckBox::indicator:checked",
         {"background-color: #d0d0d0 / #0A84FF", "border: 1px solid #909090 / #0A84FF"}},
        {"QCheckBox::indicator:hover", {"border: 1px solid #808080 / #0A84FF"}},
        {"QRadioButton", {"spacing: 6px", "color: #333333 / #EBEBF5"}},
        {"QRadioButton::indicator",
         {"width: 14px", "height: 14px", "border: 1px solid #b0b0b0 / #545458",
          "border-radius: 7px", "background-color: #ffffff / #1C1C1E"}},
        {"QRadioButton::indicator:checked",
         {"background-color: #d0d0d0 / #0A84FF", "border: 1px solid #909090 / #0A84FF"}},
        {"QRadioButton::indicator:hover", {"border: 1px solid #808080 / #0A84FF"}},
        {"QComboBox",
         {"background-color: #ffffff / #2C2C2E", "border: 1px solid #c0c0c0 / #545458",
          "border-radius: 4px", "padding: 4px 8px", "color: #333333 / #EBEBF5"}},
        {"QComboBox:hover", {"border: 1px solid #a0a0a0 / #636366"}},
        {"QComboBox::drop-down",
         {"subcontrol-origin: padding", "subcontrol-position: top right", "width: 20px",
          "border-left: 1px solid #c0c0c0 / #545458", "border-top-right-radius: 4px",
          "border-bottom-right-radius: 4px"}},
        {"QComboBox QAbstractItemView",
         {"background-color: #ffffff / #1C1C1E", "border: 1px solid #c0c0c0 / #545458",
          "selection-background-color: #d0d0d0 / #0A84FF", "selection-color: #333333 / #FFFFFF",
          "color: #333333 / #EBEBF5"}},
        {"QGroupBox",
         {"border: 1px solid #c0c0c0 / #545458", "border-radius: 6px", "margin-top: 10px",
          "padding: 10px 6px 6px 6px", "font-weight: bold", "color: #333333 / #EBEBF5"}},
        {"QGroupBox::title",
         {"subcontrol-origin: margin", "subcontrol-position: top left", "padding: 2px 8px",
          "background-color: #e0e0e0 / #3A3A3C", "border: 1px solid #c0c0c0 / #545458",
          "border-radius: 4px"}},
        {"QListWidget, QTableWidget, QTreeWidget",
         {"background-color: #ffffff / #1C1C1E", "border: 1px solid #c0c0c0 / #545458",
          "border-radius: 4px", "color: #333333 / #EBEBF5",
          "selection-background-color: #d0d0d0 / #0A84FF", "selection-color: #333333 / #FFFFFF"}},
        {"QListWidget::item:hover, QTableWidget::item:hover",
         {"background-color: #e8e8e8 / #2C2C2E"}},
        {"QHeaderView::section",
         {"background-color: #e0e0e0 / #2C2C2E", "border: 1px solid #c0c0c0 / #3A3A3C",
          "padding: 4px 8px", "color: #333333 / #EBEBF5", "font-weight: bold"}},
        {"QHeaderView::section:hover", {"background-color: #d0d0d0 / #3A3A3C"}},
        {"QScrollBar:vertical",
         {"background-color: #e8e8e8 / #1C1C1E", "width: 12px",
          "border: 1px solid #c0c0c0 / #3A3A3C", "border-radius: 6px", "margin: 0"}},
        {"QScrollBar::handle:vertical",
         {"background-color: #d0d0d0 / #48484A", "border: 1px solid #a0a0a0 / #636366",
          "border-radius: 5px", "min-height: 20px", "margin: 2px"}},
        {"QScrollBar::handle:vertical:hover", {"background-color: #c0c0c0 / #545458"}},
        {"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical",
         {"height: 0", "background: none"}},
        {"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", {"background: none"}},
        {"QScrollBar:horizontal",
         {"background-color: #e8e8e8 / #1C1C1E", "height: 12px",
          "border: 1px solid #c0c0c0 / #3A3A3C", "border-radius: 6px", "margin: 0"}},
        {"QScrollBar::handle:horizontal",
         {"background-color: #d0d0d0 / #48484A", "border: 1px solid #a0a0a0 / #636366",
          "border-radius: 5px", "min-width: 20px", "margin: 2px"}},
        {"QScrollBar::handle:horizontal:hover", {"background-color: #c0c0c0 / #545458"}},
        {"QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal",
         {"width: 0", "background: none"}},
        {"QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal", {"background: none"}},
        {"QProgressBar",
         {"background-color: #e0e0e0 / #2C2C2E", "border: 1px solid #c0c0c0 / #545458",
          "border-radius: 4px", "text-align: center", "color: #333333 / #EBEBF5", "padding: 1px"}},
        {"QProgressBar::chunk", {"background-color: #80b0e0 / #0A84FF", "border-radius: 3px"}},
        {"QSplitter::handle",
         {"background-color: #d0d0d0 / #3A3A3C", "border: 1px solid #c0c0c0 / #545458",
          "border-radius: 2px"}},
        {"QSplitter::handle:horizontal", {"width: 4px"}},
        {"QSplitter::handle:vertical", {"height: 4px"}},
        {"QSplitter::handle:hover", {"background-color: #b8b8b8 / #48484A"}},
        {"QMenuBar",
         {"background-color: #e0e0e0 / #2C2C2E", "border-bottom: 1px solid #c0c0c0 / #3A3A3C",
          "padding: 2px"}},
        {"QMenuBar::item",
         {"background-color: transparent", "padding: 4px 10px", "border-radius: 4px",
          "color: #333333 / #EBEBF5"}},
        {"QMenuBar::item:selected", {"background-color: #d0d0d0 / #3A3A3C"}},
        {"QMenu",
         {"background-color: #f0f0f0 / #2C2C2E", "border: 1px solid #c0c0c0 / #545458",
          "border-radius: 4px", "padding: 2px", "color: #333333 / #EBEBF5"}},
        {"QMenu::item", {"padding: 4px 24px 4px 12px", "border-radius: 3px"}},
        {"QMenu::item:selected", {"background-color: #d0d0d0 / #3A3A3C"}},
        {"QMenu::separator",
         {"height: 1px", "background-color: #c0c0c0 / #545458", "margin: 4px 8px"}},
        {"QStatusBar",
         {"background-color: #e0e0e0 / #2C2C2E", "border-top: 1px solid #c0c0c0 / #3A3A3C",
          "color: #333333 / #EBEBF5", "padding: 2px"}},
        {"QStatusBar::item", {"border: none"}},
        {"QToolTip",
         {"background-color: #f0f0f0 / #2C2C2E", "color: #333333 / #EBEBF5",
          "border: 1px solid #c0c0c0 / #545458", "padding: 4px"}},
};

// Picks one side of "light / dark" in every declaration.
QStringList expand(const QStringList &declarations, bool dark)
{
    static const QRegularExpression pair(QStringLiteral("(#[0-9a-f]{6}) / (#[0-9A-F]{6})"));
    QStringList result;
    for (QString declaration : declarations)
        result.append(
                declaration.replace(pair, dark ? QStringLiteral("\\2") : QStringLiteral("\\1")));
    return result;
}

struct Section
{
    const char *title;
    int firstRule;
};

const Section sections[] = {
        {"--- Buttons ---", 2},
        {"--- Input fields ---", 6},
        {"--- Checkboxes and Radio buttons ---", 8},
        {"--- Combo boxes ---", 16},
        {"--- Group boxes ---", 20},
        {"--- Lists and Tables ---", 22},
        {"--- Scroll bars ---", 26},
        {"--- Progress bar ---", 36},
        {"--- Splitter ---", 38},
        {"--- Menus ---", 42},
        {"--- Status bar ---", 49},
        {"--- Tool tips ---", 51},
};

struct ExpectedLine
{
    QString text;
    QString where; // the rule or comment the line belongs to, for the failure message
};

// The file after its title line, as both sheets lay it out: a blank line before each block; a
// section comment on the line above the section's first rule; a rule as "selector {", one
// declaration per line indented by four spaces, "}"; a line feed after the last line.
QList<ExpectedLine> expectedLines(bool dark)
{
    QList<ExpectedLine> lines;
    const Section *section = std::begin(sections);
    int number = 1;
    for (const ExpectedRule &rule : expectedRules) {
        const QString where =
                QStringLiteral("rule %1, %2").arg(number).arg(QLatin1String(rule.selector));
        lines.append({QString(), where});
        if (section != std::end(sections) && section->firstRule == number) {
            lines.append({QStringLiteral("/* %1 */").arg(section->title), where});
            ++section;
        }
        lines.append({QString::fromLatin1(rule.selector) + QStringLiteral(" {"), where});
        for (const QString &declaration : expand(rule.declarations, dark))
            lines.append({QStringLiteral("    ") + declaration + QLatin1Char(';'), where});
        lines.append({QStringLiteral("}"), where});
        ++number;
    }
    lines.append({QString(), QStringLiteral("the end of the file")});
    return lines;
}

// Control and non-ASCII characters made visible in a failure message.
QString visible(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            shown += c;
        else
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// What a user sees of a sheet on the program's kinds of widget.
enum class Sample {
    PlainWidgetBackground,
    ButtonBackground,
    ButtonBorder,
    ButtonPressedUnderPointer,
    CheckBoxIndicator,
    CheckedCheckBoxIndicator,
    CheckedCheckBoxBorderUnderPointer,
};

// Moves the pointer over a point of the widget and waits until the widget knows it is under the
// pointer. The platform's own pointer moves too, so that on a real display server its enter and
// leave events agree with the synthetic move; the move is repeated until they have settled.
bool pointAt(QWidget &widget, const QPoint &position)
{
    return QTest::qWaitFor([&widget, position] {
        QCursor::setPos(widget.mapToGlobal(position));
        QTest::mouseMove(&widget, position);
        return widget.underMouse();
    });
}

} // namespace

Q_DECLARE_METATYPE(Sample)

class TestStyleSheets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void compiledInMatchesSource_data();
    void compiledInMatchesSource();
    void sheetText_data();
    void sheetText();
    void installedSheetPaintsWidgets_data();
    void installedSheetPaintsWidgets();
    void cleanup();
};

void TestStyleSheets::initTestCase()
{
    // The style the program runs with; the sheets are drawn on top of it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestStyleSheets::cleanup()
{
    qApp->setStyleSheet(QString());
}

void TestStyleSheets::compiledInMatchesSource_data()
{
    QTest::addColumn<QString>("resource");
    QTest::newRow("light") << QString::fromLatin1(LightResource);
    QTest::newRow("dark") << QString::fromLatin1(DarkResource);
}

void TestStyleSheets::compiledInMatchesSource()
{
    QFETCH(QString, resource);
    const QByteArray source = readAll(sourcePath(resource));
    QVERIFY2(!source.isEmpty(), qPrintable(sourcePath(resource)));
    QVERIFY(readAll(resource) == source);
}

void TestStyleSheets::sheetText_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << QString::fromLatin1(LightResource) << false;
    QTest::newRow("dark") << QString::fromLatin1(DarkResource) << true;
}

void TestStyleSheets::sheetText()
{
    QFETCH(QString, resource);
    QFETCH(bool, dark);

    const QByteArray bytes = readAll(resource);
    QVERIFY2(!bytes.isEmpty(), qPrintable(resource));
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));

    // The title: one comment of printable ASCII alone on the first line.
    static const QRegularExpression title(QStringLiteral("^/\\* Pellidor[ -~]* \\*/$"));
    QVERIFY2(title.match(lines.first()).hasMatch() && lines.first().count(QLatin1String("*/")) == 1,
             qPrintable(QStringLiteral("title line %1").arg(visible(lines.first()))));

    const QList<ExpectedLine> expected = expectedLines(dark);
    for (qsizetype i = 0; i < qMax(lines.size() - 1, expected.size()); ++i) {
        const QString seen = i + 1 < lines.size() ? lines.at(i + 1) : QStringLiteral("<none>");
        const QString wanted = i < expected.size() ? expected.at(i).text : QStringLiteral("<none>");
        QVERIFY2(seen == wanted,
                 qPrintable(QStringLiteral("line %1 (%2) is %3 instead of %4")
                                    .arg(i + 2)
                                    .arg(i < expected.size() ? expected.at(i).where
                                                             : QStringLiteral("after the end"),
                                         visible(seen), visible(wanted))));
    }
}

void TestStyleSheets::installedSheetPaintsWidgets_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<Sample>("sample");
    QTest::addColumn<QColor>("expected");

    const struct
    {
        const char *tag;
        Sample sample;
        const char *light;
        const char *dark;
    } rows[] = {
            {"plain widget background", Sample::PlainWidgetBackground, "#f0f0f0", "#1C1C1E"},
            {"push button background", Sample::ButtonBackground, "#e0e0e0", "#3A3A3C"},
            {"push button border", Sample::ButtonBorder, "#c0c0c0", "#545458"},
            // :hover and :pressed weigh the same; the later rule wins.
            {"push button pressed under the pointer", Sample::ButtonPressedUnderPointer, "#b0b0b0",
             "#2C2C2E"},
            {"check box indicator", Sample::CheckBoxIndicator, "#ffffff", "#1C1C1E"},
            {"checked check box indicator", Sample::CheckedCheckBoxIndicator, "#d0d0d0", "#0A84FF"},
            // The fill stays the checked one; the border comes from the hover rule.
            {"checked check box border under the pointer",
             Sample::CheckedCheckBoxBorderUnderPointer, "#808080", "#0A84FF"},
    };
    for (const auto &row : rows) {
        QTest::addRow("light: %s", row.tag)
                << QString::fromLatin1(LightResource) << row.sample << QColor(row.light);
        QTest::addRow("dark: %s", row.tag)
                << QString::fromLatin1(DarkResource) << row.sample << QColor(row.dark);
    }
}

void TestStyleSheets::installedSheetPaintsWidgets()
{
    QFETCH(QString, resource);
    QFETCH(Sample, sample);
    QFETCH(QColor, expected);

    // The widget first takes the other sheet, then switches, as the Dark Mode box does: no
    // colour of the first sheet may survive the switch.
    const QString other = resource == QLatin1String(LightResource)
            ? QString::fromLatin1(DarkResource)
            : QString::fromLatin1(LightResource);
    qApp->setStyleSheet(QString::fromUtf8(readAll(other)));

    QWidget window;
    window.resize(200, 120);
    QPushButton button(QStringLiteral("Done"), &window);
    button.setGeometry(40, 20, 120, 40);
    QCheckBox box(QStringLiteral("Dark Mode"), &window);
    box.setGeometry(40, 70, 120, 30);
    box.setChecked(sample == Sample::CheckedCheckBoxIndicator ||
                   sample == Sample::CheckedCheckBoxBorderUnderPointer);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    qApp->setStyleSheet(QString::fromUtf8(readAll(resource)));

    QColor seen;
    switch (sample) {
    case Sample::PlainWidgetBackground: {
        const QImage image = window.grab().toImage();
        seen = image.pixelColor(10, 10);
        break;
    }
    case Sample::ButtonBackground: {
        const QImage image = button.grab().toImage();
        // Beside the label, clear of the rounded corners.
        seen = image.pixelColor(6, button.height() / 2);
        break;
    }
    case Sample::ButtonBorder: {
        const QImage image = button.grab().toImage();
        seen = image.pixelColor(0, button.height() / 2);
        break;
    }
    case Sample::ButtonPressedUnderPointer: {
        QVERIFY(pointAt(button, button.rect().center()));
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
        QVERIFY(button.isDown());
        const QImage image = button.grab().toImage();
        seen = image.pixelColor(6, button.height() / 2);
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
        pointAt(window, QPoint(1, 1));
        break;
    }
    case Sample::CheckBoxIndicator:
    case Sample::CheckedCheckBoxIndicator:
    case Sample::CheckedCheckBoxBorderUnderPointer: {
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect indicator =
                box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        // 14 pixels inside a 1-pixel border.
        QCOMPARE(indicator.size(), QSize(16, 16));
        if (sample == Sample::CheckedCheckBoxBorderUnderPointer) {
            QVERIFY(pointAt(box, indicator.center()));
            const QImage image = box.grab().toImage();
            // The middle of the left edge, clear of the rounded corners.
            seen = image.pixelColor(indicator.left(), indicator.center().y());
            pointAt(window, QPoint(1, 1));
        } else {
            const QImage image = box.grab().toImage();
            seen = image.pixelColor(indicator.center());
        }
        break;
    }
    }
    QCOMPARE(seen.name(QColor::HexRgb), expected.name(QColor::HexRgb));
}

PELLIDOR_TEST_MAIN(TestStyleSheets)
#include "tst_stylesheets.moc"
