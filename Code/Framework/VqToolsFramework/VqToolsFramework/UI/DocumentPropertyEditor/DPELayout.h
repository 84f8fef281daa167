#pragma once
// The horizontal layout of one row of the document property editor. Columns
// are fixed fractions of the row's width rather than the widgets' preferred
// sizes, and only the first column is indented by the row's depth, so later
// columns of rows at different depths line up while the label column narrows.
// A child of the row opens a new column when its DOM index is a column start;
// the row's attribute records say how each column aligns its content. The
// layout also owns the row's expander check box, made while the expander is
// shown and destroyed when it is hidden.
//
// GUI thread only.

#include <QHBoxLayout>
#include <QSize>

#include <cstddef>
#include <unordered_set>

class QCheckBox;

namespace VqToolsFramework
{
    class DPELayout : public QHBoxLayout
    {
        Q_OBJECT
    public:
        static constexpr int IndentationPerLevel = 15;
        //! Reserved at the left of the first column whether or not the expander shows.
        static constexpr int ExpanderWidth = 16;
        //! Room between one column and the next, so that a label cut short never runs into its value.
        static constexpr int ColumnGap = 8;

        explicit DPELayout(QWidget* parent);
        ~DPELayout() override;

        //! The parent argument is not used.
        void Init(int depth, bool enforceMinWidth, QWidget* parent = nullptr);
        //! Back to the freshly constructed state; remaining items' widgets are deleted later.
        void Clear();

        void SetExpanderShown(bool shown);
        bool IsExpanderShown() const { return m_showExpander; }
        void SetExpanded(bool expanded);
        bool IsExpanded() const { return m_expanded; }
        //! The expander check box; null while hidden or before the first layout pass.
        QCheckBox* GetExpander() const { return m_expander; }
        int GetDepth() const { return m_depth; }

        void SetAsStartOfNewColumn(std::size_t domIndex);
        void RemoveColumnStart(std::size_t domIndex) { m_columnStarts.erase(domIndex); }
        //! Moves the column starts from the index on by one, as an entry is inserted there or removed from there.
        void ShiftColumnStarts(std::size_t domIndex, bool inserted);
        void ClearColumnStarts() { m_columnStarts.clear(); }
        bool IsColumnStart(std::size_t domIndex) const { return m_columnStarts.count(domIndex) != 0; }
        std::size_t GetColumnCount() const { return m_columnStarts.size(); }

        //! The row this layout arranges.
        QWidget* GetRow() const;
        void CreateExpanderWidget();

        QSize sizeHint() const override;
        QSize minimumSize() const override;
        void setGeometry(const QRect& rect) override;
        Qt::Orientations expandingDirections() const override;
        void invalidate() override;

    signals:
        void expanderChanged(bool expanded);

    public slots:
        void onCheckstateChanged(int expanderState);

    protected:
        void CloseColumn(QHBoxLayout* columnBox, QRect& workingRect, int& columnIndex, int columnWidth, bool allMinimumWidth,
            bool spacerBefore, bool spacerAfter);

    private:
        //! The least width the widgets after the first column need side by side.
        int LaterColumnsMinimumWidth() const;

        int m_depth = -1;
        //! The right edge of the rectangle being laid out: no column ends past it.
        int m_passRight = 0;
        bool m_showExpander = false;
        bool m_enforceMinWidth = true;
        bool m_expanded = true;
        QCheckBox* m_expander = nullptr;
        std::unordered_set<std::size_t> m_columnStarts;
        mutable QSize m_cachedLayoutSize = QSize(-1, -1);
        mutable QSize m_cachedMinLayoutSize = QSize(-1, -1);
    };
} // namespace VqToolsFramework
