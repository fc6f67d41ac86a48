// The two application style sheets, read as text and installed on the application: that the
// compiled-in copies are the files in the source tree, that every rule holds exactly the
// declarations listed below, that the dark sheet is the light one with other colours,
// and that installing a sheet paints the widgets in its colours.

#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

#include <iterator>
#include <utility>

namespace {

const char *const LightResource = ":/style.qss";
const char *const DarkResource = ":/style-dark.qss";

struct Declaration
{
    QString property;
    QString value;
};

struct Rule
{
    QStringList selectors;
    QList<Declaration> declarations;
};

struct Comment
{
    QString text;
    int rulesBefore = 0; // how many rules the sheet has closed before this comment
};

struct ParsedSheet
{
    bool ok = true;
    QString error;
    QList<Rule> rules;
    QList<Comment> comments;
};

// A deliberately small reader of the style-sheet syntax these sheets use: comments, then rules
// of the form "selector, selector { property: value; ... }". Anything it does not understand
// makes the sheet not ok, so a malformed sheet fails instead of being read half.
ParsedSheet parseSheet(const QByteArray &bytes)
{
    ParsedSheet sheet;
    const QString text = QString::fromUtf8(bytes);
    const auto fail = [&sheet](const QString &why) {
        sheet.ok = false;
        sheet.error = why;
        return sheet;
    };

    // Strip the comments, remembering where each stood in the stripped text.
    QString plain;
    QList<qsizetype> commentOffsets;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype start = text.indexOf(QLatin1String("/*"), pos);
        if (start < 0) {
            plain += text.mid(pos);
            break;
        }
        const qsizetype end = text.indexOf(QLatin1String("*/"), start + 2);
        if (end < 0)
            return fail(QStringLiteral("unterminated comment"));
        plain += text.mid(pos, start - pos);
        commentOffsets.append(plain.size());
        sheet.comments.append({text.mid(start + 2, end - start - 2).trimmed(), 0});
        plain += QLatin1Char(' ');
        pos = end + 2;
    }

    QList<qsizetype> ruleEnds;
    pos = 0;
    while (true) {
        const qsizetype open = plain.indexOf(QLatin1Char('{'), pos);
        if (open < 0) {
            if (!plain.mid(pos).trimmed().isEmpty())
                return fail(QStringLiteral("text after the last rule: ") + plain.mid(pos));
            break;
        }
        const qsizetype close = plain.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            return fail(QStringLiteral("unclosed rule"));
        const QString selectorText = plain.mid(pos, open - pos);
        const QString body = plain.mid(open + 1, close - open - 1);
        if (selectorText.contains(QLatin1Char('}')) || body.contains(QLatin1Char('{')))
            return fail(QStringLiteral("unbalanced braces near ") + selectorText.trimmed());

        Rule rule;
        for (const QString &selector : selectorText.split(QLatin1Char(','))) {
            if (selector.trimmed().isEmpty())
                return fail(QStringLiteral("empty selector in ") + selectorText.trimmed());
            rule.selectors.append(selector.simplified());
        }
        for (const QString &declaration : body.split(QLatin1Char(';'))) {
            if (declaration.trimmed().isEmpty())
                continue;
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon < 0)
                return fail(QStringLiteral("declaration without a colon: ") + declaration);
            rule.declarations.append(
                    {declaration.left(colon).trimmed(), declaration.mid(colon + 1).trimmed()});
        }
        sheet.rules.append(rule);
        ruleEnds.append(close);
        pos = close + 1;
    }

    for (qsizetype i = 0; i < sheet.comments.size(); ++i) {
        int before = 0;
        for (const qsizetype end : std::as_const(ruleEnds)) {
            if (end < commentOffsets.at(i))
                ++before;
        }
        sheet.comments[i].rulesBefore = before;
    }
    return sheet;
}

QStringList declarationTexts(const Rule &rule)
{
    QStringList texts;
    for (const Declaration &declaration : rule.declarations)
        texts.append(declaration.property + QLatin1String(": ") + declaration.value);
    return texts;
}

const QRegularExpression &colourPattern()
{
    static const QRegularExpression pattern(QStringLiteral("#[0-9A-Fa-f]{6}(?![0-9A-Za-z])"));
    return pattern;
}

QStringList coloursIn(const QString &value)
{
    QStringList colours;
    auto it = colourPattern().globalMatch(value);
    while (it.hasNext())
        colours.append(it.next().captured());
    return colours;
}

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
    void sheetSizes_data();
    void sheetSizes();
    void rules_data();
    void rules();
    void darkDiffersOnlyInColours();
    void colours_data();
    void colours();
    void asciiWithLineFeeds_data();
    void asciiWithLineFeeds();
    void comments_data();
    void comments();
    void fontFamilyStartsWithInterfaceFont_data();
    void fontFamilyStartsWithInterfaceFont();
    void installedSheetPaintsWidgets_data();
    void installedSheetPaintsWidgets();
    void cleanup();

private:
    void addSheetRows();

    QByteArray light;
    QByteArray dark;
};

void TestStyleSheets::initTestCase()
{
    light = readAll(QLatin1String(LightResource));
    dark = readAll(QLatin1String(DarkResource));
    QVERIFY2(!light.isEmpty(), LightResource);
    QVERIFY2(!dark.isEmpty(), DarkResource);
    QVERIFY(parseSheet(light).ok);
    QVERIFY(parseSheet(dark).ok);
    // The style the program runs with; the sheets are drawn on top of it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestStyleSheets::cleanup()
{
    qApp->setStyleSheet(QString());
}

void TestStyleSheets::addSheetRows()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::newRow("light") << light;
    QTest::newRow("dark") << dark;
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

void TestStyleSheets::sheetSizes_data()
{
    addSheetRows();
}

void TestStyleSheets::sheetSizes()
{
    QFETCH(QByteArray, sheet);
    const ParsedSheet parsed = parseSheet(sheet);
    QVERIFY2(parsed.ok, qPrintable(parsed.error));
    int selectors = 0;
    int declarations = 0;
    for (const Rule &rule : parsed.rules) {
        selectors += rule.selectors.size();
        declarations += rule.declarations.size();
    }
    QCOMPARE(parsed.rules.size(), 51);
    QCOMPARE(selectors, 62);
    QCOMPARE(declarations, 154);
}

void TestStyleSheets::rules_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("selectors");
    QTest::addColumn<QStringList>("lightDeclarations");
    QTest::addColumn<QStringList>("darkDeclarations");
    int index = 0;
    for (const ExpectedRule &rule : expectedRules) {
        const QString selector = QString::fromLatin1(rule.selector);
        QTest::addRow("%02d %s", index + 1, rule.selector)
                << index << selector.split(QLatin1String(", ")) << expand(rule.declarations, false)
                << expand(rule.declarations, true);
        ++index;
    }
}

void TestStyleSheets::rules()
{
    QFETCH(int, index);
    QFETCH(QStringList, selectors);
    QFETCH(QStringList, lightDeclarations);
    QFETCH(QStringList, darkDeclarations);

    const ParsedSheet lightSheet = parseSheet(light);
    const ParsedSheet darkSheet = parseSheet(dark);
    QVERIFY(index < lightSheet.rules.size());
    QVERIFY(index < darkSheet.rules.size());
    QCOMPARE(lightSheet.rules.at(index).selectors, selectors);
    QCOMPARE(darkSheet.rules.at(index).selectors, selectors);
    QCOMPARE(declarationTexts(lightSheet.rules.at(index)), lightDeclarations);
    QCOMPARE(declarationTexts(darkSheet.rules.at(index)), darkDeclarations);
}

void TestStyleSheets::darkDiffersOnlyInColours()
{
    const ParsedSheet lightSheet = parseSheet(light);
    const ParsedSheet darkSheet = parseSheet(dark);
    QCOMPARE(darkSheet.rules.size(), lightSheet.rules.size());
    int differingColours = 0;
    for (qsizetype r = 0; r < lightSheet.rules.size(); ++r) {
        const Rule &lightRule = lightSheet.rules.at(r);
        const Rule &darkRule = darkSheet.rules.at(r);
        QCOMPARE(darkRule.selectors, lightRule.selectors);
        QCOMPARE(darkRule.declarations.size(), lightRule.declarations.size());
        for (qsizetype d = 0; d < lightRule.declarations.size(); ++d) {
            const Declaration &lightDeclaration = lightRule.declarations.at(d);
            const Declaration &darkDeclaration = darkRule.declarations.at(d);
            QCOMPARE(darkDeclaration.property, lightDeclaration.property);
            // With the colours taken out, the values are the same text.
            QString lightShape = lightDeclaration.value;
            QString darkShape = darkDeclaration.value;
            lightShape.replace(colourPattern(), QStringLiteral("#colour"));
            darkShape.replace(colourPattern(), QStringLiteral("#colour"));
            QCOMPARE(darkShape, lightShape);
            const QStringList lightColours = coloursIn(lightDeclaration.value);
            const QStringList darkColours = coloursIn(darkDeclaration.value);
            for (qsizetype c = 0; c < lightColours.size(); ++c) {
                if (lightColours.at(c).compare(darkColours.at(c), Qt::CaseInsensitive) != 0)
                    ++differingColours;
            }
        }
    }
    // Every colour of the light sheet has another value in the dark one.
    QCOMPARE(differingColours, 84);
}

void TestStyleSheets::colours_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QStringList>("palette");
    QTest::addColumn<QString>("letterCase");

    QTest::newRow("light") << light
                           << QStringList {"#333333", "#f0f0f0", "#ffffff", "#e0e0e0", "#e8e8e8",
                                           "#d0d0d0", "#c0c0c0", "#b8b8b8", "#b0b0b0", "#a0a0a0",
                                           "#909090", "#808080", "#80b0e0"}
                           << QStringLiteral("^#[0-9a-f]{6}$");
    QTest::newRow("dark") << dark
                          << QStringList {"#EBEBF5", "#FFFFFF", "#1C1C1E", "#2C2C2E", "#3A3A3C",
                                          "#48484A", "#545458", "#636366", "#0A84FF"}
                          << QStringLiteral("^#[0-9A-F]{6}$");
}

void TestStyleSheets::colours()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, palette);
    QFETCH(QString, letterCase);

    const QRegularExpression caseRule(letterCase);
    const ParsedSheet parsed = parseSheet(sheet);
    QSet<QString> used;
    for (const Rule &rule : parsed.rules) {
        for (const Declaration &declaration : rule.declarations) {
            const QStringList colours = coloursIn(declaration.value);
            // No colour in another notation (#fff, rgb(...)) hides beside the six-digit ones.
            QCOMPARE(declaration.value.count(QLatin1Char('#')), colours.size());
            QVERIFY2(!declaration.value.contains(QLatin1String("rgb")),
                     qPrintable(declaration.value));
            for (const QString &colour : colours) {
                QVERIFY2(caseRule.match(colour).hasMatch(),
                         qPrintable(rule.selectors.join(QLatin1String(", ")) + QLatin1String(": ") +
                                    colour));
                used.insert(colour);
            }
        }
    }
    QStringList usedSorted = used.values();
    usedSorted.sort();
    palette.sort();
    QCOMPARE(usedSorted, palette);
}

void TestStyleSheets::asciiWithLineFeeds_data()
{
    addSheetRows();
}

void TestStyleSheets::asciiWithLineFeeds()
{
    QFETCH(QByteArray, sheet);
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        const auto byte = static_cast<unsigned char>(sheet.at(i));
        QVERIFY2(byte < 0x80, qPrintable(QStringLiteral("non-ASCII byte at %1").arg(i)));
        QVERIFY2(byte != '\r', qPrintable(QStringLiteral("carriage return at %1").arg(i)));
    }
    QVERIFY(sheet.endsWith('\n'));
    QVERIFY(!sheet.endsWith("\n\n"));
    // Read as UTF-8 or as Latin-1, the sheet is the same text.
    QCOMPARE(QString::fromUtf8(sheet), QString::fromLatin1(sheet));
}

void TestStyleSheets::comments_data()
{
    addSheetRows();
}

void TestStyleSheets::comments()
{
    QFETCH(QByteArray, sheet);
    const ParsedSheet parsed = parseSheet(sheet);
    const qsizetype sectionCount = std::size(sections);
    QCOMPARE(parsed.comments.size(), sectionCount + 1);

    // The title: the first line of the file, a comment on its own.
    const QByteArray firstLine = sheet.left(sheet.indexOf('\n'));
    QVERIFY2(firstLine.startsWith("/* ") && firstLine.endsWith(" */"), firstLine.constData());
    QCOMPARE(firstLine.count("*/"), 1);
    QCOMPARE(parsed.comments.first().rulesBefore, 0);
    QVERIFY(parsed.comments.first().text.startsWith(QLatin1String("Pellidor")));

    for (qsizetype i = 0; i < sectionCount; ++i) {
        const Comment &comment = parsed.comments.at(i + 1);
        QCOMPARE(comment.text, QString::fromLatin1(sections[i].title));
        QCOMPARE(comment.rulesBefore, sections[i].firstRule - 1);
    }
}

void TestStyleSheets::fontFamilyStartsWithInterfaceFont_data()
{
    addSheetRows();
}

void TestStyleSheets::fontFamilyStartsWithInterfaceFont()
{
    QFETCH(QByteArray, sheet);
    const ParsedSheet parsed = parseSheet(sheet);
    QVERIFY(!parsed.rules.isEmpty());
    const Rule &base = parsed.rules.first();
    QCOMPARE(base.selectors, QStringList {QStringLiteral("QWidget")});
    QString family;
    for (const Declaration &declaration : base.declarations) {
        if (declaration.property == QLatin1String("font-family"))
            family = declaration.value;
    }
    QCOMPARE(family.section(QLatin1Char(','), 0, 0).trimmed(), QStringLiteral("\"DejaVu Sans\""));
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
