#include "kv/results.h"

#include <algorithm>

#include "bench_support.h"

namespace qan::bench::kv {

namespace {

// Enough digits to compare, at any magnitude.
std::string formatValue(double value) {
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    return FormatNumber(value, decimals);
}

}  // namespace

Results& Results::shared() {
    static Results results;
    return results;
}

void Results::setStoreOrder(std::vector<std::string> stores) { stores_ = std::move(stores); }

Results::Row& Results::rowFor(const std::string& metric, const std::string& unit) {
    auto it =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.metric == metric; });
    if (it != rows_.end()) {
        return *it;
    }
    rows_.push_back(Row{metric, unit, {}});
    return rows_.back();
}

void Results::declare(const std::string& metric, const std::string& unit) { rowFor(metric, unit); }

void Results::record(const std::string& metric, const std::string& unit, const std::string& store,
                     double value) {
    Row& r = rowFor(metric, unit);
    auto cell = std::find_if(r.cells.begin(), r.cells.end(),
                             [&](const Cell& c) { return c.store == store; });
    if (cell == r.cells.end()) {
        r.cells.push_back(Cell{store, value});
    } else {
        cell->value = value;
    }
}

const Results::Row* Results::row(const std::string& metric) const {
    auto it =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.metric == metric; });
    return it == rows_.end() ? nullptr : &*it;
}

std::optional<double> Results::value(const std::string& metric, const std::string& store) const {
    const Row* r = row(metric);
    if (r == nullptr) {
        return std::nullopt;
    }
    for (const Cell& cell : r->cells) {
        if (cell.store == store) {
            return cell.value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Results::columns() const {
    std::vector<std::string> stores = stores_;
    for (const Row& r : rows_) {
        for (const Cell& cell : r.cells) {
            if (std::find(stores.begin(), stores.end(), cell.store) == stores.end()) {
                stores.push_back(cell.store);
            }
        }
    }
    return stores;
}

void Results::print(std::ostream& out, const std::string& subject) const {
    const std::vector<std::string> stores = columns();
    std::vector<std::string> header{"metric", "unit"};
    header.insert(header.end(), stores.begin(), stores.end());
    for (const std::string& store : stores) {
        if (store != subject) {
            header.push_back(subject + "/" + store);
        }
    }
    TextTable table(std::move(header));
    for (const Row& r : rows_) {
        std::vector<std::string> cells{r.metric, r.unit};
        for (const std::string& store : stores) {
            const auto v = value(r.metric, store);
            cells.push_back(v ? formatValue(*v) : "n/a");
        }
        const auto mine = value(r.metric, subject);
        for (const std::string& store : stores) {
            if (store != subject) {
                const auto theirs = value(r.metric, store);
                cells.push_back(mine && theirs ? FormatRatio(*mine, *theirs) : "n/a");
            }
        }
        table.addRow(std::move(cells));
    }
    table.print(out);
}

}  // namespace qan::bench::kv
