// Model-based test: random user actions go to the real window and to the model of
// entrymodel.h, and after every action the display card and the working state must agree. The
// walk must also reach the states listed in statesOf.
//
// Environment:
//   PELLIDOR_MODEL_SEED     seed of the action sequence (default 20261216)
//   PELLIDOR_MODEL_ACTIONS  number of actions (default 4000)
//   PELLIDOR_MODEL_CLICK    "mouse" (default): QTest::mouseClick on the widgets;
//                           "direct": QAbstractButton::click(), the same signals, much faster

#include "entrymodel.h"
#include "mainwindowinspector.h"
#include "testsupport.h"

#include "appearance.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QStyleFactory>
#include <QtTest>

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using Action = EntryModel::Action;
using Mode = EntryModel::Mode;

namespace {

constexpr quint32 DefaultSeed = 20261216;
constexpr qint64 DefaultActionCount = 4000;

// Resident memory may grow by this much between the two points of a long run.
constexpr qint64 FirstMemoryCheckpoint = 100000;
constexpr qint64 SecondMemoryCheckpoint = 1000000;
constexpr qint64 AllowedGrowthBytes = 1024 * 1024;

constexpr int ShrinkSeconds = 30;

enum class Clicking { Mouse, Direct };

bool isDigit(Action action)
{
    return action <= Action::Digit9;
}

// Random user actions. Plain random keys seldom leave the first few states, so most choices are
// short plans aimed at the states that matter: results, unit switches with a result on show,
// negative texts, and texts grown by runs of unit switches up to "inf".
class ActionSource
{
public:
    explicit ActionSource(quint32 seed) : random(seed) { }

    Action next(const EntryModel &model)
    {
        if (below(500) == 0)
            return Action::DarkModeBox; // restyles the whole application: the slowest action
        if (pending.empty())
            plan(model);
        const Action action = pending.front();
        pending.pop_front();
        return action;
    }

private:
    int below(int bound) { return int(random.bounded(bound)); }
    Action randomDigit() { return EntryModel::digit(below(11) % 10); } // "0" twice as often
    void push(Action action) { pending.push_back(action); }

    void plan(const EntryModel &model)
    {
        const int pick = below(100);
        if (pick < 33) {
            typeNumber(model);
        } else if (pick < 60) {
            push(Action(below(int(Action::Equals) + 1))); // any key
        } else if (pick < 72) {
            push(Action::UkBox);
            if (below(3) == 0)
                push(Action::Equals);
        } else if (pick < 82) {
            push(below(2) ? Action::EagModeButton : Action::HbA1cModeButton);
            if (below(3) == 0)
                push(Action::Equals);
        } else if (pick < 86) {
            for (int n = 1 + below(5); n > 0; --n)
                push(Action::Erase);
            for (int n = below(3); n > 0; --n)
                push(randomDigit());
        } else if (pick < 92) {
            typeSmallHbA1cAndSwitchToUk(model);
        } else {
            const bool toInfinity = below(10) == 0;
            switchUnitsAndModeRepeatedly(model, toInfinity ? 300 : 1 + below(25),
                                         toInfinity || below(2));
        }
    }

    // Up to four digits, a point and up to three decimals: past both limits now and then.
    void typeNumber(const EntryModel &model)
    {
        if (!model.input.isEmpty() && below(2))
            push(Action::Clear);
        const int integerDigits = below(5);
        for (int n = 0; n < integerDigits; ++n)
            push(randomDigit());
        if (integerDigits == 0 || below(2)) {
            push(Action::Point);
            for (int n = below(4); n > 0; --n)
                push(randomDigit());
        }
        if (below(3) < 2)
            push(Action::Equals);
    }

    // Below 2.15 % the value in mmol/mol is negative; just below, its text reads "-0.00".
    void typeSmallHbA1cAndSwitchToUk(const EntryModel &model)
    {
        static const Action percentages[][4] = {
                {Action::Digit2, Action::Point, Action::Digit1, Action::Digit5},
                {Action::Digit2, Action::Point, Action::Digit1, Action::Digit5},
                {Action::Digit2, Action::Point, Action::Digit1, Action::Digit4},
                {Action::Digit1, Action::Point, Action::Digit5, Action::Digit0},
        };
        push(Action::Clear);
        if (model.ukUnits)
            push(Action::UkBox); // on the empty text: nothing is converted
        push(Action::EagModeButton);
        for (Action action : percentages[below(4)])
            push(action);
        if (below(3) < 2)
            push(Action::Equals);
        push(Action::UkBox);
        if (below(2))
            push(Action::UkBox); // a negative text is not converted back
    }

    // A unit switch, then a mode switch, `steps` times. Growing, each round trip multiplies the
    // text by 10.93 (% to mmol/mol) and by 18 (mmol/L to mg/dl), and some 270 steps reach "inf";
    // the other way it shrinks.
    void switchUnitsAndModeRepeatedly(const EntryModel &model, int steps, bool growing)
    {
        bool ok = false;
        if (model.input.toDouble(&ok) < 3 || !ok) {
            push(Action::Clear);
            const QString number = QString::number(3 + below(997));
            for (QChar c : number)
                push(EntryModel::digit(c.digitValue()));
        }
        bool eag = model.mode == Mode::Eag;
        auto switchMode = [&] {
            eag = !eag;
            push(eag ? Action::EagModeButton : Action::HbA1cModeButton);
        };
        // The text grows on the way to UK units in eAG mode and to US units in HbA1c mode.
        if ((eag == !model.ukUnits) != growing)
            switchMode();
        for (int n = 0; n < steps; ++n) {
            push(Action::UkBox);
            if (below(4) == 0)
                push(Action::Equals);
            switchMode();
            if (below(4) == 0)
                push(Action::Equals);
        }
    }

    QRandomGenerator random;
    std::deque<Action> pending;
};

// How a value label may show `full`: exactly, or, a text too wide for its row, cut short with
// "…". Up to 12 characters fit at the smallest size.
bool showsValue(const QLabel *label, const QString &full)
{
    const QString shown = label->text();
    if (shown == full)
        return true;
    return full.size() > 12 && shown.endsWith(QChar(0x2026)) && full.startsWith(shown.chopped(1));
}

// The real window, driven through its own widgets.
class WindowUnderTest
{
public:
    WindowUnderTest(Clicking clicking, bool shown) : clicking(clicking)
    {
        for (int digit = 0; digit <= 9; ++digit)
            controls[int(EntryModel::digit(digit))] = inspector.key(QString::number(digit));
        controls[int(Action::Point)] = inspector.key(QStringLiteral("."));
        controls[int(Action::Clear)] = inspector.key(QStringLiteral("C"));
        controls[int(Action::Erase)] = inspector.eraseKey();
        controls[int(Action::Equals)] = inspector.key(QStringLiteral("="));
        controls[int(Action::EagModeButton)] = inspector.eagModeButton();
        controls[int(Action::HbA1cModeButton)] = inspector.hba1cModeButton();
        controls[int(Action::UkBox)] = inspector.ukCheckBox();
        controls[int(Action::DarkModeBox)] = inspector.darkModeCheckBox();
        if (shown)
            window.show();
    }

    MainWindow window;
    MainWindowInspector inspector {window};

    bool allControlsFound() const
    {
        return std::all_of(controls.begin(), controls.end(), [](auto *c) { return c; });
    }
    bool darkModeChecked() const { return inspector.darkModeCheckBox()->isChecked(); }

    void perform(Action action)
    {
        QAbstractButton *control = controls[int(action)];
        if (clicking == Clicking::Mouse)
            QTest::mouseClick(control, Qt::LeftButton);
        else
            control->click();
    }

    struct Field
    {
        const char *name;
        QString model;
        QString window;
        bool agrees;
    };

    // The six texts of the display card and the working state, the model's beside the window's.
    QList<Field> compareWith(const EntryModel &model) const
    {
        auto same = [](const char *name, const QString &expected, const QString &actual) {
            return Field {name, expected, actual, expected == actual};
        };
        auto shows = [](const char *name, const QString &expected, const QLabel *label) {
            return Field {name, expected, label->text(), showsValue(label, expected)};
        };
        auto yesNo = [](bool value) {
            return value ? QStringLiteral("yes") : QStringLiteral("no");
        };
        auto modeName = [](int id) {
            return id == 0    ? QStringLiteral("eAG")
                    : id == 1 ? QStringLiteral("HbA1c")
                              : QStringLiteral("none");
        };
        const QString mode = modeName(int(model.mode));
        const MainWindowInspector &w = inspector;
        return {
                same("input caption", model.inputCaption(), w.inputCaptionLabel()->text()),
                shows("input label", model.inputValue(), w.inputValueLabel()),
                same("result 1 caption", model.result1Caption(), w.result1CaptionLabel()->text()),
                shows("result 1 label", model.result1, w.result1ValueLabel()),
                same("result 2 caption", model.result2Caption(), w.result2CaptionLabel()->text()),
                shows("result 2 label", model.result2, w.result2ValueLabel()),
                same("input", model.input, w.input()),
                same("justCalculated", yesNo(model.justCalculated), yesNo(w.justCalculated())),
                same("mode", mode, modeName(int(w.mode()))),
                same("checked mode button", mode, modeName(w.modeGroup()->checkedId())),
                same("useUkUnits", yesNo(model.ukUnits), yesNo(w.useUkUnits())),
                same("UK box checked", yesNo(model.ukUnits), yesNo(w.ukCheckBox()->isChecked())),
                same("Dark Mode box checked", yesNo(model.dark), yesNo(darkModeChecked())),
        };
    }

    bool agreesWith(const EntryModel &model) const
    {
        const QList<Field> fields = compareWith(model);
        return std::all_of(fields.begin(), fields.end(), [](const Field &f) { return f.agrees; });
    }

    QString describe(const EntryModel &model) const
    {
        QString lines;
        for (const Field &f : compareWith(model))
            lines += QStringLiteral("  %1%2 model \"%3\", window \"%4\"\n")
                             .arg(f.agrees ? QStringLiteral("  ") : QStringLiteral("* "),
                                  QString::fromLatin1(f.name).leftJustified(22), f.model, f.window);
        return lines;
    }

private:
    std::array<QAbstractButton *, EntryModel::ActionCount> controls {};
    Clicking clicking;
};

// Repaints, layout requests and the objects a restyling hands to deleteLater pile up while
// nothing runs the event loop.
void flushEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Replays `actions` on a fresh window and model. Returns the index of the first action after
// which they differ, or -1; `state` gets both sides at that point. The window is hidden and
// clicked directly: the same signals as the mouse, much faster.
qsizetype firstDivergence(const QList<Action> &actions, QString *state = nullptr)
{
    qsizetype divergence = -1;
    {
        WindowUnderTest window(Clicking::Direct, false);
        EntryModel model(window.darkModeChecked());
        for (qsizetype i = 0; i < actions.size() && divergence < 0; ++i) {
            model.apply(actions.at(i));
            window.perform(actions.at(i));
            if (!window.agreesWith(model))
                divergence = i;
        }
        if (state)
            *state = window.describe(model);
    }
    flushEvents();
    return divergence;
}

// A shorter sequence that still makes window and model differ, found before the deadline.
QList<Action> shrink(QList<Action> actions, QDeadlineTimer deadline)
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); // one per window
    auto diverges = [](QList<Action> &candidate) {
        const qsizetype at = firstDivergence(candidate);
        if (at >= 0)
            candidate.resize(at + 1);
        return at >= 0;
    };

    // Only the mode and the unit system outlive a "C", and clicks on the empty text restore
    // them: try to start at one of the last five "C" presses.
    struct Restart
    {
        qsizetype at;
        QList<Action> clicks;
    };
    std::deque<Restart> restarts;
    EntryModel model(false);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions.at(i) == Action::Clear) {
            QList<Action> clicks;
            if (model.ukUnits)
                clicks.append(Action::UkBox);
            if (model.mode == Mode::Eag)
                clicks.append(Action::EagModeButton);
            restarts.push_front({i, clicks});
            if (restarts.size() > 5)
                restarts.pop_back();
        }
        model.apply(actions.at(i));
    }
    for (const Restart &restart : restarts) {
        QList<Action> candidate = restart.clicks + actions.mid(restart.at);
        if (diverges(candidate)) {
            actions = candidate;
            break;
        }
    }

    // Then drop chunks of halving size while the divergence stays, and single actions until
    // none can go.
    for (qsizetype chunk = actions.size() / 2; chunk > 0 && !deadline.hasExpired();) {
        bool removed = false;
        for (qsizetype start = 0; start < actions.size() && !deadline.hasExpired();) {
            QList<Action> candidate = actions;
            candidate.remove(start, qMin(chunk, actions.size() - start));
            if (diverges(candidate)) {
                actions = candidate;
                removed = true;
            } else {
                start += chunk;
            }
        }
        if (chunk > 1 || !removed)
            chunk /= 2;
    }
    return actions;
}

// AddressSanitizer holds freed memory back in its quarantine, so resident memory grows there
// without a leak; LeakSanitizer watches for leaks in that build instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ResidentMemoryIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ResidentMemoryIsMeaningful = false;
#else
constexpr bool ResidentMemoryIsMeaningful = true;
#endif
#else
constexpr bool ResidentMemoryIsMeaningful = true;
#endif

// Resident memory of this process in bytes, or -1 where /proc is not available.
qint64 residentBytes()
{
#ifdef Q_OS_LINUX
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
#else
    return -1;
#endif
}

bool positive(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value > 0;
}

struct State
{
    const char *name;
    bool reached;
};

// The states and moves the walk must reach: each is a path of the rules where a fault can hide.
std::vector<State> statesOf(const EntryModel &before, Action action, const EntryModel &after)
{
    const bool typed = !before.justCalculated; // the key meets the text on show
    const bool digit = isDigit(action) && typed;
    const bool unitSwitch = action == Action::UkBox;
    const bool hadResult = before.justCalculated;
    const QString &was = before.input;
    const QString &now = after.input;
    // Parsed only for the two actions that read the text as a number: 300 digits parse slowly.
    const bool parses = unitSwitch || action == Action::Equals;
    const bool wasPositive = parses && positive(was);
    const bool nowPositive = parses && positive(now);
    const bool turnedAway = unitSwitch && hadResult && after.justCalculated && !nowPositive;
    auto result = [&](Mode mode, bool uk) {
        return after.justCalculated && after.mode == mode && after.ukUnits == uk;
    };
    const Action checkedModeButton =
            before.mode == Mode::Eag ? Action::EagModeButton : Action::HbA1cModeButton;
    return {
            {"a result in eAG mode, US units", result(Mode::Eag, false)},
            {"a result in eAG mode, UK units", result(Mode::Eag, true)},
            {"a result in HbA1c mode, US units", result(Mode::HbA1c, false)},
            {"a result in HbA1c mode, UK units", result(Mode::HbA1c, true)},
            {"\"=\" on a zero or negative text",
             action == Action::Equals && !was.isEmpty() && !wasPositive},
            {"a digit on a lone \"0\"", digit && was == QLatin1String("0")},
            {"a digit refused at three characters",
             digit && !was.contains(u'.') && was.size() >= 3},
            {"a digit refused at two decimals", digit && was.contains(u'.') && was == now},
            {"a second point", action == Action::Point && typed && was.contains(u'.')},
            {"the checked mode button with a result on show",
             hadResult && action == checkedModeButton},
            {"a unit switch with nothing to convert", unitSwitch && !wasPositive},
            {"the same with a result on show", unitSwitch && hadResult && !wasPositive},
            {"a unit switch computing a result again", unitSwitch && hadResult && nowPositive},
            {"a unit switch whose new text \"=\" turns away", turnedAway},
            {"the same with a zero text", turnedAway && now.toDouble() == 0},
            {"a negative converted text", now.startsWith(u'-')},
            {"\"-0.00\"", now == QLatin1String("-0.00")},
            {"a text longer than the keypad allows", now.size() > 6},
            {"\"inf\"", now == QLatin1String("inf")},
            {"a click on the Dark Mode box", action == Action::DarkModeBox},
    };
}

// The actions as a user would press them, e.g. "1 5 4 = [UK] [eAG] 7".
QString sequenceText(const QList<Action> &actions)
{
    constexpr qsizetype MaxShown = 2000;
    QStringList names;
    for (qsizetype i = 0; i < qMin(actions.size(), MaxShown); ++i)
        names.append(EntryModel::actionName(actions.at(i)));
    if (actions.size() > MaxShown)
        names.append(QStringLiteral("... (%1 more)").arg(actions.size() - MaxShown));
    return names.join(u' ');
}

} // namespace

class TestEntryModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowFollowsModel();

private:
    QString shortestReproduction(qint64 divergence, bool darkAtStart) const;

    quint32 seed = DefaultSeed;
    qint64 actionCount = DefaultActionCount;
    Clicking clicking = Clicking::Mouse;
};

void TestEntryModel::initTestCase()
{
    bool ok = true;
    if (qEnvironmentVariableIsSet("PELLIDOR_MODEL_SEED"))
        seed = qEnvironmentVariable("PELLIDOR_MODEL_SEED").toUInt(&ok);
    QVERIFY2(ok, "PELLIDOR_MODEL_SEED must be an unsigned 32-bit number");
    if (qEnvironmentVariableIsSet("PELLIDOR_MODEL_ACTIONS"))
        actionCount = qEnvironmentVariable("PELLIDOR_MODEL_ACTIONS").toLongLong(&ok);
    QVERIFY2(ok && actionCount >= 0, "PELLIDOR_MODEL_ACTIONS must be a count of actions");
    const QString click = qEnvironmentVariable("PELLIDOR_MODEL_CLICK", QStringLiteral("mouse"));
    QVERIFY2(click == QLatin1String("mouse") || click == QLatin1String("direct"),
             "PELLIDOR_MODEL_CLICK must be \"mouse\" or \"direct\"");
    clicking = click == QLatin1String("mouse") ? Clicking::Mouse : Clicking::Direct;

    // The look the program starts with, so that the widgets have their real sizes.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    applyApplicationStyle(*qApp);
}

void TestEntryModel::windowFollowsModel()
{
    qInfo("seed %u, %lld actions, clicking by %s", seed, actionCount,
          clicking == Clicking::Mouse ? "QTest::mouseClick" : "QAbstractButton::click");

    WindowUnderTest window(clicking, true);
    QVERIFY(window.allControlsFound());
    QVERIFY(QTest::qWaitForWindowExposed(&window.window));
    const bool darkAtStart = window.darkModeChecked();
    EntryModel model(darkAtStart);
    QVERIFY2(window.agreesWith(model),
             qPrintable("a new window differs:\n" + window.describe(model)));

    ActionSource source(seed);
    std::vector<State> coverage;
    qint64 memoryAtFirstCheckpoint = -1;
    QElapsedTimer timer;
    timer.start();

    for (qint64 i = 0; i < actionCount; ++i) {
        const EntryModel before = model;
        const Action action = source.next(model);
        model.apply(action);
        window.perform(action);
        if (!window.agreesWith(model)) {
            qInfo().noquote() << QStringLiteral("Divergence at action %1 (counted from 0), %2; "
                                                "model and window show:\n%3")
                                         .arg(i)
                                         .arg(EntryModel::actionName(action),
                                              window.describe(model));
            QFAIL(qPrintable(shortestReproduction(i, darkAtStart)));
        }
        std::vector<State> states = statesOf(before, action, model);
        for (size_t k = 0; k < coverage.size(); ++k)
            states[k].reached |= coverage[k].reached;
        coverage = std::move(states);

        const qint64 done = i + 1;
        if (done % 1000 == 0)
            flushEvents();
        if (done == FirstMemoryCheckpoint || done == SecondMemoryCheckpoint) {
            const qint64 resident = residentBytes();
            qInfo("resident memory after %lld actions: %lld kB (%lld s)", done, resident / 1024,
                  timer.elapsed() / 1000);
            if (done == FirstMemoryCheckpoint) {
                memoryAtFirstCheckpoint = resident;
            } else if (!ResidentMemoryIsMeaningful) {
                qInfo("not compared: AddressSanitizer's quarantine keeps freed memory");
            } else if (resident >= 0 && memoryAtFirstCheckpoint >= 0) {
                QVERIFY2(resident - memoryAtFirstCheckpoint <= AllowedGrowthBytes,
                         qPrintable(QStringLiteral("resident memory grew by %1 kB")
                                            .arg((resident - memoryAtFirstCheckpoint) / 1024)));
            }
        }
    }
    qInfo("%lld actions in %lld ms", actionCount, timer.elapsed());

    QStringList missed;
    for (const State &state : coverage) {
        if (!state.reached)
            missed.append(QString::fromLatin1(state.name));
    }
    QVERIFY2(missed.isEmpty(), qPrintable("the walk never reached: " + missed.join("; ")));
}

// The sequence is not kept during the run: the seed gives it again.
QString TestEntryModel::shortestReproduction(qint64 divergence, bool darkAtStart) const
{
    QList<Action> actions;
    ActionSource again(seed);
    EntryModel model(darkAtStart);
    for (qint64 j = 0; j <= divergence; ++j) {
        actions.append(again.next(model));
        model.apply(actions.last());
    }
    const QList<Action> shortest = shrink(actions, QDeadlineTimer(ShrinkSeconds * 1000));
    QString state;
    const bool reproduced = firstDivergence(shortest, &state) >= 0;
    qInfo().noquote() << QStringLiteral("Shortest sequence found (%1 actions), from a new "
                                        "window%2:\n  %3\nafter which model and window show:\n%4")
                                 .arg(shortest.size())
                                 .arg(reproduced
                                              ? QString()
                                              : QStringLiteral(" (it diverges only clicked as the "
                                                               "run clicked, on a shown window)"),
                                      sequenceText(shortest), state);
    return QStringLiteral("window and model differ (seed %1): %2")
            .arg(seed)
            .arg(sequenceText(shortest));
}

PELLIDOR_TEST_MAIN(TestEntryModel)

#include "tst_entrymodel.moc"
