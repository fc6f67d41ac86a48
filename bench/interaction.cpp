// How long the calculator takes to answer each kind of input, drawing included, beside the
// floors measured in the same process: a bare label's setText with its repaint, and one full
// repaint of the window.
//
// Every operation is driven as a user would (a mouse click on the real widget) and then drawn
// synchronously, in one of two ways:
//   window repaint   posted layout requests are delivered, then QWidget::repaint() of the
//                    whole window: the operation plus a complete frame;
//   pending repaint  posted layout requests and the pending update request are delivered:
//                    the operation plus exactly the frame the event loop would draw next,
//                    only the parts that changed.
// Each sample times one operation; the figures are medians over many samples (after a few
// warm-up operations that are not counted). Untimed steps between samples put the window
// back into the state the operation starts from.
//
//   bench_interaction [--samples N] [--only TEXT]
//
// --only keeps the operations whose name contains TEXT (the floors always run): handy under a
// profiler.
//
// The window is shown on the offscreen platform unless QT_QPA_PLATFORM names another (xcb
// under Xvfb also works). Settings go to a temporary XDG_CONFIG_HOME: "Dark Mode" writes them.

#include "appearance.h"
#include "helpdialog.h"
#include "mainwindow.h"
#include "mainwindowinspector.h"
#include "startup.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int sampleCount = 300;
std::string onlyOperation;
constexpr int WarmupCount = 10;
// A slow operation stops sampling after this long, with at least MinimumSamples.
constexpr double SamplingBudgetSeconds = 4.0;
constexpr int MinimumSamples = 30;

struct Figure
{
    double medianUs = 0;
    double p10Us = 0;
    double p90Us = 0;
    int samples = 0;
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_interaction: %s\n", what);
    std::exit(2);
}

double percentile(const std::vector<double> &sorted, double p)
{
    const double position = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(position);
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double fraction = position - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

// Times `operation` once per sample, with `prepare` run untimed before each.
Figure measure(const std::function<void()> &prepare, const std::function<void()> &operation)
{
    auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < WarmupCount; ++i) {
        prepare();
        settle();
        operation();
    }
    std::vector<double> times;
    const Clock::time_point begin = Clock::now();
    for (int i = 0; i < sampleCount; ++i) {
        prepare();
        settle();
        const Clock::time_point start = Clock::now();
        operation();
        const Clock::time_point end = Clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        const double elapsed = std::chrono::duration<double>(end - begin).count();
        if (elapsed > SamplingBudgetSeconds && i + 1 >= MinimumSamples)
            break;
    }
    settle();
    std::sort(times.begin(), times.end());
    Figure figure;
    figure.medianUs = percentile(times, 0.5);
    figure.p10Us = percentile(times, 0.1);
    figure.p90Us = percentile(times, 0.9);
    figure.samples = static_cast<int>(times.size());
    return figure;
}

// The two ways of drawing after an operation (see the top of this file).
void windowRepaint(QWidget *window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window->repaint();
}

void pendingRepaint()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

void waitExposed(QWidget *widget)
{
    if (!QTest::qWaitForWindowExposed(widget))
        fail("a window was never exposed");
}

std::string format(double us)
{
    char text[32];
    if (us >= 1000)
        std::snprintf(text, sizeof text, "%.2f ms", us / 1000);
    else
        std::snprintf(text, sizeof text, "%.1f us", us);
    return text;
}

void printFloor(const char *name, const Figure &figure)
{
    const std::string range = format(figure.p10Us) + " - " + format(figure.p90Us);
    std::printf("  %-48s %10s   p10-p90 %s, %d samples\n", name, format(figure.medianUs).c_str(),
                range.c_str(), figure.samples);
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--samples" && i + 1 < argc)
            sampleCount = std::max(MinimumSamples, std::atoi(argv[++i]));
        else if (std::string(argv[i]) == "--only" && i + 1 < argc)
            onlyOperation = argv[++i];
    }

    // As the program starts, with the settings in a directory of this run's own.
    TestSupport::isolateSettings();
    TestSupport::useOffscreenUnlessChosen();
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/AppIcon-512.png")));
    installInterfaceFont();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The bare label: Fusion and the interface font, no style sheet. It is measured before the
    // application sheet goes in, and gone before the window exists, so that it adds nothing to
    // the re-styling the window's own operations cause.
    Figure bareLabelWindow;
    Figure bareLabelPending;
    {
        QLabel label(QStringLiteral("0"));
        label.setFixedSize(200, 50);
        label.show();
        waitExposed(&label);
        bool seven = false;
        auto setText = [&] {
            seven = !seven;
            label.setText(seven ? QStringLiteral("7") : QStringLiteral("0"));
        };
        bareLabelWindow = measure([] {},
                                  [&] {
                                      setText();
                                      windowRepaint(&label);
                                  });
        bareLabelPending = measure([] {},
                                   [&] {
                                       setText();
                                       pendingRepaint();
                                   });
    }

    applyApplicationStyle(app);

    // The same label under the application style sheet, for comparison.
    Figure styledLabelPending;
    {
        QLabel label(QStringLiteral("0"));
        label.setFixedSize(200, 50);
        label.show();
        waitExposed(&label);
        bool seven = false;
        styledLabelPending =
                measure([] {},
                        [&] {
                            seven = !seven;
                            label.setText(seven ? QStringLiteral("7") : QStringLiteral("0"));
                            pendingRepaint();
                        });
    }
    QCoreApplication::processEvents();

    MainWindow window;
    centreOnPrimaryScreen(window);
    window.show();
    waitExposed(&window);
    MainWindowInspector inspect(window);

    const Figure fullRepaint = measure([] {}, [&] { window.repaint(); });

    struct Operation
    {
        const char *name;
        std::function<void()> prepare;
        std::function<void()> run;
    };

    QPushButton *clearKey = inspect.key(QStringLiteral("C"));
    QPushButton *sevenKey = inspect.key(QStringLiteral("7"));
    QPushButton *equalsKey = inspect.equalsButton();
    check(clearKey && sevenKey && equalsKey, "keypad keys not found");

    auto typeNumber = [&](const QString &digits) {
        click(clearKey);
        for (const QChar c : digits)
            click(inspect.key(QString(c)));
    };

    std::vector<Operation> operations;
    operations.push_back({"digit press", [&] { click(clearKey); },
                          [&] {
                              click(sevenKey);
                              check(inspect.inputValueLabel()->text() == QLatin1String("7"),
                                    "the digit did not reach the display");
                          }});
    operations.push_back({"\"=\"", [&] { typeNumber(QStringLiteral("120")); },
                          [&] {
                              click(equalsKey);
                              check(inspect.justCalculated(), "\"=\" showed no result");
                          }});
    operations.push_back({"mode switch", [&] { typeNumber(QStringLiteral("65")); },
                          [&] {
                              const CalculationMode before = inspect.mode();
                              click(before == CalculateEag ? inspect.hba1cModeButton()
                                                           : inspect.eagModeButton());
                              check(inspect.mode() != before, "the mode did not change");
                          }});
    operations.push_back({"unit switch, result on show",
                          [&] {
                              if (!inspect.justCalculated()) {
                                  typeNumber(QStringLiteral("120"));
                                  click(equalsKey);
                              }
                          },
                          [&] {
                              const bool before = inspect.useUkUnits();
                              click(inspect.ukCheckBox());
                              check(inspect.useUkUnits() != before && inspect.justCalculated(),
                                    "the unit switch did not recompute");
                          }});
    operations.push_back({"Dark Mode toggle", [] {},
                          [&] {
                              const bool before = isDarkMode();
                              click(inspect.darkModeCheckBox());
                              check(isDarkMode() != before, "Dark Mode did not toggle");
                          }});
    operations.push_back({"help window opened and closed", [] {},
                          [&] {
                              HelpDialog dialog(&window);
                              dialog.show();
                              QWindow *handle = dialog.windowHandle();
                              if (!handle || !handle->isExposed())
                                  waitExposed(&dialog);
                              QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                              dialog.repaint();
                              dialog.close();
                          }});

    if (!onlyOperation.empty()) {
        operations.erase(
                std::remove_if(operations.begin(), operations.end(),
                               [](const Operation &operation) {
                                   return std::string(operation.name).find(onlyOperation) ==
                                           std::string::npos;
                               }),
                operations.end());
    }

    std::vector<Figure> withWindowRepaint;
    std::vector<Figure> withPendingRepaint;
    for (const Operation &operation : operations) {
        withWindowRepaint.push_back(measure(operation.prepare, [&] {
            operation.run();
            windowRepaint(&window);
        }));
        withPendingRepaint.push_back(measure(operation.prepare, [&] {
            operation.run();
            pendingRepaint();
        }));
    }
    // The steps of a Dark Mode toggle one by one, to show where its time goes. Each step runs
    // alone, so the window is put back in step with the box afterwards.
    Figure storeStep;
    Figure applicationStyleStep;
    Figure windowThemeStep;
    const bool darkSteps = std::any_of(operations.begin(), operations.end(), [](const auto &op) {
        return std::string(op.name) == "Dark Mode toggle";
    });
    if (darkSteps) {
        storeStep = measure([] {}, [] { setDarkMode(!isDarkMode()); });
        applicationStyleStep =
                measure([] { setDarkMode(!isDarkMode()); }, [&] { applyApplicationStyle(app); });
        windowThemeStep = measure(
                [&] {
                    setDarkMode(!isDarkMode());
                    applyApplicationStyle(app);
                },
                [&] { inspect.applyTheme(); });
        setDarkMode(inspect.darkModeCheckBox()->isChecked());
        applyApplicationStyle(app);
        inspect.applyTheme();
    }
    if (isDarkMode()) // leave the settings as the run found them
        click(inspect.darkModeCheckBox());

    std::printf("Interaction on the \"%s\" platform: medians of up to %d samples (%d warm-up)\n",
                qPrintable(QGuiApplication::platformName()), sampleCount, WarmupCount);
    std::printf("\nFloors\n");
    printFloor("bare QLabel: setText + repaint", bareLabelWindow);
    printFloor("bare QLabel: setText + pending repaint", bareLabelPending);
    printFloor("QLabel under the app sheet: setText + pending", styledLabelPending);
    printFloor("one full repaint of the window", fullRepaint);

    std::printf("\nOperations (a mouse click on the widget), each followed by\n");
    std::printf("  %-34s %22s   %22s\n", "", "window repaint", "pending repaint");
    std::printf("  %-34s %10s %11s   %10s %11s\n", "operation", "median", "/ full rep.", "median",
                "/ bare lab.");
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const Figure &whole = withWindowRepaint[i];
        const Figure &pending = withPendingRepaint[i];
        std::printf("  %-34s %10s %9.2f x   %10s %9.2f x\n", operations[i].name,
                    format(whole.medianUs).c_str(), whole.medianUs / fullRepaint.medianUs,
                    format(pending.medianUs).c_str(), pending.medianUs / bareLabelPending.medianUs);
    }

    if (darkSteps) {
        std::printf("\nDark Mode toggle, step by step (no repaint)\n");
        printFloor("setDarkMode: the settings write", storeStep);
        printFloor("applyApplicationStyle: app sheet + palette", applicationStyleStep);
        printFloor("applyTheme: the window's own sheets", windowThemeStep);
    }
    return 0;
}
