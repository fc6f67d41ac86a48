// The help window: its size and column, each label's text and the look and behaviour of its
// kind, the version line, scrolling, how it closes, its links, its style, and the three ways the
// main window opens it (each a fresh modal dialog that is gone once closed).

#include "appearance.h"
#include "helpdialog.h"
#include "mainwindow.h"
#include "mainwindowinspector.h"
#include "startup.h"
#include "testsupport.h"

#include <QAction>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

enum class Underline { AsApplicationFont, Off, On };

// What a kind of label looks like and what it lets the user do.
struct LabelKind
{
    const char *name;
    bool wraps; // re-wraps to the width of the column
    // Text selectable with the mouse, links reachable by mouse and keyboard, and so a tab stop.
    bool browsable;
    bool opensLinks; // a clicked link goes to the desktop's handler
    bool bold; // weight 700; otherwise the application font's weight
    Underline underline;
};

const LabelKind Title = {"title", true, true, false, true, Underline::Off};
const LabelKind Plain = {"plain", false, false, false, false, Underline::AsApplicationFont};
const LabelKind Link = {"link", false, true, true, false, Underline::AsApplicationFont};
const LabelKind Heading = {"heading", false, false, false, true, Underline::On};
const LabelKind Body = {"body", true, true, false, false, Underline::Off};

const int LabelCount = 32;

// The column, top to bottom. Rows 3 to 5 are the maker's own notice and addresses; their
// content is checked by its form rather than word for word.
struct ExpectedRow
{
    const LabelKind &kind;
    const char *text; // UTF-8; nullptr for the maker's rows
};

const ExpectedRow ExpectedRows[LabelCount] = {
        {Title, "Pellidor \u2014 Glucose/HbA1c Calculator"},
        {Plain, "Version 2.0"},
        {Plain, nullptr},
        {Link, nullptr},
        {Link, nullptr},
        {Heading, "Usage"},
        {Body,
         "Pellidor calculates estimated HbA1c and estimated average blood glucose. It accepts "
         "numeric entries via a single input field. The calculations performed vary based on the "
         "state of the checkbox/radiobuttons described below."},
        {Body,
         "UK (IFCC) checkbox: Causes Pellidor to input/output values in mmol/L and mmol/mol."},
        {Body,
         "Calculate eAG radiobutton: Calculate eAG from input HbA1c value. The result will be "
         "mg/dl or mmol/L depending on the state of the UK (IFCC) checkbox."},
        {Body,
         "Calculate HbA1c radiobutton: Calculate HbA1c from input eAG value. The result will be "
         "in percent or mmol/mol depending on the position of the UK (IFCC) checkbox."},
        {Heading, "Terminology"},
        {Body, "NGSP: National Glycohemoglobin Standardization Program"},
        {Body, "IFCC: The International Federation of Clinical Chemistry and Laboratory Medicine"},
        {Body, "mg/dl: milligrams per deciliter (weight)"},
        {Body, "mmol/L: millimoles per litre (volume)"},
        {Body, "eAG: estimated average glucose"},
        {Body, "ADAG: A1c-derived average glucose"},
        {Body, "HbA1c: % Glycated hemoglobin (NGSP)"},
        {Body, "HbA1c: mmol/mol Glycated hemoglobin (IFCC)"},
        {Heading, "Formulas"},
        {Body, "This software uses the 2008 ADAG Study Group formulas"},
        {Body, "Compute eAG: (28.7 \u00D7 A1c) \u2013 46.7"},
        {Body, "Compute A1c: (eAG + 46.7) / 28.7"},
        {Body, "mg/dl to mmol/L: mg/dl / 18"},
        {Body, "mmol/L to mg/dl: mmol/L \u00D7 18"},
        {Body, "NGSP = (0.09148 \u00D7 IFCC) + 2.152"},
        {Body, "IFCC = (10.93 \u00D7 NGSP) - 23.50 (mmol/mol)"},
        {Heading, "About HbA1c"},
        {Body,
         "Glycated hemoglobin (hemoglobin A1c) is a form of hemoglobin that is measured primarily "
         "to identify the average plasma glucose concentration over prolonged periods of time."},
        {Body, "A high A1c represents poor glucose control."},
        {Body,
         "However, a good HbA1c still hides a history of recent hypoglycemia, or even spikes of "
         "hyperglycemia."},
        {Body,
         "Regular blood glucose monitoring is still the best method for the analysis of overall "
         "vascular health with respect to blood sugar control."},
};

// The widgets of one dialog, found through its layouts as a user sees them.
struct HelpParts
{
    QScrollArea *scrollArea = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    QList<QLabel *> labels; // top to bottom
    QPushButton *doneButton = nullptr;
};

HelpParts partsOf(QDialog &dialog)
{
    HelpParts parts;
    parts.scrollArea = dialog.findChild<QScrollArea *>();
    if (parts.scrollArea && parts.scrollArea->widget())
        parts.contentLayout = qobject_cast<QVBoxLayout *>(parts.scrollArea->widget()->layout());
    if (parts.contentLayout) {
        for (int i = 0; i < parts.contentLayout->count(); ++i) {
            if (auto *label = qobject_cast<QLabel *>(parts.contentLayout->itemAt(i)->widget()))
                parts.labels.append(label);
        }
    }
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    if (buttons.size() == 1)
        parts.doneButton = buttons.constFirst();
    return parts;
}

// The one anchor of a link label's rich text: its target and its visible text. Empty when the
// text holds anything but exactly one anchor.
struct Anchor
{
    QString href;
    QString text;
};

Anchor soleAnchor(const QString &richText)
{
    QTextDocument document;
    document.setHtml(richText);
    Anchor anchor;
    int fragments = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            ++fragments;
            anchor.href = fragment.charFormat().anchorHref();
            anchor.text = fragment.text();
        }
    }
    if (fragments != 1 || document.toPlainText() != anchor.text)
        return {};
    return anchor;
}

// The text a label shows: the visible text of a link, else the label's text.
QString shownText(const QLabel &label)
{
    const Anchor anchor = soleAnchor(label.text());
    return anchor.href.isEmpty() ? label.text() : anchor.text;
}

// Domains reserved for examples and documentation, which reach nobody.
bool isReservedExampleHost(const QString &host)
{
    const QString h = host.toLower();
    static const QStringList reserved = {QStringLiteral("example.com"),
                                         QStringLiteral("example.net"),
                                         QStringLiteral("example.org"), QStringLiteral("example")};
    for (const QString &domain : reserved) {
        if (h == domain || h.endsWith(QLatin1Char('.') + domain))
            return true;
    }
    return false;
}

// Shows a window and makes it the active one, as a click on it would; without a window
// manager (offscreen, bare Xvfb) nothing else activates it.
bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Runs inside the nested event loop of QDialog::exec(): waits for the application-modal
// window, hands it to `whileOpen` (which looks at it and closes it), and, should it still be
// open a while later, rejects it so that a faulty dialog fails the test instead of hanging it.
class ModalWindowCloser
{
public:
    explicit ModalWindowCloser(std::function<void(QWidget *)> whileOpen)
        : whileOpen(std::move(whileOpen))
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { poll(); });
        timer.start();
    }

    int handled = 0;
    bool forcedClose = false;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (handled > 0)
                timer.stop();
            return;
        }
        if (modal != lastHandled) {
            lastHandled = modal;
            ticksOpen = 0;
            ++handled;
            whileOpen(modal);
        } else if (++ticksOpen > 200) {
            forcedClose = true;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    }

    std::function<void(QWidget *)> whileOpen;
    QTimer timer;
    QPointer<QWidget> lastHandled;
    int ticksOpen = 0;
};

// The ways a user closes the help window.
enum class Closing { DoneClicked, Enter, Escape, CloseButton };

void closeAsUser(QDialog &dialog, Closing closing)
{
    switch (closing) {
    case Closing::DoneClicked:
        if (QPushButton *done = partsOf(dialog).doneButton)
            QTest::mouseClick(done, Qt::LeftButton);
        break;
    case Closing::Enter:
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        break;
    case Closing::Escape:
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
        break;
    case Closing::CloseButton:
        // What the window manager sends for the title bar's close button.
        dialog.close();
        break;
    }
}

// The "Help..." entry of the window's "Help" menu, or nullptr.
QAction *helpAction(MainWindow &window, QMenu **menu)
{
    for (QAction *menuAction : window.menuBar()->actions()) {
        if (!menuAction->menu() || menuAction->text() != QStringLiteral("Help"))
            continue;
        for (QAction *action : menuAction->menu()->actions()) {
            if (action->text() == QStringLiteral("Help...")) {
                *menu = menuAction->menu();
                return action;
            }
        }
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Underline)
Q_DECLARE_METATYPE(Closing)

// Stands in for the desktop's link handlers.
class UrlReceiver : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl &url) { urls.append(url); }
};

// One help window that every row of the label table looks at, built under a light, underlined
// 15-pixel application font: a label that follows the application font shows it, and a label
// that sets its own weight or underline stands out. What the rows compare is taken once.
struct LabelTableWindow
{
    QFont savedApplicationFont = QApplication::font();
    QFont applicationFont;
    // The label fonts of a second window built under the application style sheet.
    QList<QFont> fontsUnderStyleSheet;
    std::unique_ptr<HelpDialog> dialog;
    QList<QLabel *> labels;
    // In a window wide enough for every text on one line; the window is then narrowed to its
    // minimum width.
    QList<QSize> wideSizes;
    // The rows Tab stops on, going once round from "Done" back to it.
    QList<int> tabStops;

    ~LabelTableWindow()
    {
        dialog.reset();
        QApplication::setFont(savedApplicationFont);
    }
};

class HelpDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowTitleAndSizes();
    void columnHoldsThirtyTwoLabelsPackedAtTheTop();
    void eachLabelShowsItsTextInTheWayOfItsKind_data();
    void eachLabelShowsItsTextInTheWayOfItsKind();
    void makersNoticeIsOnePlainLine();
    void linkRowsAreAnchorsToReservedAddresses_data();
    void linkRowsAreAnchorsToReservedAddresses();
    void versionLine_data();
    void versionLine();
    void longColumnScrollsAndDoneStaysVisible();
    void tallWindowKeepsLabelsAtTheTop();
    void clickingLinkHandsUrlToDesktop_data();
    void clickingLinkHandsUrlToDesktop();
    void keyboardActivatesEmailLink();
    void setsNoStyleOfItsOwn();
    void takesApplicationPalette();
    void eachWayInOpensAFreshModalHelpWindow_data();
    void eachWayInOpensAFreshModalHelpWindow();
    void eachWayToCloseEndsTheHelpWindow_data();
    void eachWayToCloseEndsTheHelpWindow();

private:
    void buildLabelTableWindow();

    UrlReceiver urlReceiver;
    // Lives for the rows of eachLabelShowsItsTextInTheWayOfItsKind only.
    std::unique_ptr<LabelTableWindow> labelTableWindow;
};

void HelpDialogTest::initTestCase()
{
    // As the program's start does.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    installInterfaceFont();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &urlReceiver, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urlReceiver, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &urlReceiver, "openUrl");
}

void HelpDialogTest::cleanupTestCase()
{
    labelTableWindow.reset();
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void HelpDialogTest::init()
{
    if (qstrcmp(QTest::currentTestFunction(), "eachLabelShowsItsTextInTheWayOfItsKind") != 0)
        labelTableWindow.reset();
}

void HelpDialogTest::cleanup()
{
    urlReceiver.urls.clear();
    // A failed check must not leave a modal window behind for the next test.
    for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i)
        QApplication::activeModalWidget()->close();
}

void HelpDialogTest::windowTitleAndSizes()
{
    QWidget parent;
    HelpDialog dialog(&parent);
    QCOMPARE(dialog.parentWidget(), &parent);
    QVERIFY(dialog.isWindow());
    QCOMPARE(dialog.windowFlags(), QDialog(&parent).windowFlags());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Help"));
    QCOMPARE(dialog.minimumSize(), QSize(480, 520));
    QCOMPARE(dialog.size(), QSize(520, 600));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(520, 600));

    dialog.resize(300, 300);
    settle();
    QCOMPARE(dialog.size(), QSize(480, 520));
}

void HelpDialogTest::columnHoldsThirtyTwoLabelsPackedAtTheTop()
{
    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QVERIFY(parts.scrollArea);
    QVERIFY(parts.contentLayout);
    QCOMPARE(parts.scrollArea->parentWidget(), static_cast<QWidget *>(&dialog));
    QVERIFY(parts.scrollArea->widgetResizable());
    QCOMPARE(parts.scrollArea->frameShape(), QFrame::NoFrame);
    QCOMPARE(parts.scrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(parts.scrollArea->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    QCOMPARE(parts.contentLayout->spacing(), 14);
    QCOMPARE(parts.contentLayout->contentsMargins(), QMargins(16, 16, 16, 16));
    // Only labels, then the stretch that keeps them at the top.
    QCOMPARE(parts.contentLayout->count(), LabelCount + 1);
    QCOMPARE(parts.labels.size(), LabelCount);
    QVERIFY(parts.contentLayout->itemAt(LabelCount)->spacerItem());
    for (QLabel *label : parts.labels) {
        QCOMPARE(label->parentWidget(), parts.scrollArea->widget());
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }

    QVERIFY(parts.doneButton);
    QCOMPARE(parts.doneButton->text(), QStringLiteral("Done"));
    QCOMPARE(parts.doneButton->parentWidget(), static_cast<QWidget *>(&dialog));
    QVERIFY(parts.doneButton->isDefault());
}

void HelpDialogTest::buildLabelTableWindow()
{
    auto table = std::make_unique<LabelTableWindow>();
    table->applicationFont = QApplication::font();
    table->applicationFont.setPixelSize(15);
    table->applicationFont.setWeight(QFont::Light);
    table->applicationFont.setUnderline(true);
    QApplication::setFont(table->applicationFont);

    {
        // The application style sheet names a font family for every widget; the weight and
        // underline that a kind of label sets must survive it.
        const auto restorePalette =
                qScopeGuard([saved = QApplication::palette()] { QApplication::setPalette(saved); });
        const auto clearSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        applyApplicationStyle(*qApp);
        QVERIFY(!qApp->styleSheet().isEmpty());
        HelpDialog styled;
        styled.show();
        QVERIFY(QTest::qWaitForWindowExposed(&styled));
        for (QLabel *label : partsOf(styled).labels)
            table->fontsUnderStyleSheet.append(label->font());
    }
    QCOMPARE(table->fontsUnderStyleSheet.size(), LabelCount);

    table->dialog = std::make_unique<HelpDialog>();
    HelpDialog &dialog = *table->dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    QVERIFY(parts.doneButton);
    table->labels = parts.labels;

    dialog.resize(2500, 600);
    QVERIFY(showActive(dialog));
    settle();
    for (QLabel *label : parts.labels)
        table->wideSizes.append(label->size());
    dialog.resize(480, 600);
    settle();
    QCOMPARE(dialog.width(), 480);

    // Once round the tab chain, from "Done" back to it; a label may take several presses (one
    // per link inside it).
    parts.doneButton->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), parts.doneButton);
    for (int press = 0; press < 200; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        if (focus == parts.doneButton)
            break;
        const int row = parts.labels.indexOf(qobject_cast<QLabel *>(focus)) + 1;
        if (row > 0 && (table->tabStops.isEmpty() || table->tabStops.constLast() != row))
            table->tabStops.append(row);
    }
    QCOMPARE(QApplication::focusWidget(), parts.doneButton);
    // Top to bottom.
    QVERIFY(std::is_sorted(table->tabStops.cbegin(), table->tabStops.cend()));

    labelTableWindow = std::move(table);
}

void HelpDialogTest::eachLabelShowsItsTextInTheWayOfItsKind_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps");
    QTest::addColumn<bool>("browsable");
    QTest::addColumn<bool>("opensLinks");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<Underline>("underline");
    for (int row = 1; row <= LabelCount; ++row) {
        const ExpectedRow &expected = ExpectedRows[row - 1];
        const LabelKind &kind = expected.kind;
        const QByteArray tag = QByteArray::number(row).rightJustified(2, '0') + ' ' + kind.name;
        QTest::newRow(tag) << row << QString::fromUtf8(expected.text) << kind.wraps
                           << kind.browsable << kind.opensLinks << kind.bold << kind.underline;
    }
}

void HelpDialogTest::eachLabelShowsItsTextInTheWayOfItsKind()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    QFETCH(bool, browsable);
    QFETCH(bool, opensLinks);
    QFETCH(bool, bold);
    QFETCH(Underline, underline);

    if (!labelTableWindow)
        buildLabelTableWindow();
    QVERIFY(labelTableWindow);
    const LabelTableWindow &table = *labelTableWindow;
    QLabel *label = table.labels.at(row - 1);
    const QLabel bareLabel;

    if (!text.isNull())
        QCOMPARE(label->text(), text);

    // Family and size follow the application font; weight and underline are the kind's.
    const QFont &applicationFont = table.applicationFont;
    const QFont font = label->font();
    QCOMPARE(font.family(), applicationFont.family());
    QCOMPARE(font.pixelSize(), applicationFont.pixelSize());
    QCOMPARE(font.italic(), false);
    const int weight = bold ? 700 : int(applicationFont.weight());
    const bool underlined = underline == Underline::AsApplicationFont ? applicationFont.underline()
                                                                      : underline == Underline::On;
    QCOMPARE(int(font.weight()), weight);
    QCOMPARE(font.underline(), underlined);
    const QFont styledFont = table.fontsUnderStyleSheet.at(row - 1);
    QCOMPARE(int(styledFont.weight()), weight);
    QCOMPARE(styledFont.underline(), underlined);

    // Narrowing the window re-wraps the labels that wrap; the others keep one line.
    QCOMPARE(label->wordWrap(), wraps);
    const int oneLineWidth = label->fontMetrics().horizontalAdvance(shownText(*label));
    const QSize wideSize = table.wideSizes.at(row - 1);
    QVERIFY(wideSize.width() > oneLineWidth);
    const bool textNoLongerFits = oneLineWidth > label->width();
    if (wraps) {
        QCOMPARE(label->height(), label->heightForWidth(label->width()));
        if (textNoLongerFits)
            QVERIFY2(label->height() > wideSize.height(),
                     qPrintable(QStringLiteral("%1 -> %2")
                                        .arg(wideSize.height())
                                        .arg(label->height())));
        else
            QCOMPARE(label->height(), wideSize.height());
    } else {
        QVERIFY(!textNoLongerFits);
        QCOMPARE(label->height(), wideSize.height());
    }
    // A text wider than the whole window must have been re-wrapped for this to show anything.
    if (oneLineWidth > table.dialog->width())
        QVERIFY(textNoLongerFits);

    QCOMPARE(label->textInteractionFlags(),
             browsable ? Qt::TextBrowserInteraction : bareLabel.textInteractionFlags());
    QCOMPARE(label->openExternalLinks(), opensLinks);
    QCOMPARE(label->focusPolicy(), browsable ? Qt::StrongFocus : bareLabel.focusPolicy());
    QCOMPARE(table.tabStops.contains(row), browsable);

    // Dragging across the first line of the text selects it, or not.
    QScrollArea *scrollArea = table.dialog->findChild<QScrollArea *>();
    scrollArea->ensureWidgetVisible(label);
    settle();
    QVERIFY(!label->hasSelectedText());
    const QRect contents = label->contentsRect();
    const int y = contents.top() + label->fontMetrics().height() / 2;
    const int width = qMin(contents.width() - 2,
                           label->fontMetrics().horizontalAdvance(label->text().left(12)));
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(contents.left() + 1, y));
    QTest::mouseMove(label, QPoint(contents.left() + width / 2, y));
    QTest::mouseMove(label, QPoint(contents.left() + width, y));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(contents.left() + width, y));
    QCOMPARE(label->hasSelectedText(), browsable);
    if (browsable)
        QVERIFY(!label->selectedText().isEmpty());
}

void HelpDialogTest::makersNoticeIsOnePlainLine()
{
    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    const QString notice = parts.labels.at(2)->text();
    QVERIFY(!notice.trimmed().isEmpty());
    QVERIFY2(!notice.contains(QLatin1Char('\n')), qPrintable(notice));
    QVERIFY2(!Qt::mightBeRichText(notice), qPrintable(notice));
}

void HelpDialogTest::linkRowsAreAnchorsToReservedAddresses_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("04 e-mail") << 4 << QStringLiteral("mailto");
    QTest::newRow("05 web") << 5 << QStringLiteral("https");
}

void HelpDialogTest::linkRowsAreAnchorsToReservedAddresses()
{
    QFETCH(int, row);
    QFETCH(QString, scheme);

    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    QLabel *label = parts.labels.at(row - 1);
    QCOMPARE(label->textFormat(), Qt::AutoText);
    QVERIFY2(Qt::mightBeRichText(label->text()), qPrintable(label->text()));

    const Anchor anchor = soleAnchor(label->text());
    QVERIFY2(!anchor.href.isEmpty(), qPrintable(label->text()));
    const QUrl url(anchor.href, QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(anchor.href));
    QCOMPARE(url.scheme(), scheme);

    if (scheme == QLatin1String("mailto")) {
        QCOMPARE(anchor.href, QStringLiteral("mailto:") + anchor.text);
        const QRegularExpression address(QStringLiteral("^[A-Za-z0-9._%+-]+@([A-Za-z0-9.-]+)$"));
        const QRegularExpressionMatch match = address.match(anchor.text);
        QVERIFY2(match.hasMatch(), qPrintable(anchor.text));
        QVERIFY2(isReservedExampleHost(match.captured(1)), qPrintable(anchor.text));
    } else {
        QCOMPARE(anchor.href, anchor.text);
        QVERIFY2(isReservedExampleHost(url.host()), qPrintable(anchor.text));
    }
}

void HelpDialogTest::versionLine_data()
{
    QTest::addColumn<QString>("applicationVersion");
    QTest::addColumn<QString>("shown");
    QTest::newRow("set at start") << QStringLiteral("2.0") << QStringLiteral("Version 2.0");
    QTest::newRow("empty") << QString() << QStringLiteral("Version 2.0");
    QTest::newRow("other") << QStringLiteral("3.1-beta") << QStringLiteral("Version 3.1-beta");
    QTest::newRow("blank is not empty") << QStringLiteral(" ") << QStringLiteral("Version  ");
}

void HelpDialogTest::versionLine()
{
    QFETCH(QString, applicationVersion);
    QFETCH(QString, shown);

    const auto restoreVersion = qScopeGuard([saved = QCoreApplication::applicationVersion()] {
        QCoreApplication::setApplicationVersion(saved);
    });
    QCoreApplication::setApplicationVersion(applicationVersion);
    HelpDialog dialog;
    // Read once, when the window is built.
    QCoreApplication::setApplicationVersion(QStringLiteral("9.9"));

    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    QCOMPARE(parts.labels.at(1)->text(), shown);
}

void HelpDialogTest::longColumnScrollsAndDoneStaysVisible()
{
    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    QVERIFY(parts.doneButton);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    settle();

    QWidget *viewport = parts.scrollArea->viewport();
    QWidget *content = parts.scrollArea->widget();
    QScrollBar *vertical = parts.scrollArea->verticalScrollBar();
    QVERIFY(content->height() > viewport->height());
    QVERIFY(vertical->isVisible());
    QVERIFY(vertical->maximum() > 0);
    QCOMPARE(vertical->value(), 0);

    auto visibleInViewport = [viewport](QWidget *widget) {
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        return viewport->rect().contains(shown);
    };
    auto doneShownBelowColumn = [&] {
        const QRect done(parts.doneButton->mapTo(&dialog, QPoint(0, 0)), parts.doneButton->size());
        const QRect area(parts.scrollArea->mapTo(&dialog, QPoint(0, 0)), parts.scrollArea->size());
        return parts.doneButton->isVisible() && dialog.rect().contains(done) &&
                done.top() >= area.bottom() && done.right() > area.center().x();
    };

    QVERIFY(visibleInViewport(parts.labels.constFirst()));
    QVERIFY(!visibleInViewport(parts.labels.constLast()));
    QVERIFY(doneShownBelowColumn());

    vertical->setValue(vertical->maximum());
    settle();
    QVERIFY(!visibleInViewport(parts.labels.constFirst()));
    QVERIFY(visibleInViewport(parts.labels.constLast()));
    QVERIFY(doneShownBelowColumn());
}

void HelpDialogTest::tallWindowKeepsLabelsAtTheTop()
{
    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    dialog.resize(520, 4000);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    settle();

    QWidget *content = parts.scrollArea->widget();
    QCOMPARE(parts.scrollArea->verticalScrollBar()->maximum(), 0);
    QCOMPARE(content->height(), parts.scrollArea->viewport()->height());

    // Packed from the top margin down, 14 pixels apart; the free space lies below.
    int expectedTop = 16;
    for (QLabel *label : parts.labels) {
        QCOMPARE(label->y(), expectedTop);
        expectedTop = label->geometry().bottom() + 1 + 14;
    }
    QVERIFY(content->height() - parts.labels.constLast()->geometry().bottom() > 1000);
}

void HelpDialogTest::clickingLinkHandsUrlToDesktop_data()
{
    linkRowsAreAnchorsToReservedAddresses_data();
}

void HelpDialogTest::clickingLinkHandsUrlToDesktop()
{
    QFETCH(int, row);
    QFETCH(QString, scheme);

    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    QLabel *label = parts.labels.at(row - 1);
    const Anchor anchor = soleAnchor(label->text());
    QVERIFY(!anchor.href.isEmpty());
    QVERIFY(showActive(dialog));
    settle();

    QSignalSpy finished(&dialog, &QDialog::finished);
    // The anchor is the label's whole text, laid out from the left edge of its contents and
    // centred vertically: the middle of its first characters is on the link.
    const QRect contents = label->contentsRect();
    const int x = contents.left() + label->fontMetrics().horizontalAdvance(anchor.text.left(4));
    const QPoint onLink(x, contents.center().y());
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, onLink);

    QCOMPARE(urlReceiver.urls, QList<QUrl> {QUrl(anchor.href)});
    QCOMPARE(urlReceiver.urls.constFirst().scheme(), scheme);
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);
}

void HelpDialogTest::keyboardActivatesEmailLink()
{
    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    QLabel *emailLabel = parts.labels.at(3);
    const Anchor anchor = soleAnchor(emailLabel->text());
    QVERIFY(showActive(dialog));

    // From the title, Tab moves on to the e-mail label, and once more to the link inside it.
    parts.labels.constFirst()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), emailLabel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), emailLabel);

    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QCOMPARE(urlReceiver.urls, QList<QUrl> {QUrl(anchor.href)});
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);
}

void HelpDialogTest::setsNoStyleOfItsOwn()
{
    HelpDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QVERIFY(dialog.styleSheet().isEmpty());
    QVERIFY(!dialog.testAttribute(Qt::WA_SetPalette));
    QVERIFY(!dialog.testAttribute(Qt::WA_SetFont));
    QVERIFY(!dialog.testAttribute(Qt::WA_SetStyle));
    QVERIFY(dialog.objectName().isEmpty());
    const QList<QWidget *> children = dialog.findChildren<QWidget *>();
    QVERIFY(!children.isEmpty());
    for (QWidget *child : children) {
        const QByteArray name = child->metaObject()->className();
        QVERIFY2(child->styleSheet().isEmpty(), name.constData());
        QVERIFY2(!child->testAttribute(Qt::WA_SetPalette), name.constData());
        QVERIFY2(!child->testAttribute(Qt::WA_SetStyle), name.constData());
    }
    const HelpParts parts = partsOf(dialog);
    QVERIFY(parts.doneButton);
    QVERIFY(parts.doneButton->objectName().isEmpty());
    for (QLabel *label : parts.labels)
        QVERIFY(label->objectName().isEmpty());
}

void HelpDialogTest::takesApplicationPalette()
{
    const auto restorePalette =
            qScopeGuard([saved = QApplication::palette()] { QApplication::setPalette(saved); });
    QPalette palette = QApplication::palette();
    const QColor background(0x12, 0x34, 0x56);
    const QColor text(0xff, 0xee, 0x00);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    QApplication::setPalette(palette);

    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    settle();

    const QImage image = dialog.grab().toImage();
    // The dialog's margin beside the button row, and the column to the right of a short
    // heading, show the window colour.
    QCOMPARE(image.pixelColor(3, image.height() - 3), background);
    QLabel *heading = parts.labels.at(5);
    const QPoint besideHeading =
            heading->mapTo(&dialog, QPoint(heading->width() - 2, heading->height() / 2));
    QCOMPARE(image.pixelColor(besideHeading), background);

    // The title is drawn in the window text colour.
    QLabel *title = parts.labels.constFirst();
    const QRect titleRect(title->mapTo(&dialog, QPoint(0, 0)), title->size());
    bool textColourSeen = false;
    for (int y = titleRect.top(); y <= titleRect.bottom() && !textColourSeen; ++y) {
        for (int x = titleRect.left(); x <= titleRect.right() && !textColourSeen; ++x) {
            const QColor c = image.pixelColor(x, y);
            textColourSeen = c.red() > 0xe0 && c.green() > 0xd0 && c.blue() < 0x30;
        }
    }
    QVERIFY(textColourSeen);
}

void HelpDialogTest::eachWayInOpensAFreshModalHelpWindow_data()
{
    QTest::addColumn<QString>("wayIn");
    QTest::newRow("help button") << QStringLiteral("help button");
    QTest::newRow("Help... menu entry") << QStringLiteral("menu entry");
    QTest::newRow("F1") << QStringLiteral("shortcut");
}

void HelpDialogTest::eachWayInOpensAFreshModalHelpWindow()
{
    QFETCH(QString, wayIn);

    MainWindow window;
    MainWindowInspector inspector(window);
    QVERIFY(showActive(window));
    QMenu *helpMenu = nullptr;
    QAction *action = helpAction(window, &helpMenu);
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(QKeySequence::HelpContents));
#ifdef Q_OS_LINUX
    QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F1));
#endif

    auto openHelp = [&] {
        if (wayIn == QStringLiteral("help button")) {
            QTest::mouseClick(inspector.helpButton(), Qt::LeftButton);
        } else if (wayIn == QStringLiteral("menu entry")) {
            QTest::mouseClick(window.menuBar(), Qt::LeftButton, Qt::NoModifier,
                              window.menuBar()->actionGeometry(helpMenu->menuAction()).center());
            QTRY_VERIFY(helpMenu->isVisible());
            QTest::mouseClick(helpMenu, Qt::LeftButton, Qt::NoModifier,
                              helpMenu->actionGeometry(action).center());
        } else {
            const QKeyCombination key = QKeySequence(QKeySequence::HelpContents)[0];
            QTest::keyClick(&window, key.key(), key.keyboardModifiers());
        }
    };

    // What the running dialog looked like, recorded while it was open.
    struct Seen
    {
        QPointer<QWidget> dialog;
        QByteArray className;
        QObject *parent = nullptr;
        bool applicationModal = false;
        int helpDialogsOnWindow = 0;
        int scrollValue = -1;
        int scrollMaximum = -1;
        bool anyTextSelected = true;
        bool carriesMark = true;
    };
    const char *mark = "openedBefore";

    auto runOnce = [&](Seen &seen, bool scrollAndMark) {
        ModalWindowCloser closer([&](QWidget *modal) {
            seen.dialog = modal;
            seen.className = modal->metaObject()->className();
            seen.parent = modal->parent();
            seen.applicationModal = modal->windowModality() == Qt::ApplicationModal;
            seen.helpDialogsOnWindow = window.findChildren<HelpDialog *>().size();
            seen.carriesMark = modal->property(mark).isValid();
            auto *dialog = qobject_cast<HelpDialog *>(modal);
            if (!dialog)
                return;
            const HelpParts parts = partsOf(*dialog);
            if (parts.scrollArea) {
                seen.scrollValue = parts.scrollArea->verticalScrollBar()->value();
                seen.scrollMaximum = parts.scrollArea->verticalScrollBar()->maximum();
            }
            seen.anyTextSelected = false;
            for (QLabel *label : parts.labels)
                seen.anyTextSelected = seen.anyTextSelected || label->hasSelectedText();
            if (scrollAndMark) {
                // Leave the first window scrolled down with a selection, to show that nothing
                // of it reaches the next one.
                if (parts.scrollArea) {
                    QScrollBar *bar = parts.scrollArea->verticalScrollBar();
                    bar->setValue(bar->maximum());
                }
                if (!parts.labels.isEmpty())
                    parts.labels.constFirst()->setSelection(0, 8);
                modal->setProperty(mark, true);
            }
            closeAsUser(*dialog, Closing::DoneClicked);
        });
        openHelp();
        // Back from the slot: the dialog has been closed and destroyed.
        QCOMPARE(closer.handled, 1);
        QVERIFY(!closer.forcedClose);
        QVERIFY(seen.dialog.isNull());
        QVERIFY(window.findChildren<HelpDialog *>().isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(seen.className, QByteArray("HelpDialog"));
        QCOMPARE(seen.parent, static_cast<QObject *>(&window));
        QVERIFY(seen.applicationModal);
        QCOMPARE(seen.helpDialogsOnWindow, 1);
        // Built afresh: scrolled to the top, nothing selected, nothing left from before.
        QCOMPARE(seen.scrollValue, 0);
        QVERIFY(seen.scrollMaximum > 0);
        QVERIFY(!seen.anyTextSelected);
        QVERIFY(!seen.carriesMark);
    };

    Seen first;
    runOnce(first, true);
    if (QTest::currentTestFailed())
        return;

    // The main window is as it was and answers again.
    QVERIFY(window.isVisible());
    QCOMPARE(inspector.inputValueLabel()->text(), QStringLiteral("0"));
    // A desktop's window manager hands activation back to the main window; the test platforms
    // have none, so the test does it.
    QVERIFY(showActive(window));

    Seen second;
    runOnce(second, false);
}

void HelpDialogTest::eachWayToCloseEndsTheHelpWindow_data()
{
    QTest::addColumn<Closing>("closing");
    QTest::addColumn<int>("doneClicks");
    QTest::addColumn<int>("result");
    QTest::newRow("Done") << Closing::DoneClicked << 1 << int(QDialog::Accepted);
    QTest::newRow("Enter, through Done") << Closing::Enter << 1 << int(QDialog::Accepted);
    QTest::newRow("Escape") << Closing::Escape << 0 << int(QDialog::Rejected);
    QTest::newRow("close button") << Closing::CloseButton << 0 << int(QDialog::Rejected);
}

void HelpDialogTest::eachWayToCloseEndsTheHelpWindow()
{
    QFETCH(Closing, closing);
    QFETCH(int, doneClicks);
    QFETCH(int, result);

    MainWindow window;
    MainWindowInspector inspector(window);
    QVERIFY(showActive(window));

    int doneClicked = 0;
    int finished = 0;
    int finishedWith = -1;
    ModalWindowCloser closer([&](QWidget *modal) {
        auto *dialog = qobject_cast<HelpDialog *>(modal);
        if (!dialog)
            return;
        if (QPushButton *done = partsOf(*dialog).doneButton)
            QObject::connect(done, &QPushButton::clicked, done, [&] { ++doneClicked; });
        QObject::connect(dialog, &QDialog::finished, dialog, [&](int code) {
            ++finished;
            finishedWith = code;
        });
        closeAsUser(*dialog, closing);
    });
    QTest::mouseClick(inspector.helpButton(), Qt::LeftButton);

    // Back from the slot: closed as the user asked, and gone.
    QCOMPARE(closer.handled, 1);
    QVERIFY(!closer.forcedClose);
    QCOMPARE(doneClicked, doneClicks);
    QCOMPARE(finished, 1);
    QCOMPARE(finishedWith, result);
    QVERIFY(window.findChildren<HelpDialog *>().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

PELLIDOR_TEST_MAIN(HelpDialogTest)

#include "tst_helpdialog.moc"
