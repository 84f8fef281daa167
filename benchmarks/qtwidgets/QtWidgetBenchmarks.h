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
    bool TimeStyleDrawing(std::vector<PairedRow>& rows);
    bool TimeOutlinerModel(std::vector<PairedRow>& rows);
    bool TimeAssetBrowserModel(std::vector<PairedRow>& rows);
    bool TimeLogPanel(std::vector<PairedRow>& rows);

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
} // namespace VqBenchmark::QtWidgets
