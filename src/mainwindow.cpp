#include "mainwindow.h"

#include "figurefit.h"
#include "helpdialog.h"

#include <QAction>
#include <QDebug>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// The window cannot be resized, so each row of the display card has a fixed width.
constexpr int WindowWidth = 445;
constexpr int WindowHeight = 640;

// The widest horizontal advance among `texts` in `font`, in pixels; 0 for an empty list.
int maxTextWidth(const QStringList &texts, const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &text : texts) {
        const int width = metrics.horizontalAdvance(text);
        if (width > widest)
            widest = width;
    }
    return widest;
}

void setFontPixelSizeAndWeight(QWidget *widget, int pixelSize, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
}

// One row of the display card: a caption at the left, its value at the right.
QHBoxLayout *addDisplayRow(QVBoxLayout *cardLayout, QLabel *caption, QLabel *value)
{
    auto *row = new QHBoxLayout;
    row->addWidget(caption);
    row->addStretch();
    row->addWidget(value);
    cardLayout->addLayout(row);
    return row;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent, Qt::WindowFlags())
{
    setWindowIcon(QIcon(QStringLiteral(":/AppIcon-512.png")));

    auto *central = new QWidget(this);

    qDebug().noquote() << "MainWindow constructed";

    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->setSpacing(16);
    mainLayout->setContentsMargins(16, 16, 16, 16);

    buildTopRow(central, mainLayout);
    buildHelpMenu();
    buildDisplayCard(central, mainLayout);
    buildModeRow(central, mainLayout);
    QHBoxLayout *optionsRow = buildOptionsRow(central);
    addDarkModeBox(central, optionsRow, mainLayout);
    buildKeypad(central, mainLayout);

    setCentralWidget(central);
    setWindowTitle(QStringLiteral("Pellidor"));

    updateLabels();
    updateDisplay();
    applyTheme();

    setFixedSize(WindowWidth, WindowHeight);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildTopRow(QWidget *central, QVBoxLayout *mainLayout)
{
    auto *topRow = new QHBoxLayout;
    topRow->addStretch();

    helpButton = new QPushButton(QStringLiteral("?"), central);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    helpButton->setFixedSize(32, 32);
    helpButton->setToolTip(QStringLiteral("Help"));
    QFont helpFont(QStringLiteral("DejaVu Sans"));
    helpFont.setPixelSize(18);
    helpFont.setWeight(QFont::Bold);
    helpButton->setFont(helpFont);
    connect(helpButton, &QPushButton::clicked, this, &MainWindow::showHelp);

    topRow->addWidget(helpButton);
    mainLayout->addLayout(topRow);
}

void MainWindow::buildHelpMenu()
{
    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("Help"));
    QAction *helpAction = helpMenu->addAction(QStringLiteral("Help..."));
    helpAction->setShortcut(QKeySequence::HelpContents);
    connect(helpAction, &QAction::triggered, this, &MainWindow::showHelp);
}

void MainWindow::buildDisplayCard(QWidget *central, QVBoxLayout *mainLayout)
{
    displayCard = new QWidget(central);
    displayCard->setObjectName(QStringLiteral("displayCard"));
    auto *cardLayout = new QVBoxLayout(displayCard);
    cardLayout->setSpacing(10);
    cardLayout->setContentsMargins(16, 16, 16, 16);

    const Qt::Alignment valueAlignment = Qt::AlignRight | Qt::AlignVCenter;

    inputCaptionLabel = new QLabel(QStringLiteral("Enter eAG below (mg/dl)"), displayCard);
    inputValueLabel = new QLabel(QStringLiteral("0"), displayCard);
    setFontPixelSizeAndWeight(inputValueLabel, InputFigurePixelSize, QFont::Bold);
    inputValueLabel->setAlignment(valueAlignment);
    addDisplayRow(cardLayout, inputCaptionLabel, inputValueLabel);

    auto *spacer = new QWidget(displayCard);
    spacer->setFixedHeight(8);
    spacer->setStyleSheet(QStringLiteral("background: transparent;"));
    cardLayout->addWidget(spacer);

    result1CaptionLabel = new QLabel(QStringLiteral("NGSP HbA1c (%)"), displayCard);
    result1ValueLabel = new QLabel(QStringLiteral("0"), displayCard);
    setFontPixelSizeAndWeight(result1ValueLabel, ResultFigurePixelSize, QFont::Medium);
    result1ValueLabel->setAlignment(valueAlignment);
    addDisplayRow(cardLayout, result1CaptionLabel, result1ValueLabel);

    result2CaptionLabel = new QLabel(QStringLiteral("IFCC HbA1c (mmol/mol)"), displayCard);
    result2ValueLabel = new QLabel(QStringLiteral("0"), displayCard);
    setFontPixelSizeAndWeight(result2ValueLabel, ResultFigurePixelSize, QFont::Medium);
    result2ValueLabel->setAlignment(valueAlignment);
    addDisplayRow(cardLayout, result2CaptionLabel, result2ValueLabel);

    // Room for every caption a label can show and for the longest typed number, measured
    // once so that the card does not shift when the mode, the units or the theme change.
    inputCaptionLabel->setMinimumWidth(maxTextWidth({QStringLiteral("Enter HbA1c below (mmol/mol)"),
                                                     QStringLiteral("Enter HbA1c below (%)"),
                                                     QStringLiteral("Enter eAG below (mmol/L)"),
                                                     QStringLiteral("Enter eAG below (mg/dl)")},
                                                    inputCaptionLabel->font()));
    result1CaptionLabel->setMinimumWidth(maxTextWidth(
            {QStringLiteral("Calculated eAG (mg/dl)"), QStringLiteral("NGSP HbA1c (%)")},
            result1CaptionLabel->font()));
    result2CaptionLabel->setMinimumWidth(maxTextWidth(
            {QStringLiteral("Calculated eAG (mmol/L)"), QStringLiteral("IFCC HbA1c (mmol/mol)")},
            result2CaptionLabel->font()));

    const QString longestNumber = QStringLiteral("999.99");
    const QFontMetrics inputMetrics(inputValueLabel->font());
    // The padding is measured in the large input font for all three values.
    const int padding = inputMetrics.horizontalAdvance(QStringLiteral("   "));
    inputValueLabel->setMinimumWidth(inputMetrics.horizontalAdvance(longestNumber) + padding);
    const QFontMetrics resultMetrics(result1ValueLabel->font());
    const int resultWidth = resultMetrics.horizontalAdvance(longestNumber) + padding;
    result1ValueLabel->setMinimumWidth(resultWidth);
    result2ValueLabel->setMinimumWidth(resultWidth);

    mainLayout->addWidget(displayCard);
}

void MainWindow::updateDisplay()
{
    showInputFigure(input.isEmpty() ? QStringLiteral("0") : input);
    if (!justCalculated)
        showResultFigures(QStringLiteral("0"), QStringLiteral("0"));
}

void MainWindow::showInputFigure(const QString &figure)
{
    showFigure(inputValueLabel, inputCaptionLabel, InputFigurePixelSize, figure);
}

void MainWindow::showResultFigures(const QString &first, const QString &second)
{
    showFigure(result1ValueLabel, result1CaptionLabel, ResultFigurePixelSize, first);
    showFigure(result2ValueLabel, result2CaptionLabel, ResultFigurePixelSize, second);
}

void MainWindow::showFigure(QLabel *valueLabel, const QLabel *captionLabel, int ownPixelSize,
                            const QString &figure)
{
    // Until the theme has styled the card nothing is measured: the window's first figures
    // are all "0", and applyTheme fits them once the sheets are set.
    if (valueLabel->styleSheet().isEmpty()) {
        valueLabel->setText(figure);
        return;
    }
    QFont font = valueLabel->font();
    font.setPixelSize(ownPixelSize);
    const FittedFigure fitted = fitFigure(figure, font, figureRoom(captionLabel));
    // A figure drawn smaller keeps the height of its row, so that nothing below it moves; that
    // minimum height is also what marks a label whose sheet carries a smaller size. A figure
    // at its own size on a label without one, the every-day case, leaves the sheet alone.
    const bool drawnSmaller = fitted.pixelSize != ownPixelSize;
    if (drawnSmaller || valueLabel->minimumHeight() > 0) {
        const QString sheet = figureSheet(valueLabel, fitted.pixelSize, ownPixelSize);
        if (valueLabel->styleSheet() != sheet)
            valueLabel->setStyleSheet(sheet);
        valueLabel->setMinimumHeight(drawnSmaller ? QFontMetrics(font).height() : 0);
    }
    valueLabel->setText(fitted.text);
}

int MainWindow::figureRoom(const QLabel *captionLabel) const
{
    const QMargins outer = centralWidget()->layout()->contentsMargins();
    const QMargins card = displayCard->layout()->contentsMargins();
    const int rowWidth = WindowWidth - outer.left() - outer.right() - card.left() - card.right();
    // The caption keeps its whole text in the font its sheet gives it (a label's size hint is
    // never below its minimum width); the figure may take the rest of the row, less the
    // spacing that the rows take from the card.
    captionLabel->ensurePolished();
    return rowWidth - captionLabel->sizeHint().width() - displayCard->layout()->spacing();
}

void MainWindow::showHelp()
{
    HelpDialog dialog(this);
    dialog.exec();
}
