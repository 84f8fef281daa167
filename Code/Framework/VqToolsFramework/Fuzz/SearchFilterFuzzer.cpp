// Search filter files of any content: read, and what was read written and read back unchanged.
#include <VqToolsFramework/UI/SearchWidget/SearchFilterFile.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VqToolsFramework;
    SearchFilter filter;
    if (ReadSearchFilter(VQStd::string_view(reinterpret_cast<const char*>(data), size), filter) != SearchFilterReadResult::Read)
    {
        return 0;
    }
    const FilterOperatorType filterOperator = filter.m_operator.value_or(FilterOperatorType::Or);
    SearchFilter again;
    if (ReadSearchFilter(WriteSearchFilter(filterOperator, filter.m_criteria), again) != SearchFilterReadResult::Read
        || again.m_operator != filterOperator)
    {
        std::abort();
    }
    // Texts with a zero inside end there when written back; everything else survives.
    for (std::size_t index = 0; index < filter.m_criteria.size(); ++index)
    {
        if (filter.m_criteria[index].find('\0') == VQStd::string::npos && again.m_criteria[index] != filter.m_criteria[index])
        {
            std::abort();
        }
    }
    return 0;
}
