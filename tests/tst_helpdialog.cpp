// The help window: its texts and how each kind of label behaves, its size and scrolling, how it
// closes, its links, and the three ways the main window opens it (each a fresh modal dialog that
// is gone once closed).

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

#include <functional>
#include <memory>

namespace {

enum class Kind { Title, Plain, Link, Heading, Body };

const int LabelCount = 32;
const int TextBrowserFlags = 13;

// The fixed texts of the column by row (1-based). Rows 3 to 5 are the maker's own notice and
// addresses; their content is checked by its form rather than word for word.
struct ExpectedRow
{
    Kind kind;
    const char *text; // UTF-8; nullptr for the maker's rows
};

const ExpectedRow ExpectedRows[LabelCount] = {
        {Kind::Title, "Pellidor \u2014 Glucose/HbA1c Calculator"},
        {Kind::Plain, "Version 2.0"},
        {Kind::Plain, nullptr},
        {Kind::Link, nullptr},
        {Kind::Link, nullptr},
        {Kind::Heading, "Usage"},
        {Kind::Body,
         "Pellidor calculates estimated HbA1c and estimated average blood glucose. It accepts "
         "numeric entries via a single input field. The calculations performed vary based on the "
         "state of the checkbox/radiobuttons described below."},
        {Kind::Body,
         "UK (IFCC) checkbox: Causes Pellidor to input/output values in mmol/L and mmol/mol."},
        {Kind::Body,
         "Calculate eAG radiobutton: Calculate eAG from input HbA1c value. The result will be "
         "mg/dl or mmol/L depending on the state of the UK (IFCC) checkbox."},
        {Kind::Body,
         "Calculate HbA1c radiobutton: Calculate HbA1c from input eAG value. The result will be "
         "in percent or mmol/mol depending on the position of the UK (IFCC) checkbox."},
        {Kind::Heading, "Terminology"},
        {Kind::Body, "NGSP: National Glycohemoglobin Standardization Program"},
        {Kind::Body,
         "IFCC: The International Federation of Clinical Chemistry and Laboratory Medicine"},
        {Kind::Body, "mg/dl: milligrams per deciliter (weight)"},
        {Kind::Body, "mmol/L: millimoles per litre (volume)"},
        {Kind::Body, "eAG: estimated average glucose"},
        {Kind::Body, "ADAG: A1c-derived average glucose"},
        {Kind::Body, "HbA1c: % Glycated hemoglobin (NGSP)"},
        {Kind::Body, "HbA1c: mmol/mol Glycated hemoglobin (IFCC)"},
        {Kind::Heading, "Formulas"},
        {Kind::Body, "This software uses the 2008 ADAG Study Group formulas"},
        {Kind::Body, "Compute eAG: (28.7 \u00D7 A1c) \u2013 46.7"},
        {Kind::Body, "Compute A1c: (eAG + 46.7) / 28.7"},
        {Kind::Body, "mg/dl to mmol/L: mg/dl / 18"},
        {Kind::Body, "mmol/L to mg/dl: mmol/L \u00D7 18"},
        {Kind::Body, "NGSP = (0.09148 \u00D7 IFCC) + 2.152"},
        {Kind::Body, "IFCC = (10.93 \u00D7 NGSP) - 23.50 (mmol/mol)"},
        {Kind::Heading, "About HbA1c"},
        {Kind::Body,
         "Glycated hemoglobin (hemoglobin A1c) is a form of hemoglobin that is measured primarily "
         "to identify the average plasma glucose concentration over prolonged periods of time."},
        {Kind::Body, "A high A1c represents poor glucose control."},
        {Kind::Body,
         "However, a good HbA1c still hides a history of recent hypoglycemia, or even spikes of "
         "hyperglycemia."},
        {Kind::Body,
         "Regular blood glucose monitoring is still the best method for the analysis of overall "
         "vascular health with respect to blood sugar control."},
};

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Title:
        return "title";
    case Kind::Plain:
        return "plain";
    case Kind::Link:
        return "link";
    case Kind::Heading:
        return "heading";
    case Kind::Body:
        return "body";
    }
    return "?";
}

bool wrapsText(Kind kind)
{
    return kind == Kind::Title || kind == Kind::Body;
}

QByteArray rowTag(int row)
{
    return QByteArray::number(row).rightJustified(2, '0') + ' ' +
            kindName(ExpectedRows[row - 1].kind);
}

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

} // namespace

Q_DECLARE_METATYPE(Kind)

// Stands in for the desktop's link handlers.
class UrlReceiver : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl &url) { urls.append(url); }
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
    void labelTexts_data();
    void labelTexts();
    void makersNoticeIsOnePlainLine();
    void linkRowsAreAnchorsToReservedAddresses_data();
    void linkRowsAreAnchorsToReservedAddresses();
    void labelBehaviourFollowsKind_data();
    void labelBehaviourFollowsKind();
    void labelFontsFollowApplicationFont_data();
    void labelFontsFollowApplicationFont();
    void versionLine_data();
    void versionLine();
    void narrowingRewrapsOnlyWrappingLabels_data();
    void narrowingRewrapsOnlyWrappingLabels();
    void longColumnScrollsAndDoneStaysVisible();
    void tallWindowKeepsLabelsAtTheTop();
    void doneIsDefaultAndAccepts();
    void keyCloses_data();
    void keyCloses();
    void tabStopsOnSelectableLabelsOnly();
    void clickingLinkHandsUrlToDesktop_data();
    void clickingLinkHandsUrlToDesktop();
    void keyboardActivatesEmailLink();
    void mouseSelectsTextOfInteractiveLabelsOnly_data();
    void mouseSelectsTextOfInteractiveLabelsOnly();
    void setsNoStyleOfItsOwn();
    void takesApplicationPalette();
    void kindFontsHoldUnderApplicationStyleSheet();
    void eachWayInOpensOneFreshModalDialog_data();
    void eachWayInOpensOneFreshModalDialog();

private:
    HelpDialog &sharedDialog();
    // Label `row` (counted from 1) of the shared dialog, or nullptr when the column is not whole.
    QLabel *sharedDialogLabel(int row);

    UrlReceiver urlReceiver;
    // One dialog serves all rows of a data-driven test that only looks at it, or leaves
    // nothing behind that another row could see; it never outlives that test function.
    std::unique_ptr<HelpDialog> dialogOfFunction;
    QByteArray functionOfDialog;
    QMap<bool, QList<QFont>> labelFontsUnder;
    QList<QSize> wideLabelSizes;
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
    dialogOfFunction.reset();
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void HelpDialogTest::init()
{
    if (functionOfDialog != QTest::currentTestFunction())
        dialogOfFunction.reset();
    if (qstrcmp(QTest::currentTestFunction(), "labelFontsFollowApplicationFont") != 0)
        labelFontsUnder.clear();
    if (qstrcmp(QTest::currentTestFunction(), "narrowingRewrapsOnlyWrappingLabels") != 0)
        wideLabelSizes.clear();
}

HelpDialog &HelpDialogTest::sharedDialog()
{
    if (!dialogOfFunction) {
        dialogOfFunction = std::make_unique<HelpDialog>();
        functionOfDialog = QTest::currentTestFunction();
    }
    return *dialogOfFunction;
}

QLabel *HelpDialogTest::sharedDialogLabel(int row)
{
    const HelpParts parts = partsOf(sharedDialog());
    return parts.labels.size() == LabelCount ? parts.labels.at(row - 1) : nullptr;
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
}

void HelpDialogTest::labelTexts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    for (int row = 1; row <= LabelCount; ++row) {
        if (const char *text = ExpectedRows[row - 1].text)
            QTest::newRow(rowTag(row)) << row << QString::fromUtf8(text);
    }
}

void HelpDialogTest::labelTexts()
{
    QFETCH(int, row);
    QFETCH(QString, text);

    QLabel *label = sharedDialogLabel(row);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
}

void HelpDialogTest::makersNoticeIsOnePlainLine()
{
    QLabel *noticeLabel = sharedDialogLabel(3);
    QVERIFY(noticeLabel);
    const QString notice = noticeLabel->text();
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

    QLabel *label = sharedDialogLabel(row);
    QVERIFY(label);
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

void HelpDialogTest::labelBehaviourFollowsKind_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Kind>("kind");
    for (int row = 1; row <= LabelCount; ++row)
        QTest::newRow(rowTag(row)) << row << ExpectedRows[row - 1].kind;
}

void HelpDialogTest::labelBehaviourFollowsKind()
{
    QFETCH(int, row);
    QFETCH(Kind, kind);

    QLabel *label = sharedDialogLabel(row);
    QVERIFY(label);
    const QLabel bareLabel;

    QCOMPARE(label->wordWrap(), wrapsText(kind));

    const bool interactive = kind == Kind::Title || kind == Kind::Link || kind == Kind::Body;
    if (interactive) {
        QCOMPARE(int(label->textInteractionFlags()), TextBrowserFlags);
        QCOMPARE(label->textInteractionFlags(), Qt::TextBrowserInteraction);
    } else {
        QCOMPARE(label->textInteractionFlags(), bareLabel.textInteractionFlags());
        QCOMPARE(label->textInteractionFlags(), Qt::LinksAccessibleByMouse);
    }
    QCOMPARE(label->openExternalLinks(), kind == Kind::Link);

    // A label that links can be reached by keyboard is a tab stop.
    if (label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard)
        QCOMPARE(label->focusPolicy(), Qt::StrongFocus);
    else
        QCOMPARE(label->focusPolicy(), bareLabel.focusPolicy());

    // Wrapping shows in the height a narrower width needs.
    const int oneLine = label->fontMetrics().horizontalAdvance(label->text());
    if (kind != Kind::Link) {
        const int wide = label->heightForWidth(oneLine + 50);
        const int narrow = label->heightForWidth(oneLine / 3);
        if (wrapsText(kind))
            QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 vs %2").arg(narrow).arg(wide)));
        else
            QCOMPARE(narrow, wide);
    }
}

void HelpDialogTest::labelFontsFollowApplicationFont_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("lightUnderlinedApplicationFont");
    for (int row = 1; row <= LabelCount; ++row) {
        const Kind kind = ExpectedRows[row - 1].kind;
        QTest::newRow(rowTag(row) + ", regular application font") << row << kind << false;
        QTest::newRow(rowTag(row) + ", light underlined application font") << row << kind << true;
    }
}

void HelpDialogTest::labelFontsFollowApplicationFont()
{
    QFETCH(int, row);
    QFETCH(Kind, kind);
    QFETCH(bool, lightUnderlinedApplicationFont);

    // The labels take family and size from the application font. Only the kinds that set
    // weight or underline differ from it; a light, underlined application font shows which
    // of them set what, and that the body labels turn an inherited underline off.
    QFont applicationFont = QApplication::font();
    applicationFont.setPixelSize(15);
    applicationFont.setWeight(lightUnderlinedApplicationFont ? QFont::Light : QFont::Normal);
    applicationFont.setUnderline(lightUnderlinedApplicationFont);

    // The fonts the labels have while that application font is in force, taken once for all
    // rows of the same application font.
    QList<QFont> &labelFonts = labelFontsUnder[lightUnderlinedApplicationFont];
    if (labelFonts.isEmpty()) {
        const auto restoreFont =
                qScopeGuard([saved = QApplication::font()] { QApplication::setFont(saved); });
        QApplication::setFont(applicationFont);
        HelpDialog dialog;
        for (QLabel *label : partsOf(dialog).labels)
            labelFonts.append(label->font());
    }
    QCOMPARE(labelFonts.size(), LabelCount);
    const QFont font = labelFonts.at(row - 1);

    QCOMPARE(font.family(), applicationFont.family());
    QCOMPARE(font.pixelSize(), 15);
    QCOMPARE(font.italic(), false);
    switch (kind) {
    case Kind::Title:
        QCOMPARE(int(font.weight()), 700);
        QCOMPARE(font.underline(), false);
        break;
    case Kind::Heading:
        QCOMPARE(int(font.weight()), 700);
        QCOMPARE(font.underline(), true);
        break;
    case Kind::Body:
        QCOMPARE(font.weight(), applicationFont.weight());
        QCOMPARE(font.underline(), false);
        break;
    case Kind::Plain:
    case Kind::Link:
        QCOMPARE(font.weight(), applicationFont.weight());
        QCOMPARE(font.underline(), applicationFont.underline());
        break;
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

void HelpDialogTest::narrowingRewrapsOnlyWrappingLabels_data()
{
    labelBehaviourFollowsKind_data();
}

void HelpDialogTest::narrowingRewrapsOnlyWrappingLabels()
{
    QFETCH(int, row);
    QFETCH(Kind, kind);

    HelpDialog &dialog = sharedDialog();
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    QLabel *label = parts.labels.at(row - 1);
    const int oneLineWidth = label->fontMetrics().horizontalAdvance(
            kind == Kind::Link ? soleAnchor(label->text()).text : label->text());

    // Once for all rows: the labels' sizes in a window wide enough for every text to fit on
    // one line; then the window is narrowed to its minimum width and stays so.
    if (wideLabelSizes.isEmpty()) {
        dialog.resize(2500, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        settle();
        for (QLabel *each : parts.labels)
            wideLabelSizes.append(each->size());
        dialog.resize(480, 600);
        settle();
    }
    QCOMPARE(dialog.width(), 480);
    QVERIFY(wideLabelSizes.at(row - 1).width() > oneLineWidth);
    const int wideHeight = wideLabelSizes.at(row - 1).height();
    const int narrowHeight = label->height();

    const bool textNoLongerFits = oneLineWidth > label->width();
    if (wrapsText(kind)) {
        QCOMPARE(narrowHeight, label->heightForWidth(label->width()));
        if (textNoLongerFits)
            QVERIFY2(narrowHeight > wideHeight,
                     qPrintable(QStringLiteral("%1 -> %2").arg(wideHeight).arg(narrowHeight)));
        else
            QCOMPARE(narrowHeight, wideHeight);
    } else {
        QVERIFY(!textNoLongerFits);
        QCOMPARE(narrowHeight, wideHeight);
    }

    // The long texts must really have been re-wrapped for this to show anything.
    if (row == 7 || row == 29 || row == 32)
        QVERIFY(textNoLongerFits);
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

void HelpDialogTest::doneIsDefaultAndAccepts()
{
    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QVERIFY(parts.doneButton);
    QVERIFY(parts.doneButton->isDefault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::mouseClick(parts.doneButton, Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void HelpDialogTest::keyCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("doneClicks");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter accepts through Done")
            << int(Qt::Key_Return) << 1 << int(QDialog::Accepted);
    QTest::newRow("Escape rejects") << int(Qt::Key_Escape) << 0 << int(QDialog::Rejected);
}

void HelpDialogTest::keyCloses()
{
    QFETCH(int, key);
    QFETCH(int, doneClicks);
    QFETCH(int, result);
    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QVERIFY(parts.doneButton);
    QVERIFY(showActive(dialog));

    QSignalSpy doneClicked(parts.doneButton, &QPushButton::clicked);
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::keyClick(dialog.windowHandle(), Qt::Key(key));
    QCOMPARE(doneClicked.count(), doneClicks);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
}

void HelpDialogTest::tabStopsOnSelectableLabelsOnly()
{
    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    QVERIFY(parts.doneButton);
    QVERIFY(showActive(dialog));

    parts.doneButton->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), parts.doneButton);

    // Once round the tab chain, from "Done" back to it; a label may take several presses
    // (one per link inside it).
    QList<int> rowsVisited;
    for (int press = 0; press < 200; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        if (focus == parts.doneButton)
            break;
        const int row = parts.labels.indexOf(qobject_cast<QLabel *>(focus)) + 1;
        if (row > 0 && (rowsVisited.isEmpty() || rowsVisited.constLast() != row))
            rowsVisited.append(row);
    }
    QCOMPARE(QApplication::focusWidget(), parts.doneButton);

    QList<int> expected;
    for (int row = 1; row <= LabelCount; ++row) {
        const Kind kind = ExpectedRows[row - 1].kind;
        if (kind == Kind::Title || kind == Kind::Link || kind == Kind::Body)
            expected.append(row);
    }
    QCOMPARE(rowsVisited, expected);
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

void HelpDialogTest::mouseSelectsTextOfInteractiveLabelsOnly_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("selectable");
    for (int row = 1; row <= LabelCount; ++row) {
        const Kind kind = ExpectedRows[row - 1].kind;
        QTest::newRow(rowTag(row))
                << row << (kind == Kind::Title || kind == Kind::Link || kind == Kind::Body);
    }
}

void HelpDialogTest::mouseSelectsTextOfInteractiveLabelsOnly()
{
    QFETCH(int, row);
    QFETCH(bool, selectable);

    HelpDialog &dialog = sharedDialog();
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    QLabel *label = parts.labels.at(row - 1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    parts.scrollArea->ensureWidgetVisible(label);
    settle();
    QVERIFY(!label->hasSelectedText());

    // Drag across the first line of the text.
    const QRect contents = label->contentsRect();
    const int y = contents.top() + label->fontMetrics().height() / 2;
    const int width = qMin(contents.width() - 2,
                           label->fontMetrics().horizontalAdvance(label->text().left(12)));
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(contents.left() + 1, y));
    QTest::mouseMove(label, QPoint(contents.left() + width / 2, y));
    QTest::mouseMove(label, QPoint(contents.left() + width, y));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(contents.left() + width, y));

    QCOMPARE(label->hasSelectedText(), selectable);
    if (selectable)
        QVERIFY(!label->selectedText().isEmpty());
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

void HelpDialogTest::kindFontsHoldUnderApplicationStyleSheet()
{
    // The application-wide sheet names the font family for every widget; the weight and
    // underline each kind of label sets must survive it.
    const auto restorePalette =
            qScopeGuard([saved = QApplication::palette()] { QApplication::setPalette(saved); });
    applyApplicationStyle(*qApp);
    const auto clearSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QVERIFY(!qApp->styleSheet().isEmpty());

    HelpDialog dialog;
    const HelpParts parts = partsOf(dialog);
    QCOMPARE(parts.labels.size(), LabelCount);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.styleSheet().isEmpty());

    for (int row = 1; row <= LabelCount; ++row) {
        const QFont font = parts.labels.at(row - 1)->font();
        const QByteArray where = rowTag(row);
        switch (ExpectedRows[row - 1].kind) {
        case Kind::Title:
            QVERIFY2(font.weight() == QFont::Bold && !font.underline(), where.constData());
            break;
        case Kind::Heading:
            QVERIFY2(font.weight() == QFont::Bold && font.underline(), where.constData());
            break;
        case Kind::Body:
        case Kind::Plain:
        case Kind::Link:
            QVERIFY2(font.weight() == QFont::Normal && !font.underline(), where.constData());
            break;
        }
    }
}

void HelpDialogTest::eachWayInOpensOneFreshModalDialog_data()
{
    QTest::addColumn<QString>("wayIn");
    QTest::addColumn<QString>("closing");
    const QStringList waysIn = {QStringLiteral("help button"), QStringLiteral("menu entry"),
                                QStringLiteral("shortcut")};
    const QStringList closings = {QStringLiteral("accept"), QStringLiteral("reject"),
                                  QStringLiteral("Escape")};
    for (const QString &wayIn : waysIn) {
        for (const QString &closing : closings)
            QTest::newRow(qPrintable(wayIn + QStringLiteral(", ") + closing)) << wayIn << closing;
    }
}

void HelpDialogTest::eachWayInOpensOneFreshModalDialog()
{
    QFETCH(QString, wayIn);
    QFETCH(QString, closing);

    MainWindow window;
    MainWindowInspector inspector(window);
    QVERIFY(showActive(window));

    QMenu *helpMenu = nullptr;
    for (QAction *action : window.menuBar()->actions()) {
        if (action->menu() && action->text() == QStringLiteral("Help"))
            helpMenu = action->menu();
    }
    QVERIFY(helpMenu);
    QAction *helpAction = nullptr;
    for (QAction *action : helpMenu->actions()) {
        if (action->text() == QStringLiteral("Help..."))
            helpAction = action;
    }
    QVERIFY(helpAction);
    QCOMPARE(helpAction->shortcut(), QKeySequence(QKeySequence::HelpContents));
#ifdef Q_OS_LINUX
    QCOMPARE(helpAction->shortcut(), QKeySequence(Qt::Key_F1));
#endif

    auto openHelp = [&] {
        if (wayIn == QStringLiteral("help button")) {
            QTest::mouseClick(inspector.helpButton(), Qt::LeftButton);
        } else if (wayIn == QStringLiteral("menu entry")) {
            QTest::mouseClick(window.menuBar(), Qt::LeftButton, Qt::NoModifier,
                              window.menuBar()->actionGeometry(helpMenu->menuAction()).center());
            QTRY_VERIFY(helpMenu->isVisible());
            QTest::mouseClick(helpMenu, Qt::LeftButton, Qt::NoModifier,
                              helpMenu->actionGeometry(helpAction).center());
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
        bool isHelpDialog = false;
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
            seen.isHelpDialog = qobject_cast<HelpDialog *>(modal) != nullptr;
            seen.parent = modal->parent();
            seen.applicationModal = modal->windowModality() == Qt::ApplicationModal;
            seen.helpDialogsOnWindow = window.findChildren<HelpDialog *>().size();
            seen.carriesMark = modal->property(mark).isValid();
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (dialog) {
                const HelpParts parts = partsOf(*dialog);
                if (parts.scrollArea) {
                    seen.scrollValue = parts.scrollArea->verticalScrollBar()->value();
                    seen.scrollMaximum = parts.scrollArea->verticalScrollBar()->maximum();
                }
                seen.anyTextSelected = false;
                for (QLabel *label : parts.labels)
                    seen.anyTextSelected = seen.anyTextSelected || label->hasSelectedText();
                if (scrollAndMark) {
                    // Leave the first window scrolled down with a selection, to show that
                    // nothing of it reaches the next one.
                    if (parts.scrollArea) {
                        QScrollBar *bar = parts.scrollArea->verticalScrollBar();
                        bar->setValue(bar->maximum());
                    }
                    if (!parts.labels.isEmpty())
                        parts.labels.constFirst()->setSelection(0, 8);
                    modal->setProperty(mark, true);
                }
            }
            if (closing == QStringLiteral("accept") && dialog)
                dialog->accept();
            else if (closing == QStringLiteral("reject") && dialog)
                dialog->reject();
            else
                QTest::keyClick(modal->windowHandle(), Qt::Key_Escape);
        });
        openHelp();
        // Back from the slot: the dialog has been closed and destroyed.
        QCOMPARE(closer.handled, 1);
        QVERIFY(!closer.forcedClose);
    };

    Seen first;
    runOnce(first, true);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(first.className, QByteArray("HelpDialog"));
    QVERIFY(first.isHelpDialog);
    QCOMPARE(first.parent, static_cast<QObject *>(&window));
    QVERIFY(first.applicationModal);
    QCOMPARE(first.helpDialogsOnWindow, 1);
    QCOMPARE(first.scrollValue, 0);
    QVERIFY(first.scrollMaximum > 0);
    QVERIFY(!first.anyTextSelected);
    QVERIFY(!first.carriesMark);
    QVERIFY(first.dialog.isNull());
    QVERIFY(window.findChildren<HelpDialog *>().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());

    // The main window is as it was and answers again.
    QVERIFY(window.isVisible());
    QCOMPARE(inspector.inputValueLabel()->text(), QStringLiteral("0"));
    // A desktop's window manager hands activation back to the main window; the test platforms
    // have none, so the test does it.
    QVERIFY(showActive(window));

    Seen second;
    runOnce(second, false);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(second.isHelpDialog);
    QCOMPARE(second.parent, static_cast<QObject *>(&window));
    QCOMPARE(second.helpDialogsOnWindow, 1);
    QVERIFY(!second.carriesMark);
    QCOMPARE(second.scrollValue, 0);
    QVERIFY(!second.anyTextSelected);
    QVERIFY(second.dialog.isNull());
    QVERIFY(window.findChildren<HelpDialog *>().isEmpty());
}

PELLIDOR_TEST_MAIN(HelpDialogTest)

#include "tst_helpdialog.moc"
