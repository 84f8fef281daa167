#pragma once
// Type filters for the search tests, made in one line each.

#include <VqQtComponents/Components/Search/SearchTypeFilter.h>

namespace SearchTest
{
    inline VqQtComponents::SearchTypeFilter filter(const QString& category, const QString& name, bool enabled = false)
    {
        VqQtComponents::SearchTypeFilter result(category, name);
        result.enabled = enabled;
        return result;
    }
} // namespace SearchTest
