#pragma once

#include "store/Connection.h"

#include <QString>

#include <utility>

namespace kivo::editor {

// What the editor tells a person: its text, and apart from it the engine's own words on a fault,
// which a dialog shows behind its details button.
struct Message {
    // Most messages are a text alone.
    Message(QString text = {}, QString details = {}) : text(std::move(text)), details(std::move(details)) {}

    bool isEmpty() const { return text.isEmpty(); }
    bool operator==(const Message&) const = default;

    QString text;
    QString details;
};

// The store's error as the editor tells it, with `before` and `after` its text.
inline Message messageOf(const store::StoreError& error, const QString& before = {}, const QString& after = {})
{
    return {before + QString::fromStdString(error.text()) + after, QString::fromStdString(error.details())};
}

} // namespace kivo::editor
