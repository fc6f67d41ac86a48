/*
 * Builds the help window from one fixed table of rows, read top to bottom. Each row's kind picks
 * how its label is made, whether as wrapped body text, a bold underlined heading, a clickable link
 * or the version line. The labels are stacked in a column inside a scroll area, so long text
 * scrolls instead of growing the dialog. A "Done" button below the scroll area accepts the dialog.
 */
#include "helpdialog.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Each kind has its own case in the constructor's switch, and the label pointer there starts as
// null, so a new kind needs a case of its own.
enum class LabelKind { Title, Version, Plain, Link, Heading, Body };

struct HelpRow
{
    LabelKind kind;
    // Converted with QString::fromUtf8 before use; the Version row's text carries a %1 that the
    // constructor fills.
    const char *text; // UTF-8
};

// The column, top to bottom.
const HelpRow HelpRows[] = {
        {LabelKind::Title, "Pellidor \u2014 Glucose/HbA1c Calculator"},
        {LabelKind::Version, "Version %1"},
        {LabelKind::Plain, "Made by Marvent. Results are estimates, not medical advice."},
        {LabelKind::Link,
         "<a href=\"mailto:pellidor@marvent.example\">pellidor@marvent.example</a>"},
        {LabelKind::Link,
         "<a href=\"https://marvent.example/pellidor\">https://marvent.example/pellidor</a>"},
        {LabelKind::Heading, "Usage"},
        {LabelKind::Body,
         "Pellidor calculates estimated HbA1c and estimated average blood glucose. It accepts "
         "numeric entries via a single input field. The calculations performed vary based on the "
         "state of the checkbox/radiobuttons described below."},
        {LabelKind::Body,
         "UK (IFCC) checkbox: Causes Pellidor to input/output values in mmol/L and mmol/mol."},
        {LabelKind::Body,
         "Calculate eAG radiobutton: Calculate eAG from input HbA1c value. The result will be "
         "mg/dl or mmol/L depending on the state of the UK (IFCC) checkbox."},
        {LabelKind::Body,
         "Calculate HbA1c radiobutton: Calculate HbA1c from input eAG value. The result will be "
         "in percent or mmol/mol depending on the position of the UK (IFCC) checkbox."},
        {LabelKind::Heading, "Terminology"},
        {LabelKind::Body, "NGSP: National Glycohemoglobin Standardization Program"},
        {LabelKind::Body,
         "IFCC: The International Federation of Clinical Chemistry and Laboratory Medicine"},
        {LabelKind::Body, "mg/dl: milligrams per deciliter (weight)"},
        {LabelKind::Body, "mmol/L: millimoles per litre (volume)"},
        {LabelKind::Body, "eAG: estimated average glucose"},
        {LabelKind::Body, "ADAG: A1c-derived average glucose"},
        {LabelKind::Body, "HbA1c: % Glycated hemoglobin (NGSP)"},
        {LabelKind::Body, "HbA1c: mmol/mol Glycated hemoglobin (IFCC)"},
        {LabelKind::Heading, "Formulas"},
        {LabelKind::Body, "This software uses the 2008 ADAG Study Group formulas"},
        {LabelKind::Body, "Compute eAG: (28.7 \u00D7 A1c) \u2013 46.7"},
        {LabelKind::Body, "Compute A1c: (eAG + 46.7) / 28.7"},
        {LabelKind::Body, "mg/dl to mmol/L: mg/dl / 18"},
        {LabelKind::Body, "mmol/L to mg/dl: mmol/L \u00D7 18"},
        {LabelKind::Body, "NGSP = (0.09148 \u00D7 IFCC) + 2.152"},
        {LabelKind::Body, "IFCC = (10.93 \u00D7 NGSP) - 23.50 (mmol/mol)"},
        {LabelKind::Heading, "About HbA1c"},
        {LabelKind::Body,
         "Glycated hemoglobin (hemoglobin A1c) is a form of hemoglobin that is measured primarily "
         "to identify the average plasma glucose concentration over prolonged periods of time."},
        {LabelKind::Body, "A high A1c represents poor glucose control."},
        {LabelKind::Body,
         "However, a good HbA1c still hides a history of recent hypoglycemia, or even spikes of "
         "hyperglycemia."},
        {LabelKind::Body,
         "Regular blood glucose monitoring is still the best method for the analysis of overall "
         "vascular health with respect to blood sugar control."},
};

// Falls back to a fixed version string when the application has set none, so the Version row never
// shows an empty number.
QString applicationVersionOrDefault()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("2.0") : version;
}

} // namespace

// The column is rebuilt from HelpRows on every construction, so a change to the table shows up the
// next time the dialog opens.
HelpDialog::HelpDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Help"));
    setMinimumSize(480, 520);
    resize(520, 600);

    auto *outerLayout = new QVBoxLayout(this);

    auto *scrollArea = new QScrollArea(this);
    // A resizable scroll widget is stretched to the viewport's width, so word-wrapped labels wrap
    // at the visible width and scroll only vertically.
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    outerLayout->addWidget(scrollArea);

    // The content widget is made without a parent; setWidget below gives its ownership to the
    // scroll area.
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setSpacing(14);
    contentLayout->setContentsMargins(16, 16, 16, 16);

    for (const HelpRow &row : HelpRows) {
        const QString text = QString::fromUtf8(row.text);
        QLabel *label = nullptr;
        switch (row.kind) {
        case LabelKind::Title:
            label = makeBodyLabel(text, true, false, false);
            break;
        case LabelKind::Version:
            // arg replaces the %1 in "Version %1" with the application's version or the fallback.
            label = new QLabel(text.arg(applicationVersionOrDefault()));
            break;
        case LabelKind::Plain:
            label = new QLabel(text);
            break;
        case LabelKind::Link:
            label = new QLabel(text);
            // Link labels are not word-wrapped. Clicking one hands its address to the desktop's
            // handler, and TextBrowserInteraction lets the link be reached and opened from the
            // keyboard.
            label->setOpenExternalLinks(true);
            label->setTextInteractionFlags(Qt::TextBrowserInteraction);
            break;
        case LabelKind::Heading:
            label = makeHeadingLabel(text);
            break;
        case LabelKind::Body:
            label = makeBodyLabel(text, false, false, false);
            break;
        }
        contentLayout->addWidget(label);
    }
    // Keeps the labels packed at the top when the window is taller than the column.
    contentLayout->addStretch();
    // Set after all the labels are added, so the scroll area takes in the finished column at once.
    scrollArea->setWidget(content);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto *doneButton = new QPushButton(QStringLiteral("Done"), this);
    // As the default button, Done is pressed by Enter from anywhere in the dialog.
    doneButton->setDefault(true);
    // accept closes the dialog and ends the exec loop of whoever opened it.
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
    buttonRow->addWidget(doneButton);
    outerLayout->addLayout(buttonRow);
}

HelpDialog::~HelpDialog() = default;

// Every call in this file passes false for underline and openLinks, so body labels are wrapped and
// selectable but their links do not open.
QLabel *HelpDialog::makeBodyLabel(const QString &text, bool bold, bool underline, bool openLinks)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    if (openLinks)
        label->setOpenExternalLinks(true);
    QFont font = label->font();
    if (bold)
        font.setWeight(QFont::Bold);
    // Set explicitly, so that a body label never inherits an underline.
    font.setUnderline(underline);
    label->setFont(font);
    return label;
}

// Headings are bold and underlined, unlike body labels, and are not word-wrapped, so each stays on
// a single line.
QLabel *HelpDialog::makeHeadingLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    font.setUnderline(true);
    label->setFont(font);
    return label;
}
