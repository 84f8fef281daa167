#pragma once
// Times our code beside its peers in the same run, in turn (ours, each peer,
// ours, ...), so that a loaded machine slows all of them alike, and prints one
// table: the medians, our time over each peer's, and how much our time grows
// per tenfold size.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace VqBenchmark
{
    struct PairedRow
    {
        std::string m_label;
        double m_size = 0;
        //! Median milliseconds: ours first, then each peer's.
        std::vector<double> m_ms;
    };

    //! Runs prepare (untimed) before every timed run; returns the median milliseconds of each run, ours first.
    inline PairedRow TimeInTurn(
        std::string label, double size, int rounds, const std::function<void()>& prepare, const std::vector<std::function<void()>>& runs)
    {
        using Clock = std::chrono::steady_clock;
        std::vector<std::vector<double>> times(runs.size());
        for (int round = 0; round < rounds; ++round)
        {
            for (size_t run = 0; run < runs.size(); ++run)
            {
                prepare();
                const Clock::time_point start = Clock::now();
                runs[run]();
                times[run].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        }
        PairedRow row{ std::move(label), size, {} };
        for (std::vector<double>& values : times)
        {
            std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
            row.m_ms.push_back(values[values.size() / 2]);
        }
        return row;
    }

    //! TimeInTurn prepares every run afresh, the peers' too, so a result to compare is made once more after it.
    inline void RunOnceMore(const std::function<void()>& prepare, const std::function<void()>& run)
    {
        prepare();
        run();
    }

    //! Prints the rows in the order given; growth compares a row with the nearest earlier one of the same label.
    inline void PrintTable(const std::string& title, const std::vector<std::string>& columns, const std::vector<PairedRow>& rows)
    {
        std::printf("\n%s\n\n| what | size |", title.c_str());
        for (const std::string& column : columns)
        {
            std::printf(" %s ms |", column.c_str());
        }
        for (size_t peer = 1; peer < columns.size(); ++peer)
        {
            std::printf(" ratio to %s |", columns[peer].c_str());
        }
        std::printf(" growth per tenfold |\n|---|---:|");
        for (size_t column = 1; column < 2 * columns.size(); ++column)
        {
            std::printf("---:|");
        }
        std::printf("---:|\n");
        for (size_t index = 0; index < rows.size(); ++index)
        {
            const PairedRow& row = rows[index];
            std::printf("| %s | %.0f |", row.m_label.c_str(), row.m_size);
            for (const double ms : row.m_ms)
            {
                std::printf(" %.4g |", ms);
            }
            for (size_t peer = 1; peer < row.m_ms.size(); ++peer)
            {
                std::printf(" %.2f |", row.m_ms[peer] > 0 ? row.m_ms[0] / row.m_ms[peer] : 0.0);
            }
            const PairedRow* before = nullptr;
            for (size_t earlier = index; earlier-- > 0 && !before;)
            {
                before = rows[earlier].m_label == row.m_label ? &rows[earlier] : nullptr;
            }
            if (before && before->m_ms[0] > 0 && row.m_size > before->m_size)
            {
                std::printf(" %.1f |\n", std::pow(row.m_ms[0] / before->m_ms[0], 1.0 / std::log10(row.m_size / before->m_size)));
            }
            else
            {
                std::printf(" |\n");
            }
        }
        std::fflush(stdout);
    }
} // namespace VqBenchmark
