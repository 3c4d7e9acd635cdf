#pragma once
// The numbers of one run by metric and store, printed at the end as one table with the ratio
// Tessel / peer for every peer (below 1.00x Tessel needs less: every metric is "lower is better").
//
//   Results& r = Results::shared();
//   r.record("set int32", "ns/op", "LMDB", 412.0);
//   r.print(std::cout, "Tessel");

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qan::bench::kv {

class Results {
  public:
    static Results& shared();

    // Columns in this order; stores recorded without being named here follow them.
    void setStoreOrder(std::vector<std::string> stores);
    // Rows appear in the order they are declared, or else first recorded.
    void declare(const std::string& metric, const std::string& unit);
    // A later value for the same metric and store replaces the earlier one.
    void record(const std::string& metric, const std::string& unit, const std::string& store,
                double value);
    std::optional<double> value(const std::string& metric, const std::string& store) const;

    void print(std::ostream& out, const std::string& subject) const;

  private:
    struct Cell {
        std::string store;
        double value;
    };
    struct Row {
        std::string metric;
        std::string unit;
        std::vector<Cell> cells;
    };

    Row& rowFor(const std::string& metric, const std::string& unit);
    const Row* row(const std::string& metric) const;
    std::vector<std::string> columns() const;

    std::vector<std::string> stores_;
    std::vector<Row> rows_;
};

}  // namespace qan::bench::kv
