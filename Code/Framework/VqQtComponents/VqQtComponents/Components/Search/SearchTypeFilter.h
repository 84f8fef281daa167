#pragma once
// One selectable type filter of a search bar, and the list the bar publishes.
// The bar never reads metadata or filterValue: they are for the view that
// applies the filter to its own model.

#include <QString>
#include <QVariant>
#include <QVector>

namespace VqQtComponents
{
    struct SearchTypeFilter
    {
        SearchTypeFilter() = default;
        SearchTypeFilter(const QString& category, const QString& displayName, const QVariant& metadata = {}, int filterValue = -1)
            : category(category)
            , displayName(displayName)
            , metadata(metadata)
            , filterValue(filterValue)
        {
        }

        //! Group heading in the selector; empty everywhere gives a flat list.
        QString category;
        //! Row and tag text; a filter without one is never added to a search bar.
        QString displayName;
        //! Resource path of the tag's icon; empty takes the default filter icon.
        QString iconPath;
        QVariant metadata;
        int filterValue = -1;
        bool enabled = false;
        //! A FilterCriteriaButton::ExtraButtonType value.
        int extraButtonType = 0;
    };

    using SearchTypeFilterList = QVector<SearchTypeFilter>;
} // namespace VqQtComponents

Q_DECLARE_METATYPE(VqQtComponents::SearchTypeFilter)
Q_DECLARE_METATYPE(VqQtComponents::SearchTypeFilterList)
