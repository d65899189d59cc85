#include "Merge.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace kivo::editor {

namespace {

constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

// The positions, among `values`, of a longest run that rises strictly, skipping None.
std::vector<std::size_t> longestRise(const std::vector<std::size_t>& values)
{
    std::vector<std::size_t> tails;
    std::vector<std::size_t> tailAt;
    std::vector<std::size_t> previous(values.size(), None);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == None)
            continue;
        const auto at =
            static_cast<std::size_t>(std::lower_bound(tails.begin(), tails.end(), values[i]) - tails.begin());
        previous[i] = at > 0 ? tailAt[at - 1] : None;
        if (at == tails.size()) {
            tails.push_back(values[i]);
            tailAt.push_back(i);
        } else {
            tails[at] = values[i];
            tailAt[at] = i;
        }
    }
    std::vector<std::size_t> run;
    for (std::size_t i = tailAt.empty() ? None : tailAt.back(); i != None; i = previous[i])
        run.push_back(i);
    std::reverse(run.begin(), run.end());
    return run;
}

} // namespace

MergedList::MergedList(const PhraseModel& mine, std::vector<store::StoredKey> now)
{
    const store::LargeVector<std::int64_t>& base = mine.slotRowids();
    const store::LargeVector<std::uint64_t>& keys = mine.slotKeys();
    const std::size_t nb = base.size();
    const std::size_t nf = now.size();
    const auto unreached = static_cast<std::size_t>(std::max<qint64>(mine.unreachedCount(), 0));
    // The first row of the file at `rowid` or past it, and past it.
    const auto from = [&now](std::int64_t rowid) {
        return static_cast<std::size_t>(
            std::lower_bound(now.begin(), now.end(), rowid,
                             [](const store::StoredKey& row, std::int64_t id) { return row.rowid < id; }) -
            now.begin());
    };
    const auto past = [&now](std::int64_t rowid) {
        return static_cast<std::size_t>(
            std::upper_bound(now.begin(), now.end(), rowid,
                             [](std::int64_t id, const store::StoredKey& row) { return id < row.rowid; }) -
            now.begin());
    };
    const auto inNow = [&](std::int64_t rowid) {
        const std::size_t at = from(rowid);
        return at < nf && now[at].rowid == rowid ? at : None;
    };

    // Each row read, found in the file: at its rowid when it still holds the same, else by what it
    // holds, in order; a row not read is found at its rowid only where the rows read around it are.
    std::vector<std::size_t> found(nb, None);
    std::vector<bool> atRowid(nb, false);
    std::vector<bool> taken(nf, false);
    for (std::size_t b = 0; b < nb; ++b) {
        if (keys[b] == 0)
            continue;
        const std::size_t f = inNow(base[b]);
        if (f != None && now[f].key == keys[b]) {
            found[b] = f;
            atRowid[b] = true;
            taken[f] = true;
        }
    }
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> byKey;
    for (std::size_t f = nf; f-- > 0;) {
        if (!taken[f] && now[f].key != store::TooLongKey)
            byKey[now[f].key].push_back(f);
    }
    for (std::size_t b = 0; b < nb; ++b) {
        if (keys[b] == 0 || keys[b] == store::TooLongKey || found[b] != None)
            continue;
        const auto candidates = byKey.find(keys[b]);
        if (candidates == byKey.end() || candidates->second.empty())
            continue;
        found[b] = candidates->second.back();
        taken[found[b]] = true;
        candidates->second.pop_back();
    }
    // The rows not read between two rows read are found at their rowids where both of those are
    // and the file holds just these rowids between them: a file renumbered, by a VACUUM say, does not.
    for (std::size_t start = 0; start < nb;) {
        if (keys[start] != 0) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < nb && keys[end] == 0)
            ++end;
        const std::size_t first = start == 0 ? 0 : past(base[start - 1]);
        const std::size_t last = end == nb ? past(base[end - 1]) : from(base[end]);
        bool same = (start == 0 || atRowid[start - 1]) && (end == nb || atRowid[end]) && last - first == end - start;
        for (std::size_t b = start; same && b < end; ++b)
            same = now[first + b - start].rowid == base[b] && !taken[first + b - start];
        // Else, where as many rows lie between the file's rows found around them, those are they,
        // in their order: renumbered, or in their place written anew, the file's rows stand there.
        const std::size_t low = start == 0 ? 0 : found[start - 1] + 1;
        const std::size_t high = end < nb ? found[end] : nf;
        const bool bounded =
            (start == 0 || found[start - 1] != None) && (end < nb ? found[end] != None : unreached == 0);
        bool between = !same && bounded && high >= low && high - low == end - start;
        for (std::size_t f = low; between && f < high; ++f)
            between = !taken[f];
        for (std::size_t b = start; (same || between) && b < end; ++b) {
            found[b] = same ? first + b - start : low + b - start;
            atRowid[b] = same;
            taken[found[b]] = true;
        }
        start = end;
    }
    // Matches that cross each other cannot all hold: a longest run in order stands.
    {
        std::vector<bool> stands(nb, false);
        for (std::size_t b : longestRise(found))
            stands[b] = true;
        for (std::size_t b = 0; b < nb; ++b) {
            if (found[b] != None && !stands[b]) {
                taken[found[b]] = false;
                found[b] = None;
                atRowid[b] = false;
            }
        }
    }

    // The person's rows that still hold a slot's record unchanged, a longest run in the slots'
    // order: every other row is the person's change.
    const auto slotOf = [&base](std::int64_t rowid) {
        return static_cast<std::size_t>(std::lower_bound(base.begin(), base.end(), rowid) - base.begin());
    };
    const std::size_t nm = static_cast<std::size_t>(mine.rowCount());
    std::vector<std::size_t> held(nm, None);
    for (std::size_t m = 0; m < nm; ++m) {
        if (mine.holdsSource(static_cast<int>(m)))
            held[m] = slotOf(*mine.source(m));
    }
    std::vector<bool> steadyRow(nm, false);
    for (std::size_t m : longestRise(held))
        steadyRow[m] = true;

    // Anchors: rows that neither side changed, in the same order on both.
    struct Anchor {
        std::size_t b;
        std::size_t m;
        std::size_t f;
    };
    std::vector<Anchor> anchors;
    {
        std::vector<std::size_t> candidates;
        std::vector<std::size_t> fOfCandidate;
        for (std::size_t m = 0; m < nm; ++m) {
            if (steadyRow[m] && found[held[m]] != None) {
                candidates.push_back(m);
                fOfCandidate.push_back(found[held[m]]);
            }
        }
        for (std::size_t k : longestRise(fOfCandidate))
            anchors.push_back({held[candidates[k]], candidates[k], fOfCandidate[k]});
    }
    // The rows the editor never reached come after every slot, in the file as after the last slot.
    std::size_t tail = nf;
    if (unreached > 0 && nb > 0)
        tail = found[nb - 1] != None ? found[nb - 1] + 1 : past(base.back());
    if (unreached > 0 && nb == 0)
        tail = 0;
    if (!anchors.empty())
        tail = std::max(tail, anchors.back().f + 1);
    // Rows there that the editor never read are the file's as they stand; a count that differs
    // tells that the other program changed them, as a slot not found at its rowid does.
    outside = nf - tail != unreached || std::any_of(atRowid.begin(), atRowid.end(), [](bool at) { return !at; });

    // The slots whose record some row of the person's still takes; the others the person removed.
    std::vector<bool> keptByMine(nb, false);
    for (std::size_t m = 0; m < nm; ++m) {
        if (const auto source = mine.source(m))
            keptByMine[slotOf(*source)] = true;
    }
    const auto fromFile = [&now](std::size_t f) {
        return Row{now[f].rowid, std::nullopt, nullptr, now[f].key == store::TooLongKey};
    };
    // What the person's row is, written onto the file as it is now; nothing for a row whose record
    // is gone and whose phrase was never read, which the file's own rows then carry.
    const auto personal = [&](std::size_t m) -> std::optional<Row> {
        const int row = static_cast<int>(m);
        if (const auto source = mine.source(m)) {
            const std::size_t f = found[slotOf(*source)];
            if (f != None) {
                Row merged = fromFile(f);
                if (!mine.holdsSource(row))
                    merged.phrase = mine.valueOf(row);
                return merged;
            }
        }
        Row merged{std::nullopt, mine.valueOf(row), mine.keptRecord(row), false};
        if (!merged.phrase)
            return std::nullopt;
        return merged;
    };

    // A stretch between two anchors, on each side: which side changed it.
    struct Stretch {
        std::size_t m0, m1, f0, f1, b0, b1;
        bool mineChanged = false;
        bool theirsChanged = false;
    };
    std::vector<Stretch> stretches;
    {
        const auto after = [](std::size_t at) { return at == None ? 0 : at + 1; };
        Anchor previous{None, None, None};
        for (std::size_t a = 0; a <= anchors.size(); ++a) {
            const Anchor next = a < anchors.size() ? anchors[a] : Anchor{nb, nm, tail};
            Stretch stretch{after(previous.m), next.m, after(previous.f), next.f, after(previous.b), next.b};
            const std::size_t count = stretch.b1 - stretch.b0;
            stretch.mineChanged = stretch.m1 - stretch.m0 != count;
            for (std::size_t k = 0; !stretch.mineChanged && k < count; ++k)
                stretch.mineChanged = held[stretch.m0 + k] != stretch.b0 + k;
            stretch.theirsChanged = stretch.f1 - stretch.f0 != count;
            for (std::size_t k = 0; !stretch.theirsChanged && k < count; ++k)
                stretch.theirsChanged = found[stretch.b0 + k] != stretch.f0 + k;
            outside = outside || stretch.theirsChanged;
            stretches.push_back(stretch);
            previous = next;
        }
    }
    // In a stretch both changed, a row the person left as it was, which the other program removed
    // or moved away, goes as the other program had it.
    const auto leftAsItWas = [&](const Stretch& stretch, std::size_t m) {
        if (!stretch.theirsChanged || held[m] == None || held[m] < stretch.b0 || held[m] >= stretch.b1)
            return false;
        const std::size_t f = found[held[m]];
        return f == None || f < stretch.f0 || f >= stretch.f1;
    };
    // The file's rows that the person's own rows carry, so that none stands twice.
    std::vector<bool> placedByMine(nf, false);
    for (const Stretch& stretch : stretches) {
        for (std::size_t m = stretch.m0; stretch.mineChanged && m < stretch.m1; ++m) {
            if (const auto source = mine.source(m); source && !leftAsItWas(stretch, m)) {
                if (const std::size_t f = found[slotOf(*source)]; f != None)
                    placedByMine[f] = true;
            }
        }
    }
    std::vector<std::size_t> baseOf(nf, None);
    for (std::size_t b = 0; b < nb; ++b) {
        if (found[b] != None)
            baseOf[found[b]] = b;
    }
    // A row of the file stands where the file has it, unless the person placed it or removed it.
    const auto theirsStands = [&](std::size_t f) {
        return !placedByMine[f] && (baseOf[f] == None || keptByMine[baseOf[f]]);
    };

    for (std::size_t s = 0; s < stretches.size(); ++s) {
        const Stretch& stretch = stretches[s];
        Clash clash{static_cast<int>(rows.size()), {}, {}};
        std::vector<std::uint64_t> written;
        for (std::size_t m = stretch.m0; stretch.mineChanged && m < stretch.m1; ++m) {
            if (leftAsItWas(stretch, m))
                continue;
            if (auto merged = personal(m)) {
                rows.push_back(std::move(*merged));
                // Told by what it holds, where that was read.
                const int row = static_cast<int>(m);
                if (const auto value = mine.valueOf(row)) {
                    clash.mine.append(mine.phrase(row));
                    written.push_back(store::valueKey(*value));
                } else if (mine.isTooLong(row)) {
                    clash.mine.append(tooLongText());
                }
            }
        }
        if (!stretch.mineChanged || stretch.theirsChanged) {
            for (std::size_t f = stretch.f0; f < stretch.f1; ++f) {
                if (!theirsStands(f))
                    continue;
                const bool theirs = baseOf[f] == None;
                // What both wrote alike stands once.
                if (stretch.mineChanged && theirs &&
                    std::find(written.begin(), written.end(), now[f].key) != written.end())
                    continue;
                rows.push_back(fromFile(f));
                if (stretch.mineChanged && theirs)
                    clash.theirs.push_back(now[f].rowid);
            }
        }
        if (stretch.mineChanged && stretch.theirsChanged && (!clash.mine.isEmpty() || !clash.theirs.empty()))
            clashed.push_back(std::move(clash));
        if (s < anchors.size())
            rows.push_back(fromFile(anchors[s].f));
    }
    for (std::size_t f = tail; f < nf; ++f) {
        if (theirsStands(f))
            rows.push_back(fromFile(f));
    }
    for (const store::StoredKey& row : now)
        fileRowids.push_back(row.rowid);
}

} // namespace kivo::editor
