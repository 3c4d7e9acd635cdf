#pragma once
// Small helpers that benchmarks share: percentiles of sampled latencies, ratios that read well
// when a peer measured nothing, and a plain aligned text table for the summary printed at the
// end of a run.
//
//   std::vector<int64_t> ns = ...;                       // one sample per measured call
//   qan::bench::TextTable table({"case", "p50 ns", "p99 ns"});
//   table.addRow({"1 thread", qan::bench::FormatNumber(qan::bench::Percentile(ns, 0.50)),
//                 qan::bench::FormatNumber(qan::bench::Percentile(ns, 0.99))});
//   table.print(std::cout);

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qan::bench {

// Nearest-rank percentile (fraction in [0, 1]) of the samples; 0 for no samples. Takes the
// samples by value because it reorders them.
inline double Percentile(std::vector<int64_t> samples, double fraction) {
    if (samples.empty()) {
        return 0.0;
    }
    fraction = std::clamp(fraction, 0.0, 1.0);
    const size_t rank =
        static_cast<size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
    const size_t index = rank == 0 ? 0 : rank - 1;
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index),
                     samples.end());
    return static_cast<double>(samples[index]);
}

// Median of a handful of values (e.g. one metric over repetitions); 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

// A number with a fixed count of decimals, without locale grouping.
inline std::string FormatNumber(double value, int decimals = 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// numerator / denominator as "0.42x"; "n/a" when the denominator is not a positive number.
inline std::string FormatRatio(double numerator, double denominator) {
    if (!(denominator > 0.0) || !std::isfinite(numerator)) {
        return "n/a";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2fx", numerator / denominator);
    return text;
}

// Columns padded to their widest cell; the first column is left-aligned, the others right-aligned
// so numbers line up.
class TextTable {
  public:
    explicit TextTable(std::vector<std::string> header) { rows_.push_back(std::move(header)); }

    void addRow(std::vector<std::string> cells) {
        cells.resize(rows_.front().size());
        rows_.push_back(std::move(cells));
    }

    void print(std::ostream& out) const {
        if (rows_.front().empty()) {
            return;
        }
        std::vector<size_t> widths(rows_.front().size(), 0);
        for (const auto& row : rows_) {
            for (size_t c = 0; c < row.size(); ++c) {
                widths[c] = std::max(widths[c], row[c].size());
            }
        }
        for (size_t r = 0; r < rows_.size(); ++r) {
            printRow(out, rows_[r], widths);
            if (r == 0) {
                size_t rule = 2 * (widths.size() - 1);  // the gaps between columns
                for (size_t w : widths) {
                    rule += w;
                }
                out << std::string(rule, '-') << '\n';
            }
        }
    }

  private:
    static void printRow(std::ostream& out, const std::vector<std::string>& row,
                         const std::vector<size_t>& widths) {
        for (size_t c = 0; c < row.size(); ++c) {
            const std::string pad(widths[c] - row[c].size(), ' ');
            out << (c == 0 ? row[c] + pad : pad + row[c]) << (c + 1 < row.size() ? "  " : "\n");
        }
    }

    std::vector<std::vector<std::string>> rows_;
};

}  // namespace qan::bench
