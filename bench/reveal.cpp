// The flame reveal on a real display: its timing on the real timer, and the memory that a
// thousand reveals leave behind.
#include "Figures.h"

#include "support/TestSupport.h"
#include "windows/oracle/Form1.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace kivo::bench {

namespace {

constexpr int Ticks = 49;
constexpr double TickSeconds = 0.1;

// The oracle window shown, painted and idle, over a database of the program's own phrases.
struct Oracle {
    Oracle()
    {
        f = static_cast<Form1*>(program.forms().Show(Form1::Name));
        if (!QTest::qWaitForWindowExposed(f))
            throw std::runtime_error("the oracle window was never shown");
        QTest::qWait(300);
    }

    // The operator's part: the hidden answer typed behind a question.
    void typeHiddenAnswer()
    {
        QTest::keyClicks(f->TxtP, QStringLiteral(";Maria"));
        QTest::keyClick(f->TxtP, Qt::Key_Return);
    }

    test::Program program;
    Form1* f = nullptr;
};

struct RevealTimes {
    double total;      // seconds from the click to the last tick
    double latestLate; // seconds the latest tick came after its time
    int ticks;
};

RevealTimes timeOneReveal(Oracle& oracle)
{
    std::vector<Clock::time_point> ticks;
    QEventLoop loop;
    Timer& tmr = *oracle.f->tmr;
    const auto tmr_Timer = tmr.onTimer;
    tmr.onTimer = [&] {
        ticks.push_back(Clock::now());
        tmr_Timer();
        if (!tmr.getEnabled())
            loop.quit();
    };
    // Ten times the reveal's length: a reveal that never ends is reported, not waited for.
    QTimer::singleShot(std::chrono::milliseconds(Ticks * 1000), &loop, &QEventLoop::quit);
    oracle.typeHiddenAnswer();
    const auto click = Clock::now();
    oracle.f->cmdPerg->click();
    loop.exec();
    tmr.onTimer = tmr_Timer;
    if (ticks.empty())
        throw std::runtime_error("the timer never ticked");

    RevealTimes out{std::chrono::duration<double>(ticks.back() - click).count(), 0, static_cast<int>(ticks.size())};
    for (size_t k = 0; k < ticks.size(); ++k) {
        const double late =
            std::chrono::duration<double>(ticks[k] - click).count() - static_cast<double>(k + 1) * TickSeconds;
        out.latestLate = std::max(out.latestLate, late);
    }
    return out;
}

// Kibibytes of the process's peak and present resident size.
std::pair<double, double> residentKiB()
{
    const qint64 peak = procField(QStringLiteral("status"), "VmHWM");
    const qint64 now = procField(QStringLiteral("status"), "VmRSS");
    if (peak < 0 || now < 0)
        throw std::runtime_error("cannot read /proc/self/status");
    return {static_cast<double>(peak), static_cast<double>(now)};
}

} // namespace

// No arguments. The caller keeps two other cores busy meanwhile.
int revealTiming(const QStringList&)
{
    constexpr int Reveals = 5;
    Oracle oracle;
    std::vector<double> totals, lates;
    int wrongTicks = 0;
    for (int i = 0; i < Reveals; ++i) {
        const RevealTimes r = timeOneReveal(oracle);
        totals.push_back(r.total);
        lates.push_back(r.latestLate);
        wrongTicks += r.ticks != Ticks;
        QTest::qWait(300);
    }
    if (wrongTicks)
        std::fprintf(stderr, "reveal: %d reveals did not take %d ticks\n", wrongTicks, Ticks);
    const double total = median(totals);
    const double error = std::abs(total - Ticks * TickSeconds) / (Ticks * TickSeconds);
    printRow(QStringLiteral("reveal, total of 49 ticks (2 other cores busy)"), QStringLiteral("within 1% of 4.9 s"),
             QStringLiteral("%1 s, %2% off (median of %3 reveals)")
                 .arg(number(total, 4), number(error * 100, 2))
                 .arg(Reveals),
             error <= 0.01 && !wrongTicks);
    const double late = median(lates);
    printRow(QStringLiteral("reveal, latest tick (2 other cores busy)"), QStringLiteral("under 10 ms late"),
             QStringLiteral("%1 ms (median of %2 reveals; worst %3 ms)")
                 .arg(number(late * 1e3, 2))
                 .arg(Reveals)
                 .arg(number(percentile(lates, 1.0) * 1e3, 2)),
             late < 0.010);
    return 0;
}

// No arguments. The reveals run tick by tick without waiting for the timer, each tick painted.
int memory(const QStringList&)
{
    constexpr int Reveals = 1000;
    Oracle oracle;
    // The real timer keeps running during a reveal; here the ticks are driven by hand instead.
    oracle.f->tmr->onTimer = nullptr;
    const auto revealByHand = [&oracle] {
        oracle.typeHiddenAnswer();
        oracle.f->cmdPerg->click();
        while (oracle.f->tmr->getEnabled()) {
            oracle.f->tmr_Timer();
            QCoreApplication::processEvents();
        }
    };
    const auto [restPeak, restNow] = residentKiB();
    revealByHand();
    const auto [firstPeak, firstNow] = residentKiB();
    for (int i = 1; i < Reveals; ++i)
        revealByHand();
    QCoreApplication::processEvents();
    const auto [endPeak, endNow] = residentKiB();
    const double growth = endPeak - restPeak;
    printRow(QStringLiteral("memory, peak resident after 1,000 reveals"), QStringLiteral("growth under 1 MiB"),
             QStringLiteral("%1 KiB (peak %2 MiB at rest, %3 MiB after the first reveal, %4 MiB after 1,000; "
                            "resident now %5 MiB, %6 MiB at rest)")
                 .arg(number(growth, 0), number(restPeak / 1024, 2), number(firstPeak / 1024, 2),
                      number(endPeak / 1024, 2), number(endNow / 1024, 2), number(restNow / 1024, 2)),
             growth < 1024);
    return 0;
}

} // namespace kivo::bench
