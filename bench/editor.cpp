// The phrase editor on a small and a large phrase file: opening it, its memory at rest,
// scrolling, Ctrl+End, a search, moves and saves, and "Salvar como...".
#include "Figures.h"

#include "editor/EditorDialogs.h"
#include "editor/EditorWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kivo::bench {

namespace {

constexpr int Opens = 7;
constexpr int Scrolls = 300;
// Even, so that the there-and-back moves of medianMoveUs end with the rows in the order they
// began.
constexpr int Moves = 1000;
constexpr int Saves = 15;
constexpr int Ends = 5;
constexpr int InsertSaves = 7;
constexpr int Finds = 3;
constexpr int HalfSaves = 3;

// The editor's own application object, as kivo-frases makes it, not the oracle's.
struct EditorApplication {
    // QApplication keeps references to argc and argv, so they are members declared before `app`:
    // built before it, destroyed after it. The name takes 10 characters and its closing zero,
    // hence 11, and argv ends in a null pointer as main's does.
    int argc = 1;
    char name[11] = "kivo-bench";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

// Waits until the widget has painted.
class Painted : public QObject {
public:
    // The filter only watches and does not own the widget. Make it before the step that causes the
    // paint, since a paint delivered earlier goes unseen.
    explicit Painted(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Stays true once set, so a paint that arrives before wait() is called still counts.
        done = done || event->type() == QEvent::Paint;
        // False passes the event on; true would swallow the paint, and nothing would be drawn.
        return false;
    }
    void wait()
    {
        // The filter sees the event before the widget handles it, but processEvents returns only
        // after the handling, so the drawing is over when the loop ends. Only a paint ends it, so
        // the widget must be shown, or about to be, and have something to repaint.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bool done = false;
};

// Qt's dialogs, but for the text to find and the file to save as, which the run gives; whatever
// would be told stops the figure.
class BenchDialogs : public editor::QtDialogs {
public:
    void tell(QWidget*, const editor::Message& message) override
    {
        throw std::runtime_error(message.text.toStdString());
    }
    QString textToFind(QWidget*, const QString&) override { return findText; }
    QString phraseFileToSave(QWidget*, const QString&) override { return saveAs; }

    // Both are read when the window asks, so a run sets them after opening and before it triggers
    // the action.
    QString findText;
    QString saveAs;
};

// One window with the dialogs it talks to. `dialogs` comes first so that it outlives the window,
// members being destroyed in reverse order. view() and questions() need a successful open() before
// them, as there is no window until then.
struct Editor {
    BenchDialogs dialogs;
    std::unique_ptr<editor::EditorWindow> window;

    // Seconds from nothing to the questions painted on the display.
    double open(const QString& file)
    {
        // The clock covers building the window as well as reading the file and painting.
        const auto start = Clock::now();
        window = std::make_unique<editor::EditorWindow>(dialogs);
        if (!window->openFile(file))
            throw std::runtime_error("cannot open " + file.toStdString());
        auto* view = window->findChild<QTableView*>(QStringLiteral("questionsView"));
        // A table view draws its rows on its viewport, not on itself, so that is the widget to
        // watch. The filter goes in before show() so that the first paint cannot slip past.
        Painted painted(view->viewport());
        window->show();
        painted.wait();
        return secondsSince(start);
    }
    QTableView* view() const { return window->findChild<QTableView*>(QStringLiteral("questionsView")); }
    editor::PhraseModel& questions() const { return window->document()->model(store::PhraseTable::Pergs); }
};

// The slowest of a run of scrolls to the bottom of what is read, each reading the next page.
double slowestScrollMs(Editor& editor)
{
    std::vector<double> ms;
    for (int i = 0; i < Scrolls; ++i) {
        const auto start = Clock::now();
        editor.view()->scrollToBottom();
        // Made after the scroll, so a paint delivered during scrollToBottom does not end the wait.
        Painted painted(editor.view()->viewport());
        // Asks for a repaint even when the scroll moved nothing; without it the wait below could
        // have no paint to end it.
        editor.view()->viewport()->update();
        painted.wait();
        ms.push_back(secondsSince(start) * 1e3);
    }
    // With a fraction of 1 the percentile is the largest value.
    return percentile(ms, 1.0);
}

double medianMoveUs(Editor& editor)
{
    // Row 0 goes down one place on even turns, and row 1 comes back up on odd ones: i = 0 passes
    // {0} and 1, i = 1 passes {1} and -1. Each pair restores the order, and nothing is saved here,
    // so the figure measures the change in memory alone.
    std::vector<double> us;
    for (int i = 0; i < Moves; ++i) {
        const auto start = Clock::now();
        editor.window->document()->move(editor.questions(), {i % 2}, i % 2 == 0 ? 1 : -1);
        us.push_back(secondsSince(start) * 1e6);
    }
    return median(us);
}

double medianSaveMs(Editor& editor)
{
    std::vector<double> ms;
    for (int i = 0; i < Saves; ++i) {
        // Gives each save one change to write. It comes before the clock starts, so that only the
        // save is timed.
        editor.window->document()->move(editor.questions(), {0}, 1);
        const auto start = Clock::now();
        // save() returns a message when it refuses and nothing when it succeeds; a refused save
        // would give a meaningless time, so it stops the figure.
        if (const auto refusal = editor.window->document()->save())
            throw std::runtime_error(refusal->text.toStdString());
        ms.push_back(secondsSince(start) * 1e3);
    }
    return median(ms);
}

// Seconds from Ctrl+End pressed on a freshly opened file to its last row painted.
double ctrlEndSeconds(const QString& file)
{
    // A new window each time, opened outside the timing, so no call profits from rows an earlier
    // one had read.
    Editor editor;
    editor.open(file);
    QTableView* view = editor.view();
    const auto start = Clock::now();
    // Watching starts before the key is sent, because sendEvent handles it at once and a paint may
    // come before it returns.
    Painted painted(view->viewport());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(view, &press);
    painted.wait();
    const double seconds = secondsSince(start);
    // Rows count from 0, so the last of 1,000,000 is row 999,999. The comparison is with
    // totalCount, since rowCount covers just the rows read so far.
    if (view->currentIndex().row() + 1 != editor.questions().totalCount())
        throw std::runtime_error("Ctrl+End stopped short of the last row of " + file.toStdString());
    return seconds;
}

// An insert at the top and its save, as Insert, typing, Enter and Ctrl+S do.
double medianInsertSaveMs(Editor& editor)
{
    // Unlike medianSaveMs, the clock here takes in the edit as well as the save. The rows stay in
    // the file: each call leaves it InsertSaves rows longer, which later figures on the same file
    // then read.
    std::vector<double> ms;
    for (int i = 0; i < InsertSaves; ++i) {
        const auto start = Clock::now();
        // Inserting after row -1 puts the new phrase before row 0, so every existing row moves
        // down by one.
        editor.window->document()->insertAfter(editor.questions(), -1, {QStringLiteral("Nova pergunta no topo")});
        if (const auto refusal = editor.window->document()->save())
            throw std::runtime_error(refusal->text.toStdString());
        ms.push_back(secondsSince(start) * 1e3);
    }
    return median(ms);
}

// The resident size of a fresh process with the editor open on `file` and idle, in KiB.
qint64 restingKiB(const QString& file)
{
    // The measurement runs in a new process because this one already holds memory from the earlier
    // figures. The child is this same program, and its standard output is parsed as one number, so
    // it must print nothing else there.
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("editor-rest"), file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error("the resting editor did not report on " + file.toStdString());
    return process.readAllStandardOutput().trimmed().toLongLong();
}

// Seconds from `action` triggered to its end, and whether a progress dialog with "Cancelar" was
// on screen meanwhile, and from when.
struct Watched {
    double seconds = 0;
    std::optional<double> progressAfter;
};

// The action runs inside trigger(), so the timer can fire only when the action itself processes
// events. The dialog is looked for every 10 ms, so the time noted can be a little later than its
// true appearance.
Watched watch(Editor& editor, const char* action)
{
    Watched watched;
    const auto start = Clock::now();
    QTimer looking;
    QObject::connect(&looking, &QTimer::timeout, [&] {
        const auto* progress = editor.window->findChild<QProgressDialog*>();
        // A progress dialog may exist for a while before it shows itself, so visibility is what
        // counts. Only the first sighting is kept.
        if (!watched.progressAfter && progress && progress->isVisible())
            watched.progressAfter = secondsSince(start);
    });
    looking.start(10);
    editor.window->findChild<QAction*>(QLatin1String(action))->trigger();
    watched.seconds = secondsSince(start);
    return watched;
}

QString progressWords(const Watched& watched)
{
    return watched.progressAfter ? QStringLiteral("progress shown after %1 s").arg(number(*watched.progressAfter, 2))
                                 : QStringLiteral("done before its progress was due");
}

// A copy of `file` to be changed by a figure, so that the others read the file as made.
QString scratchCopy(const QString& file, const QString& name)
{
    const QString copy = QFileInfo(file).absoluteDir().filePath(name);
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(copy);
    if (!QFile::copy(file, copy))
        throw std::runtime_error("cannot copy " + file.toStdString());
    return copy;
}

QString mb(qint64 kib)
{
    return number(static_cast<double>(kib) / 1024.0, 1);
}

} // namespace

int editorAtRest(const QStringList& args)
{
    EditorApplication app;
    Editor editor;
    editor.open(args.value(0));
    const auto idle = Clock::now();
    // Half a second of event handling lets work queued by the opening finish before the memory is
    // read.
    while (secondsSince(idle) < 0.5)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("%lld\n", static_cast<long long>(procField(QStringLiteral("status"), "VmRSS")));
    return 0;
}

// Arguments: a phrase file of 1,000 questions and one of 1,000,000.
int editorFigures(const QStringList& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "editor SMALL.mdb LARGE.mdb\n");
        return 2;
    }
    // Widgets need a QApplication, so it is made before the first Editor and, as a local declared
    // earlier, destroyed after the last.
    EditorApplication app;
    std::vector<double> smallOpen, largeOpen;
    for (int i = 0; i < Opens; ++i) {
        // Each temporary Editor is destroyed at the end of its statement, so two timed windows are
        // never open together. Small and large take turns, sharing any change in the machine's
        // load.
        smallOpen.push_back(Editor().open(args[0]));
        largeOpen.push_back(Editor().open(args[1]));
    }
    const double small = median(smallOpen), large = median(largeOpen);
    printRow(QStringLiteral("editor open, 1,000,000 questions"), QStringLiteral("under 1 s"),
             QStringLiteral("%1 s to the questions painted (%2 s with 1,000; medians of %3 opens each)")
                 .arg(number(large, 3), number(small, 3))
                 .arg(Opens),
             large < 1);

    std::vector<double> ends;
    for (int i = 0; i < Ends; ++i)
        ends.push_back(ctrlEndSeconds(args[1]));
    const double end = median(ends);
    printRow(QStringLiteral("editor Ctrl+End, 1,000,000 questions"), QStringLiteral("under 0.1 s"),
             QStringLiteral("%1 s from the key to the last row painted (median of %2, each on the file just opened)")
                 .arg(number(end, 3))
                 .arg(Ends),
             end < 0.1);

    std::vector<double> finds;
    Watched found;
    for (int i = 0; i < Finds; ++i) {
        Editor finding;
        finding.open(args[1]);
        finding.dialogs.findText = QStringLiteral("Pergunta 999990:");
        found = watch(finding, "findAction");
        // Question 999,990 stands in row 999,989, counting from 0. This holds only while nothing
        // has been inserted above it, so the searches must run before the figures that insert at
        // the top and save.
        if (finding.view()->currentIndex().row() != 999989)
            throw std::runtime_error("the search did not reach question 999,990");
        finds.push_back(found.seconds);
    }
    const double find = median(finds);
    // The time is the median of all the searches, while the progress told and judged is that of
    // the last. A search that never showed progress can pass; one that did passes from 0.35 s on,
    // so 0.38 s is accepted against the stated 0.4 s and 0.30 s is not.
    printRow(QStringLiteral("editor find, question 999,990 of 1,000,000"),
             QStringLiteral("under 1 s, progress from 0.4 s"),
             QStringLiteral("%1 s from Ctrl+F answered to the row selected (median of %2 on the file just opened), "
                            "%3")
                 .arg(number(find, 3))
                 .arg(Finds)
                 .arg(progressWords(found)),
             find < 1 && (!found.progressAfter || *found.progressAfter >= 0.35));

    // Taken before any figure saves, so both processes open the files as they were handed in.
    const qint64 smallKiB = restingKiB(args[0]), largeKiB = restingKiB(args[1]);
    printRow(QStringLiteral("editor memory at rest, 1,000,000 questions against 1,000"),
             QStringLiteral("at most 10 MB more"),
             QStringLiteral("%1 MB against %2 MB resident").arg(mb(largeKiB), mb(smallKiB)),
             largeKiB - smallKiB <= 10 * 1024);

    // These two windows stay open until the function returns, so the memory read from this process
    // further down includes them.
    Editor smallEditor, largeEditor;
    smallEditor.open(args[0]);
    largeEditor.open(args[1]);
    // Measured before the scrolls, with few rows read; the same moves are timed again after them
    // to show what the rows held add.
    const double smallMove = medianMoveUs(smallEditor), largeMove = medianMoveUs(largeEditor);
    printRow(QStringLiteral("editor move, 1,000,000 questions against 1,000"), QStringLiteral("ratio ≤ 2"),
             QStringLiteral("%1 (%2 µs against %3 µs; medians of %4 moves)")
                 .arg(number(largeMove / smallMove, 2), number(largeMove, 1), number(smallMove, 1))
                 .arg(Moves),
             largeMove / smallMove <= 2);
    const double smallSave = medianSaveMs(smallEditor), largeSave = medianSaveMs(largeEditor);
    printRow(QStringLiteral("editor save of one move, 1,000,000 questions against 1,000"), QStringLiteral("under 1 s"),
             QStringLiteral("%1 s against %2 s (medians of %3 saves, the file checked as it opened)")
                 .arg(number(largeSave / 1e3, 3), number(smallSave / 1e3, 3))
                 .arg(Saves),
             largeSave < 1e3);
    const double scroll = slowestScrollMs(largeEditor);
    printRow(QStringLiteral("editor scrolling, 1,000,000 questions"), QStringLiteral("no step over 50 ms"),
             QStringLiteral("%1 ms the slowest of %2 scrolls to the bottom, %3 rows read by then")
                 .arg(number(scroll, 1))
                 .arg(Scrolls)
                 .arg(largeEditor.questions().rowCount()),
             scroll <= 50);
    const double scrolledMove = medianMoveUs(largeEditor);
    printRow(QStringLiteral("editor move, 1,000,000 questions, after the scrolls"), QStringLiteral("under 5 ms"),
             QStringLiteral("%1 µs (median of %2 moves with %3 rows read)")
                 .arg(number(scrolledMove, 1))
                 .arg(Moves)
                 .arg(largeEditor.questions().rowCount()),
             scrolledMove < 5000);

    // Opened after the saves of largeEditor. Once this window has saved, largeEditor could no
    // longer save to the same file, so its saving figures have to stay above.
    Editor fresh;
    fresh.open(args[1]);
    const double insertSave = medianInsertSaveMs(fresh);
    printRow(QStringLiteral("editor insert at the top and save, 1,000,000 questions"), QStringLiteral("under 1 s"),
             QStringLiteral("%1 s (median of %2, %3 rows read)")
                 .arg(number(insertSave / 1e3, 3))
                 .arg(InsertSaves)
                 .arg(fresh.questions().rowCount()),
             insertSave < 1e3);
    // Every row read, as after scrolling to the end: a save then weighs every row the editor holds.
    while (fresh.questions().canFetchMore({}))
        fresh.questions().fetchMore({});
    // Read before the saves, as the base that their peak is compared with.
    const qint64 heldKiB = procField(QStringLiteral("status"), "VmRSS");
    // The peak starts again from here, so that it tells what the saves themselves take.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 here makes Linux set VmHWM back to the present resident size. If that fails, the
    // peak is the one since the process began, and the row says so.
    const bool peakCleared = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    // QFile buffers what is written, so the file is closed before the saves begin rather than left
    // open until the function ends.
    clear.close();
    const double wholeInsertSave = medianInsertSaveMs(fresh);
    const double wholeMoveSave = medianSaveMs(fresh);
    const qint64 peakKiB = procField(QStringLiteral("status"), "VmHWM");
    printRow(QStringLiteral("editor insert at the top and save, 1,000,000 questions all read"),
             QStringLiteral("under 1 s"),
             QStringLiteral("%1 s (median of %2)").arg(number(wholeInsertSave / 1e3, 3)).arg(InsertSaves),
             wholeInsertSave < 1e3);
    printRow(QStringLiteral("editor save of one move, 1,000,000 questions all read"), QStringLiteral("under 1 s"),
             QStringLiteral("%1 s (median of %2)").arg(number(wholeMoveSave / 1e3, 3)).arg(Saves), wholeMoveSave < 1e3);
    // The limit is worked out in whole KiB, multiplying before dividing: 400,000 KiB held allows a
    // peak of 600,000.
    printRow(QStringLiteral("editor memory, 1,000,000 questions all read, over those saves"),
             QStringLiteral("peak at most 1.5 × held"),
             QStringLiteral("%1 MB peak%2 against %3 MB resident with the rows read, before the saves")
                 .arg(mb(peakKiB), peakCleared ? QString() : QStringLiteral(" since the start"), mb(heldKiB)),
             peakKiB <= heldKiB * 3 / 2);
    // After Ctrl+End every row has its place and none its phrase yet: a save moves the stored values
    // as they are. Opened after the other windows' saves, which refuse a window opened before them.
    Editor ended;
    ended.open(args[1]);
    ended.questions().readToEnd();
    const double endedInsertSave = medianInsertSaveMs(ended);
    printRow(QStringLiteral("editor insert at the top and save after Ctrl+End, 1,000,000 questions"),
             QStringLiteral("under 1 s"),
             QStringLiteral("%1 s (median of %2, %3 rows held, their phrases read only where shown)")
                 .arg(number(endedInsertSave / 1e3, 3))
                 .arg(InsertSaves)
                 .arg(ended.questions().rowCount()),
             endedInsertSave < 1e3);

    // Half the questions removed after Ctrl+End and saved, on a copy, as in a window of its own.
    std::vector<double> halves;
    qint64 halvedKiB = 0;
    for (int i = 0; i < HalfSaves; ++i) {
        // Destroyed at the end of each turn, so the window is gone before the next turn replaces
        // the copy it had open.
        Editor halving;
        halving.open(scratchCopy(args[1], QStringLiteral("halved.mdb")));
        halving.questions().readToEnd();
        QList<int> first;
        // Rows 0 to 499,999, the first half of the file, as one unbroken run.
        for (int row = 0; row < 500000; ++row)
            first.append(row);
        halving.window->document()->remove(halving.questions(), first);
        // The removal is already done, so only the save is timed.
        const auto start = Clock::now();
        if (const auto refusal = halving.window->document()->save())
            throw std::runtime_error(refusal->text.toStdString());
        halves.push_back(secondsSince(start));
        // Read while the window is still open; the value printed is that of the last turn.
        halvedKiB = procField(QStringLiteral("status"), "VmRSS");
    }
    const double half = median(halves);
    printRow(QStringLiteral("editor save after removing 500,000 of 1,000,000 questions"), QStringLiteral("under 0.3 s"),
             QStringLiteral("%1 s (median of %2, each on a fresh copy after Ctrl+End; %3 MB resident after)")
                 .arg(number(half, 3))
                 .arg(HalfSaves)
                 .arg(mb(halvedKiB)),
             half < 0.3);

    Editor copying;
    copying.open(args[1]);
    copying.dialogs.saveAs = QFileInfo(args[1]).absoluteDir().filePath(QStringLiteral("copia.mdb"));
    // Clears away the copy of an earlier run, so that the action always creates the file.
    QFile::remove(copying.dialogs.saveAs);
    // Leaves a change not yet saved, so that the copy has to be written from the edited document.
    copying.window->document()->insertAfter(copying.questions(), -1, {QStringLiteral("Nova pergunta no topo")});
    const Watched copied = watch(copying, "saveAsAction");
    // Checks the outcome as well as the time: the document must now belong to the new file, which
    // it would not if the action had been given up.
    if (copying.window->document()->file() != copying.dialogs.saveAs)
        throw std::runtime_error("\"Salvar como...\" did not go on with the copy");
    // Only the progress dialog decides this row; the time is told but has no limit, and a copy
    // finished before any dialog appeared counts as not met.
    printRow(QStringLiteral("editor \"Salvar como...\", 1,000,000 questions"), QStringLiteral("with progress"),
             QStringLiteral("%1 s, %2").arg(number(copied.seconds, 3), progressWords(copied)),
             copied.progressAfter.has_value());
    return 0;
}

} // namespace kivo::bench
