// Model-based test of the calculator window: a long random sequence of user actions goes to the
// real window and to an independent model of it (entrymodel.h), and after every action the six
// texts of the display card and the working state must agree.
//
// Environment:
//   PELLIDOR_MODEL_SEED     seed of the action sequence (default 20261216)
//   PELLIDOR_MODEL_ACTIONS  number of actions (default 4000)
//   PELLIDOR_MODEL_CLICK    "mouse" (default): QTest::mouseClick on the widgets;
//                           "direct": QAbstractButton::click(), the same signals, much faster
//   PELLIDOR_MODEL_SHRINK_SECONDS  time allowed for shrinking a divergence (default 90)
//
// On a divergence the test prints the seed, the action and both sides, then shrinks the
// sequence on fresh windows and prints the shortest one it found that still diverges.

#include "entrymodel.h"
#include "mainwindowinspector.h"
#include "testsupport.h"

#include "appearance.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QStyleFactory>
#include <QtTest>

#include <algorithm>
#include <array>
#include <deque>
#include <iterator>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using Action = EntryModel::Action;
using Mode = EntryModel::Mode;

namespace {

constexpr quint32 DefaultSeed = 20261216;
constexpr qint64 DefaultActionCount = 4000;

// A change of appearance re-styles the whole application, the slowest action by far.
constexpr int DarkModeOneIn = 500;

// Memory is compared between these two points of a long run.
constexpr qint64 FirstMemoryCheckpoint = 100000;
constexpr qint64 SecondMemoryCheckpoint = 1000000;
constexpr qint64 AllowedGrowthBytes = 1024 * 1024;

// The shrinker stops after this long and reports the shortest sequence found so far.
constexpr int DefaultShrinkSeconds = 90;

enum class Clicking { Mouse, Direct };

// The actions as a user would press them, e.g. "1 5 4 = [UK] [eAG] 7". A sequence that could
// not be shrunk is cut short; its seed reproduces it in full.
QString sequenceText(const QList<Action> &actions)
{
    constexpr qsizetype MaxShown = 5000;
    QStringList names;
    for (qsizetype i = 0; i < qMin(actions.size(), MaxShown); ++i)
        names.append(EntryModel::actionName(actions.at(i)));
    if (actions.size() > MaxShown)
        names.append(QStringLiteral("... (%1 more)").arg(actions.size() - MaxShown));
    return names.join(QLatin1Char(' '));
}

// Random user actions, weighted so that the states worth testing come up often: results on
// show, unit switches while a result is shown, texts grown long by repeated unit switches (up
// to "inf"), negative and "-0.00" texts, typing against the limits. Most choices are short
// plans of a few actions; the model's current state tells a plan where it starts from.
class ActionSource
{
public:
    explicit ActionSource(quint32 seed) : random(seed) { }

    Action next(const EntryModel &model)
    {
        if (random.bounded(DarkModeOneIn) == 0)
            return Action::DarkModeBox;
        // Now and then start afresh, so that a run does not stay in one regime; never in the
        // middle of a plan, and not at once after a long one, so that the state a long run of
        // unit switches reaches ("inf", a 300-digit text) is explored too.
        if (--untilReset <= 0 && pending.empty()) {
            untilReset = 200 + int(random.bounded(201));
            return Action::Clear;
        }
        if (pending.empty()) {
            plan(model);
            const int planned = int(pending.size());
            if (untilReset < planned + 50)
                untilReset = planned + 50 + int(random.bounded(150));
        }
        const Action action = pending.front();
        pending.pop_front();
        return action;
    }

private:
    bool chance(int percent) { return int(random.bounded(100)) < percent; }

    // "0" twice as often as the other digits: the lone-zero rule needs it.
    Action randomDigit() { return EntryModel::digit(int(random.bounded(11)) % 10); }

    Action randomKey()
    {
        static constexpr Action keys[] = {Action::Point, Action::Clear, Action::Erase,
                                          Action::Equals};
        const int pick = int(random.bounded(14));
        return pick < 10 ? EntryModel::digit(pick) : keys[pick - 10];
    }

    void push(Action action) { pending.push_back(action); }

    void pushText(const QString &text)
    {
        for (QChar c : text)
            push(c == QLatin1Char('.') ? Action::Point : EntryModel::digit(c.digitValue()));
    }

    void plan(const EntryModel &model)
    {
        if (model.input.size() > 12 && chance(20)) {
            push(Action::Clear);
            return;
        }
        const int pick = int(random.bounded(1000));
        if (pick < 7) {
            planUnitSwitchRun(model, true, 280 + int(random.bounded(60)));
        } else if (pick < 50) {
            planUnitSwitchRun(model, true, 1 + int(random.bounded(24)));
        } else if (pick < 80) {
            planUnitSwitchRun(model, false, 1 + int(random.bounded(30)));
        } else if (pick < 110) {
            planNegative(model);
        } else if (pick < 380) {
            planNumber(model);
        } else if (pick < 600) {
            push(randomKey());
        } else if (pick < 750) {
            push(Action::UkBox);
            const int then = int(random.bounded(3));
            if (then == 0)
                push(Action::UkBox);
            else if (then == 1)
                push(Action::Equals);
        } else if (pick < 850) {
            push(chance(50) ? Action::EagModeButton : Action::HbA1cModeButton);
            if (chance(35))
                push(Action::Equals);
        } else if (pick < 930) {
            for (int n = 1 + int(random.bounded(5)); n > 0; --n)
                push(Action::Erase);
            for (int n = chance(50) ? 1 + int(random.bounded(2)) : 0; n > 0; --n)
                push(chance(80) ? randomDigit() : Action::Point);
        } else {
            // Typing on whatever the text is now: long, negative or "inf" texts included.
            for (int n = 3 + int(random.bounded(4)); n > 0; --n)
                push(chance(85) ? randomDigit() : Action::Point);
        }
    }

    void planNumber(const EntryModel &model)
    {
        static const char *const worthTyping[] = {
                "7",    "6.5", "9.75", "1",    "1.63", "999.99", "53",   "48",   "154",
                "144",  "100", "8",    "8.56", "10",   "2",      "2.15", "2.14", "2.16",
                "0.05", "0",   "0.",   "00",   "05",   ".529",   "1234", "1..",  "123.456",
                "0.01", "5.",  "999",  "0.5",  "2.1",  "18",     "0.09", "1.5",  "99.99"};
        if (!model.justCalculated && !model.input.isEmpty() && chance(60))
            push(Action::Clear);
        if (chance(40)) {
            const int count = int(std::size(worthTyping));
            pushText(QString::fromLatin1(worthTyping[random.bounded(count)]));
        } else {
            const int integerDigits = int(random.bounded(5));
            for (int n = 0; n < integerDigits; ++n)
                push(randomDigit());
            if (integerDigits == 0 || chance(55)) {
                push(Action::Point);
                for (int n = int(random.bounded(4)); n > 0; --n)
                    push(randomDigit());
            }
        }
        if (chance(65))
            push(Action::Equals);
    }

    // An HbA1c below 2.15 % is negative in mmol/mol; just below, the text reads "-0.00".
    void planNegative(const EntryModel &model)
    {
        static const char *const smallPercentages[] = {"2.15", "2.15", "2.14", "2.1", "2",
                                                       "1",    "0.5",  "0.01", "2.16"};
        if (model.ukUnits) {
            push(Action::Clear);
            push(Action::UkBox); // with an empty text: nothing converted
        }
        if (model.mode != Mode::Eag)
            push(Action::EagModeButton);
        push(Action::Clear);
        const int count = int(std::size(smallPercentages));
        pushText(QString::fromLatin1(smallPercentages[random.bounded(count)]));
        if (chance(50))
            push(Action::Equals);
        push(Action::UkBox);
    }

    // Unit switches with a mode switch after each. Aligned one way, each step multiplies the
    // text by 10.93 or by 18, so some 270 steps overflow it to "inf"; aligned the other way,
    // the text shrinks towards "0.00" or a negative value.
    void planUnitSwitchRun(const EntryModel &model, bool growing, int steps)
    {
        // Below about 2.4 % the step to mmol/mol (x 10.93 - 23.5) shrinks the value or makes it
        // negative, and a negative text is never converted again.
        const double lowest = growing ? 3 : 0;
        bool ok = false;
        const double value = model.input.toDouble(&ok);
        if (model.input.isEmpty() || !ok || value <= lowest) {
            push(Action::Clear);
            pushText(QString::number(3 + random.bounded(997)));
        }
        Mode mode = model.mode;
        bool uk = model.ukUnits;
        auto switchMode = [&] {
            mode = mode == Mode::Eag ? Mode::HbA1c : Mode::Eag;
            push(mode == Mode::Eag ? Action::EagModeButton : Action::HbA1cModeButton);
        };
        // Growing: to UK units in eAG mode (x 10.93), to US units in HbA1c mode (x 18).
        const bool aligned = (mode == Mode::Eag) == !uk;
        if (aligned != growing)
            switchMode();
        for (int n = 0; n < steps; ++n) {
            push(Action::UkBox);
            uk = !uk;
            if (chance(25))
                push(Action::Equals);
            switchMode();
            if (chance(25))
                push(Action::Equals);
        }
    }

    QRandomGenerator random;
    std::deque<Action> pending;
    int untilReset = 300;
};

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

    MainWindow &mainWindow() { return window; }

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

    // The fields in which the window and the model differ, one line each; empty when they
    // agree.
    QString differenceFrom(const EntryModel &model) const
    {
        if (agreesWith(model))
            return QString();
        return describe(model, true);
    }

    // Every field, the model's value beside the window's.
    QString describe(const EntryModel &model, bool onlyDifferences = false) const
    {
        QString text;
        auto row = [&](const char *name, const QString &modelValue, const QString &windowValue) {
            const bool differs = modelValue != windowValue;
            if (onlyDifferences && !differs)
                return;
            text += QStringLiteral("  %1%2 model \"%3\", window \"%4\"\n")
                            .arg(differs ? QStringLiteral("* ") : QStringLiteral("  "),
                                 QString::fromLatin1(name).leftJustified(22), modelValue,
                                 windowValue);
        };
        auto yesNo = [](bool value) {
            return value ? QStringLiteral("yes") : QStringLiteral("no");
        };
        auto modeName = [](int mode) {
            return mode == 0    ? QStringLiteral("CalculateEag")
                    : mode == 1 ? QStringLiteral("CalculateHbA1c")
                                : QString::number(mode);
        };
        row("input caption", model.inputCaption, inspector.inputCaptionLabel()->text());
        row("input value", model.inputValue, inspector.inputValueLabel()->text());
        row("result 1 caption", model.result1Caption, inspector.result1CaptionLabel()->text());
        row("result 1 value", model.result1Value, inspector.result1ValueLabel()->text());
        row("result 2 caption", model.result2Caption, inspector.result2CaptionLabel()->text());
        row("result 2 value", model.result2Value, inspector.result2ValueLabel()->text());
        row("input", model.input, inspector.input());
        row("justCalculated", yesNo(model.justCalculated), yesNo(inspector.justCalculated()));
        row("mode", modeName(int(model.mode)), modeName(int(inspector.mode())));
        row("checked mode button", modeName(int(model.mode)),
            modeName(inspector.modeGroup()->checkedId()));
        row("useUkUnits", yesNo(model.ukUnits), yesNo(inspector.useUkUnits()));
        row("UK box checked", yesNo(model.ukUnits), yesNo(inspector.ukCheckBox()->isChecked()));
        row("Dark Mode box checked", yesNo(model.dark), yesNo(darkModeChecked()));
        return text;
    }

private:
    bool agreesWith(const EntryModel &model) const
    {
        return model.inputValue == inspector.inputValueLabel()->text() &&
                model.result1Value == inspector.result1ValueLabel()->text() &&
                model.result2Value == inspector.result2ValueLabel()->text() &&
                model.inputCaption == inspector.inputCaptionLabel()->text() &&
                model.result1Caption == inspector.result1CaptionLabel()->text() &&
                model.result2Caption == inspector.result2CaptionLabel()->text() &&
                model.input == inspector.input() &&
                model.justCalculated == inspector.justCalculated() &&
                int(model.mode) == int(inspector.mode()) &&
                int(model.mode) == inspector.modeGroup()->checkedId() &&
                model.ukUnits == inspector.useUkUnits() &&
                model.ukUnits == inspector.ukCheckBox()->isChecked() &&
                model.dark == darkModeChecked();
    }

    MainWindow window;
    MainWindowInspector inspector {window};
    std::array<QAbstractButton *, EntryModel::ActionCount> controls {};
    Clicking clicking;
};

// Posted events pile up while nothing runs the event loop: repaints, layout requests and the
// objects that a re-styling hands to deleteLater.
void flushEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

// Fresh windows print their construction message; thousands of replays would drown the log.
QtMessageHandler previousHandler = nullptr;
void dropDebugMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}

// Replays `actions` on a fresh window and a fresh model. Returns the index of the first action
// after which they differ, or -1 when they agree throughout.
qsizetype firstDivergence(const QList<Action> &actions, Clicking clicking, bool shown)
{
    qsizetype divergence = -1;
    {
        WindowUnderTest window(clicking, shown);
        EntryModel model(window.darkModeChecked());
        for (qsizetype i = 0; i < actions.size(); ++i) {
            model.apply(actions.at(i));
            window.perform(actions.at(i));
            if (!window.differenceFrom(model).isEmpty()) {
                divergence = i;
                break;
            }
        }
    }
    flushEvents();
    return divergence;
}

class Shrinker
{
public:
    Shrinker(Clicking clicking, int seconds) : clicking(clicking), allowedMs(seconds * 1000LL) { }

    // A short sequence that still makes the window and the model differ, found by removing
    // chunks of halving size, down to single actions, while the divergence remains (delta
    // debugging). Stops at the time budget with the shortest sequence found so far.
    QList<Action> shrink(QList<Action> actions)
    {
        previousHandler = qInstallMessageHandler(dropDebugMessages);
        budget.start();
        actions = startAtClear(actions);
        // A hidden window clicked directly replays faster, since nothing is painted; the way
        // the run clicked only when the divergence needs it.
        const Clicking requested = clicking;
        clicking = Clicking::Direct;
        shown = false;
        if (!stillDiverges(actions)) {
            clicking = requested;
            shown = true;
        }
        actions = withoutNeedlessKinds(actions);

        qsizetype chunk = qMax<qsizetype>(actions.size() / 2, 1);
        while (!outOfTime()) {
            bool removedAny = false;
            for (qsizetype start = 0; start < actions.size() && !outOfTime();) {
                QList<Action> candidate = actions;
                candidate.remove(start, qMin(chunk, actions.size() - start));
                if (stillDiverges(candidate)) {
                    actions = candidate;
                    removedAny = true;
                } else {
                    start += chunk;
                }
            }
            if (removedAny)
                chunk = qMin(chunk, qMax<qsizetype>(actions.size() / 2, 1));
            else if (chunk == 1)
                break; // no single action can go
            else
                chunk /= 2;
        }
        qInstallMessageHandler(previousHandler);
        return actions;
    }

    int replayCount() const { return replays; }
    bool stoppedEarly() const { return outOfTime(); }

private:
    bool outOfTime() const { return budget.hasExpired(allowedMs); }

    // Cuts `candidate` after its first divergence when it has one.
    bool stillDiverges(QList<Action> &candidate)
    {
        ++replays;
        const qsizetype divergence = firstDivergence(candidate, clicking, shown);
        if (divergence < 0)
            return false;
        candidate.resize(divergence + 1);
        return true;
    }

    // Whole kinds of action are often beside the point ("=" in a run of unit switches, the
    // Dark Mode box): one replay each tries without them all.
    QList<Action> withoutNeedlessKinds(QList<Action> actions)
    {
        for (int kind = 0; kind < EntryModel::ActionCount && !outOfTime(); ++kind) {
            QList<Action> candidate = actions;
            candidate.removeAll(Action(kind));
            if (candidate.size() < actions.size() && stillDiverges(candidate))
                actions = candidate;
        }
        return actions;
    }

    // After "C" only the mode and the unit system are left of the past: a few clicks on a
    // fresh window restore them. Starting there makes long runs cheap to shrink.
    QList<Action> startAtClear(const QList<Action> &actions)
    {
        struct Restart
        {
            qsizetype index;
            Mode mode;
            bool uk;
        };
        QList<Restart> restarts;
        EntryModel model;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (actions.at(i) == Action::Clear && i > 0)
                restarts.append({i, model.mode, model.ukUnits});
            model.apply(actions.at(i));
        }
        int tries = 0;
        for (auto it = restarts.crbegin(); it != restarts.crend() && tries < 10; ++it, ++tries) {
            QList<Action> candidate;
            if (it->uk)
                candidate.append(Action::UkBox); // with an empty text: nothing converted
            if (it->mode == Mode::Eag)
                candidate.append(Action::EagModeButton);
            candidate.append(actions.mid(it->index));
            if (stillDiverges(candidate))
                return candidate;
        }
        return actions;
    }

    Clicking clicking;
    qint64 allowedMs;
    bool shown = true;
    int replays = 0;
    QElapsedTimer budget;
};

// What the run went through, to show that the weighting reaches the states it aims at.
struct Coverage
{
    qint64 resultsOnShow = 0;
    qint64 unitSwitchesWithResult = 0;
    qint64 negativeTexts = 0;
    qint64 negativeZeroTexts = 0;
    qint64 infinityTexts = 0;
    qint64 darkModeToggles = 0;
    qsizetype longestText = 0;

    void note(Action action, bool resultWasOnShow, const EntryModel &model)
    {
        resultsOnShow += model.justCalculated;
        unitSwitchesWithResult += action == Action::UkBox && resultWasOnShow;
        negativeTexts += model.input.startsWith(QLatin1Char('-'));
        negativeZeroTexts += model.input == QLatin1String("-0.00");
        infinityTexts += model.input == QLatin1String("inf");
        darkModeToggles += action == Action::DarkModeBox;
        longestText = qMax(longestText, model.input.size());
    }
};

} // namespace

class TestEntryModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowFollowsModel();

private:
    quint32 seed = DefaultSeed;
    qint64 actionCount = DefaultActionCount;
    Clicking clicking = Clicking::Mouse;
    int shrinkSeconds = DefaultShrinkSeconds;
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
    if (qEnvironmentVariableIsSet("PELLIDOR_MODEL_SHRINK_SECONDS"))
        shrinkSeconds = qEnvironmentVariable("PELLIDOR_MODEL_SHRINK_SECONDS").toInt(&ok);
    QVERIFY2(ok && shrinkSeconds >= 0, "PELLIDOR_MODEL_SHRINK_SECONDS must be a count of seconds");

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
    QVERIFY(QTest::qWaitForWindowExposed(&window.mainWindow()));
    const bool darkAtStart = window.darkModeChecked();
    EntryModel model(darkAtStart);
    {
        const QString difference = window.differenceFrom(model);
        QVERIFY2(difference.isEmpty(), qPrintable("a new window differs:\n" + difference));
    }

    ActionSource source(seed);
    Coverage coverage;
    qint64 memoryAtFirstCheckpoint = -1;
    QElapsedTimer timer;
    timer.start();

    for (qint64 i = 0; i < actionCount; ++i) {
        const Action action = source.next(model);
        const bool resultWasOnShow = model.justCalculated;
        model.apply(action);
        window.perform(action);
        coverage.note(action, resultWasOnShow, model);

        const QString difference = window.differenceFrom(model);
        if (!difference.isEmpty()) {
            qInfo().noquote() << QStringLiteral(
                                         "Divergence with seed %1 at action %2 (counted from "
                                         "0), %3; model and window now show:\n%4")
                                         .arg(seed)
                                         .arg(i)
                                         .arg(EntryModel::actionName(action),
                                              window.describe(model));

            // The sequence is not kept during the run; the same seed gives it again.
            QList<Action> actions;
            ActionSource again(seed);
            EntryModel replayModel(darkAtStart);
            for (qint64 j = 0; j <= i; ++j) {
                actions.append(again.next(replayModel));
                replayModel.apply(actions.last());
            }
            Shrinker shrinker(clicking, shrinkSeconds);
            const QList<Action> shortest = shrinker.shrink(actions);

            WindowUnderTest fresh(clicking, true);
            EntryModel freshModel(fresh.darkModeChecked());
            for (Action a : shortest) {
                freshModel.apply(a);
                fresh.perform(a);
            }
            const QString state = fresh.differenceFrom(freshModel).isEmpty()
                    ? QStringLiteral("  (no divergence on a shown window clicked this way)\n") +
                            fresh.describe(freshModel)
                    : fresh.describe(freshModel);
            qInfo().noquote() << QStringLiteral("Shortest reproducing sequence (%1 actions, "
                                                "%2 replays%3), from a new window:\n  %4\n"
                                                "after which model and window show:\n%5")
                                         .arg(shortest.size())
                                         .arg(shrinker.replayCount())
                                         .arg(shrinker.stoppedEarly()
                                                      ? QStringLiteral(
                                                                ", stopped at the time limit")
                                                      : QString(),
                                              sequenceText(shortest), state);
            QFAIL(qPrintable(QStringLiteral("window and model differ (seed %1): %2")
                                     .arg(seed)
                                     .arg(sequenceText(shortest))));
        }

        const qint64 done = i + 1;
        if (done % 1000 == 0)
            flushEvents();
        if (done == FirstMemoryCheckpoint || done == SecondMemoryCheckpoint) {
            flushEvents();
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

    qInfo("%lld actions in %lld ms; results on show after %lld, unit switches with a result "
          "%lld, negative texts %lld, \"-0.00\" %lld, \"inf\" %lld, Dark Mode toggles %lld, "
          "longest text %lld characters",
          actionCount, timer.elapsed(), coverage.resultsOnShow, coverage.unitSwitchesWithResult,
          coverage.negativeTexts, coverage.negativeZeroTexts, coverage.infinityTexts,
          coverage.darkModeToggles, qint64(coverage.longestText));
}

PELLIDOR_TEST_MAIN(TestEntryModel)

#include "tst_entrymodel.moc"
