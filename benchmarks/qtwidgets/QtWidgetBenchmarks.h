#pragma once
// The parts of the widget benchmark program. Each times our widgets beside plain
// Qt doing the same, in turn, adds its rows and answers false when our result
// and the peer's differ (the program then fails).

#include <support/PairedTable.h>

#include <QAbstractItemModel>
#include <QString>

#include <vector>

namespace VqBenchmark::QtWidgets
{
    //! What a run measures: smaller figures serve a profiler.
    struct Scale
    {
        int m_largest = 100000; //!< the most rows or lines
        int m_draws = 10000; //!< drawings of each control
        int m_rounds = 0; //!< runs in turn of each; 0: the parts' own choice

        //! 10^3, 10^4 and 10^5, up to the largest.
        std::vector<int> Sizes() const
        {
            std::vector<int> sizes;
            for (int size = 1000; size <= m_largest && size <= 100000; size *= 10)
            {
                sizes.push_back(size);
            }
            return sizes;
        }
        int Rounds(int size) const { return m_rounds > 0 ? m_rounds : size >= 100000 ? 3 : 7; }
    };

    bool TimeStyleDrawing(const Scale& scale, std::vector<PairedRow>& rows);
    bool TimeOutlinerModel(const Scale& scale, std::vector<PairedRow>& rows);
    bool TimeAssetBrowserModel(const Scale& scale, std::vector<PairedRow>& rows);
    bool TimeLogPanel(const Scale& scale, std::vector<PairedRow>& rows);

    //! What a walk of a model's display data saw: the rows and the characters of their texts.
    struct WalkResult
    {
        long long m_rows = 0;
        long long m_characters = 0;

        bool operator==(const WalkResult& other) const { return m_rows == other.m_rows && m_characters == other.m_characters; }
    };

    //! Visits every row below the parent depth first, as a view expanding all would, reading the display text of column 0.
    inline void WalkDisplayData(const QAbstractItemModel& model, const QModelIndex& parent, WalkResult& result)
    {
        const int rows = model.rowCount(parent);
        for (int row = 0; row < rows; ++row)
        {
            const QModelIndex index = model.index(row, 0, parent);
            result.m_characters += model.data(index, Qt::DisplayRole).toString().size();
            ++result.m_rows;
            WalkDisplayData(model, index, result);
        }
    }

    inline WalkResult Walked(const QAbstractItemModel& model)
    {
        WalkResult result;
        WalkDisplayData(model, QModelIndex(), result);
        return result;
    }
} // namespace VqBenchmark::QtWidgets
