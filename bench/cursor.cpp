// Cursor move: advance with wrap and read the current question, as the question button does, on
// a small and a large table.
#include "Figures.h"

#include "store/Database.h"

#include <cstdio>
#include <stdexcept>

namespace kivo::bench {

namespace {

constexpr int Passes = 3;

// The moves of one table, pass after pass.
struct Moves {
    std::vector<double> medianUs, tailUs, worstUs;

    // Times each of `count` moves from the first record.
    void pass(store::Database& db, int count)
    {
        store::Dynaset rsPergs = db.CreateDynaset("Pergs");
        rsPergs.MoveFirst();
        std::vector<double> us;
        us.reserve(static_cast<size_t>(count));
        qsizetype read = 0;
        for (int i = 0; i < count; ++i) {
            const auto start = Clock::now();
            store::advanceWithWrap(rsPergs);
            const QString pergAtual = QString::fromStdString(rsPergs.field("Perg").toText().value_or(std::string()));
            us.push_back(secondsSince(start) * 1e6);
            read += pergAtual.size();
        }
        if (read == 0)
            throw std::runtime_error("every question read empty in " + db.path().string());
        medianUs.push_back(median(us));
        tailUs.push_back(percentile(us, 0.999));
        worstUs.push_back(percentile(us, 1.0));
    }
};

} // namespace

// Arguments: a database of 1,000 questions and one of 1,000,000. Every pass wraps: a hundred
// times round the small table, once round the large one.
int cursorMove(const QStringList& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "cursor SMALL.mdb LARGE.mdb\n");
        return 2;
    }
    constexpr int SmallCount = 100001;
    constexpr int LargeCount = 1000001;
    store::Database smallDb(args[0].toStdString());
    store::Database largeDb(args[1].toStdString());
    Moves small, large;
    // In turns, so that the machine's changing load falls on both alike.
    for (int i = 0; i < Passes; ++i) {
        small.pass(smallDb, SmallCount);
        large.pass(largeDb, LargeCount);
    }
    const double smallUs = median(small.medianUs), largeUs = median(large.medianUs);
    const double ratio = largeUs / smallUs;
    printRow(QStringLiteral("cursor move, 1,000,000 rows against 1,000"), QStringLiteral("ratio ≤ 2"),
             QStringLiteral("%1 (%2 µs against %3 µs a move; medians of %4 passes of 1,000,001 and 100,001 moves)")
                 .arg(number(ratio, 2), number(largeUs, 2), number(smallUs, 2))
                 .arg(Passes),
             ratio <= 2);
    printRow(QStringLiteral("cursor move, each move on 1,000,000 rows"), QStringLiteral("under 20 µs"),
             QStringLiteral("%1 µs (median; 99.9th percentile %2 µs, slowest single move %3 µs)")
                 .arg(number(largeUs, 2), number(median(large.tailUs), 2), number(percentile(large.worstUs, 1.0), 1)),
             largeUs < 20);
    return 0;
}

} // namespace kivo::bench
