#include <VqCore/RTTI/ContainerTypeInfo.h>

namespace VQ::Internal
{
    namespace
    {
        struct TemplateIdentity
        {
            const char* m_id;
            const char* m_prefix;
        };

        // In the order of ContainerTemplate. The vector's template id differs from
        // the generic id its class info reports; the others share it.
        constexpr TemplateIdentity s_templates[] = {
            { "{A60E3E61-1FF6-4982-B6B8-9E4350C4C679}", "VQStd::vector<" },
            { "{B845AD64-B5A0-4CCD-A86B-3477A36779BE}", "VQStd::list<" },
            { "{286E1198-0867-4198-95D3-6CC569658E07}", "VQStd::array<" },
            { "{4A64D2A5-7265-4E3D-805C-BA2D0626F542}", "VQStd::set<" },
            { "{B04E902E-C6F7-4212-A166-1B52F7437D3C}", "VQStd::unordered_set<" },
            { "{DB825311-453D-45C8-B07F-B9CD9A32ACB4}", "VQStd::map<" },
            { "{18456A80-63CC-40C5-BF16-6AF94F9A9ECC}", "VQStd::unordered_map<" },
            { "{9F3F5302-3390-407A-A6F7-2E011E3BB686}", "VQStd::pair<" },
            { "{F98DF943-F870-4FE2-B6A9-3E8BC5861782}", "VQStd::tuple<" },
            { "{2C75B779-4661-4102-9D40-B2A680B6DE36}", "VQStd::optional<" },
            { "{12E371FD-AF57-44A7-9329-9BCA6E6F4158}", "VQStd::variant<" },
            { "{D5B5ACA6-A81E-410E-8151-80C97B8CD2A0}", "VQStd::shared_ptr<" },
            { "{D37DF835-5B18-4F9E-9C8F-03B967483080}", "VQStd::unique_ptr<" },
            { "{1C0270B7-F5E1-4BD6-B7BC-8D25A74B79B4}", "VQStd::bitset<" },
            { "{C4B5400B-5CDC-4B14-932E-BFA30BC1DE35}", "VQStd::intrusive_ptr<" },
            { "{6C6751B0-392A-4E71-8BF8-179484D7D22F}", "VQStd::fixed_vector<" },
            { "{D14579D2-60F7-40B3-9840-C12FDE004D4E}", "VQStd::unordered_multimap<" },
        };
        constexpr std::size_t s_templateCount = sizeof(s_templates) / sizeof(s_templates[0]);
    } // namespace

    Uuid ContainerTemplateId(ContainerTemplate kind)
    {
        static const auto s_ids = [] {
            std::array<Uuid, s_templateCount> ids;
            for (std::size_t i = 0; i < s_templateCount; ++i)
            {
                ids[i] = Uuid::CreateString(s_templates[i].m_id);
            }
            return ids;
        }();
        return s_ids[static_cast<std::size_t>(kind)];
    }

    const char* ContainerTemplateNamePrefix(ContainerTemplate kind)
    {
        return s_templates[static_cast<std::size_t>(kind)].m_prefix;
    }

    TypeNameString AllocatorTypeName()
    {
        return TypeNameString("VQStd::allocator");
    }
} // namespace VQ::Internal
