#pragma once

#include "PhraseModel.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo::editor {

// One list as the editor holds it, applied onto the list as the file holds it now, after another
// program wrote it: the rows the person changed, inserted, moved or removed, each found in the file
// by its rowid, or by what it holds where the rowids moved. Where only one side changed a stretch
// of the list, that side's rows stand; where both did, the person's rows come first, then those the
// other program wrote there, and the stretch is told as a clash. Nothing either side kept is lost.
class MergedList : public store::EditedTable {
public:
    // `now` is every row of the list as the file holds it, in rowid order.
    MergedList(const PhraseModel& mine, std::vector<store::StoredKey> now);

    // A stretch that both sides changed: where it starts in the merged list, the person's phrases
    // there, and the rowids of the file's rows that the other program wrote there.
    struct Clash {
        int row;
        QStringList mine;
        store::LargeVector<std::int64_t> theirs;
    };
    const std::vector<Clash>& clashes() const { return clashed; }
    // True when the other program changed this list at all.
    bool changedOutside() const { return outside; }

    const store::LargeVector<std::int64_t>& slotRowids() const override { return fileRowids; }
    std::size_t size() const override { return rows.size(); }
    std::optional<std::int64_t> source(std::size_t row) const override { return rows[row].source; }
    std::optional<store::Value> newPhrase(std::size_t row) const override { return rows[row].phrase; }
    const std::vector<store::Value>* record(std::size_t row) const override { return rows[row].record; }
    bool fixed(std::size_t row) const override { return rows[row].fixed; }
    void saved(store::LargeVector<std::int64_t>) override {}

private:
    struct Row {
        std::optional<std::int64_t> source;
        std::optional<store::Value> phrase;
        const std::vector<store::Value>* record = nullptr;
        bool fixed = false;
    };

    std::vector<Row> rows;
    store::LargeVector<std::int64_t> fileRowids;
    std::vector<Clash> clashed;
    bool outside = false;
};

} // namespace kivo::editor
