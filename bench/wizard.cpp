// Wizard activation on a real display: the font lists filled while the loading window's gauge
// counts and repaints, for a growing number of screen fonts.
#include "Figures.h"

#include "support/TestSupport.h"
#include "windows/oracle/Form1.h"

#include <QTest>

#include <cstdio>
#include <map>

namespace kivo::bench {

namespace {

const QString FrmConfig = QStringLiteral("FrmConfig");
const QString Frmcarrega = QStringLiteral("Frmcarrega");

QStringList fontNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("Fonte %1").arg(i + 1, 5, 10, QChar('0'));
    return names;
}

// Seconds of the wizard's first activation, as the hidden entry brings it about: the loading
// window shown first, then the wizard, whose Load is left out of the time.
double timeActivation(const QStringList& fonts)
{
    test::Program program({}, fonts);
    FormManager& forms = program.forms();
    forms.Show(Form1::Name);
    Form* loading = forms.Show(Frmcarrega);
    if (!QTest::qWaitForWindowExposed(loading))
        throw std::runtime_error("the loading window was never shown");
    forms.Load(FrmConfig);
    const auto start = Clock::now();
    forms.Show(FrmConfig);
    const double seconds = secondsSince(start);
    if (forms.isOpen(Frmcarrega))
        throw std::runtime_error("the loading window stayed open after the last font");
    return seconds;
}

} // namespace

// No arguments.
int wizardActivation(const QStringList&)
{
    constexpr int Runs = 7;
    const std::vector<int> sizes = {1000, 5000, 10000};
    std::map<int, QStringList> fonts;
    for (int n : sizes)
        fonts[n] = fontNames(n);
    std::map<int, std::vector<double>> seconds;
    try {
        timeActivation(fonts[1000]);
        for (int run = 0; run < Runs; ++run) {
            for (int n : sizes)
                seconds[n].push_back(timeActivation(fonts[n]));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wizard: %s\n", error.what());
        printRow(QStringLiteral("wizard activation"), QStringLiteral("10k/5k ≤ 2.3; 5,000 fonts under 0.3 s"),
                 QStringLiteral("not measured: %1").arg(QString::fromUtf8(error.what())), false);
        return 1;
    }
    const double s1k = median(seconds[1000]), s5k = median(seconds[5000]), s10k = median(seconds[10000]);
    const double ratio = s10k / s5k;
    printRow(QStringLiteral("wizard activation, 10,000 fonts against 5,000"), QStringLiteral("ratio ≤ 2.3"),
             QStringLiteral("%1 (%2 s against %3 s; 1,000 fonts %4 s; medians of %5 runs)")
                 .arg(number(ratio, 2), number(s10k, 3), number(s5k, 3), number(s1k, 3))
                 .arg(Runs),
             ratio <= 2.3);
    printRow(QStringLiteral("wizard activation, 5,000 fonts"), QStringLiteral("under 0.3 s"),
             QStringLiteral("%1 s (median of %2 runs)").arg(number(s5k, 3)).arg(Runs), s5k < 0.3);
    return 0;
}

} // namespace kivo::bench
