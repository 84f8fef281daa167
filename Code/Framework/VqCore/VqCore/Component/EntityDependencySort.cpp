// The activation order of one entity's components: every component after the
// components that provide a service it requires or depends on. When several
// are free to go next, a fixed priority decides, so the result does not depend
// on the order in which the components were added. Failures are returned, not
// reported; the caller reports them.

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <queue>

namespace VQ
{
    namespace
    {
        // Picks the fixed advice text that goes with a failure code. CyclicDependency has no case
        // here and falls to the default, so its explanation is empty and the formatted message
        // alone tells what happened. Each branch returns a string literal, so nobody has to free
        // the result.
        const char* ExplanationOf(Entity::DependencySortResult code)
        {
            switch (code)
            {
            case Entity::DependencySortResult::RequiredServiceMissing:
                return "One or more components that provide required services are not in the list of components to activate.\n"
                       "This can often happen when an VQ::Module containing the required service wasn't loaded, check the log for details.\n"
                       "\n"
                       "This can also be caused by misconfigured services on the component or related components.\n"
                       "Check that the ccomponent's service functions ('GetProvidedServices', 'GetIncompatibleServices' etc) are accurate.\n";
            case Entity::DependencySortResult::IncompatibleServices:
                return "A component is incompatible with a service provided by another component.\n"
                       "Check that the component's service functions ('GetProvidedServices', 'GetIncompatibleServices' etc) are accurate.\n";
            case Entity::DependencySortResult::DescriptorNotRegistered:
                return "A component descriptor was not registered with the ComponentApplication.\n"
                       "Make sure the component's descriptor is registered by adding it to the appropriate\n"
                       "VQ::Module's m_descriptors list.";
            default:
                return "";
            }
        }
    } // namespace

    // Takes a printf-style format, so the arguments must match it in type and number. Text beyond
    // 2047 characters is cut off rather than written past the buffer, because vsnprintf is given
    // the buffer size and terminates what it writes.
    Entity::FailedSortDetails::FailedSortDetails(DependencySortResult code, const char* format, ...)
        : m_code(code)
        , m_explanation(ExplanationOf(code))
    {
        char message[2048];
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
        m_message = message;
    }

    namespace DependencySortInternal
    {
        using Services = ComponentDescriptor::DependencyArrayType;
        // Means both "this list is empty" and "this is the last link". Zero could not serve, since
        // it is the index of the first entry in the dependents vector.
        constexpr std::size_t NoEntry = std::numeric_limits<std::size_t>::max();

        // One record for each non-null component. The service tables, the dependent links and the
        // ready queue all point at these records, so they must not move once the first pointer has
        // been taken.
        struct ComponentInfo
        {
            Component* m_component = nullptr;
            // Counts the placements this component still waits for: one for each provider of each
            // service it lists. Requiring a service with two providers and depending on one with a
            // single provider starts it at 3; it may be placed when the count reaches 0.
            u64 m_unreleasedDependencyCount = 0;
            const ComponentDescriptor* m_descriptor = nullptr;
            ComponentId m_componentId = InvalidComponentId;
            Uuid m_underlyingType;
            // Set while services are recorded, before anything enters the ready queue. GoesAfter
            // reads it, so it must not change while the component is queued.
            bool m_providesServices = false;
        };

        // Exists only for services that some component provides, so a failed lookup in the map
        // means that there is no provider. The two indices are the head and tail of a linked list
        // of the components waiting for the service.
        struct ProvidedServiceInfo
        {
            u64 m_providerCount = 0;
            ComponentInfo* m_lastProvider = nullptr;
            std::size_t m_firstDependentIndex = NoEntry;
            std::size_t m_lastDependentIndex = NoEntry;
        };

        // Counts components rather than mentions: a component that lists the same incompatible
        // service twice is one declarer.
        struct IncompatibleServiceInfo
        {
            u64 m_declarerCount = 0;
            ComponentInfo* m_lastDeclarer = nullptr;
        };

        // A link in the waiting list of one service. Links are indices and not pointers because
        // the vector may outgrow its reserve of two entries per component and move while the lists
        // are being built.
        struct DependentComponentEntry
        {
            ComponentInfo* m_component = nullptr;
            std::size_t m_nextIndex = NoEntry;
        };

        //! The heap's "less": true when `right` goes before `left`.
        struct GoesAfter
        {
            // std::priority_queue keeps its greatest element on top, so the tests are turned
            // round. Providers of services go before the rest, then the smaller type id by bytes,
            // then the smaller component id. For two components of one type with ids 9 and 5, (9,
            // 5) gives true and 5 is placed first.
            bool operator()(const ComponentInfo* left, const ComponentInfo* right) const
            {
                if (left->m_providesServices != right->m_providesServices)
                {
                    return right->m_providesServices;
                }
                const int order = std::memcmp(left->m_underlyingType.m_data, right->m_underlyingType.m_data, sizeof(left->m_underlyingType.m_data));
                if (order != 0)
                {
                    return order > 0;
                }
                return left->m_componentId > right->m_componentId;
            }
        };

        // Asks the descriptor anew on each call and hands it the instance, so the answer may
        // depend on the component's state. The sort counts services in one pass and releases them
        // in a later one, so the answers must stay the same throughout a sort.
        Services Query(const ComponentInfo& info, void (ComponentDescriptor::*query)(Services&, const Component*) const)
        {
            Services services;
            (info.m_descriptor->*query)(services, info.m_component);
            return services;
        }

        bool Lists(const ComponentInfo& info, void (ComponentDescriptor::*query)(Services&, const Component*) const, ComponentServiceType service)
        {
            const Services services = Query(info, query);
            return std::find(services.begin(), services.end(), service) != services.end();
        }

        // Components of different types are told apart by name, with the second argument named
        // first. For two of the same type the name would only repeat itself, so the message gives
        // it once and adds the type UUIDs.
        Entity::FailedSortDetails IncompatibilityFailure(const ComponentInfo& first, const ComponentInfo& second)
        {
            if (first.m_underlyingType != second.m_underlyingType)
            {
                return Entity::FailedSortDetails(Entity::DependencySortResult::IncompatibleServices, "Components '%s' and '%s' are incompatible.",
                    second.m_component->RTTI_GetTypeName(), first.m_component->RTTI_GetTypeName());
            }
            return Entity::FailedSortDetails(Entity::DependencySortResult::IncompatibleServices,
                "Multiple '%s' found, but this component is incompatible with others of the same type. Components with UUID %s and %s are "
                "incompatible with each other.",
                first.m_component->RTTI_GetTypeName(), first.m_component->RTTI_GetType().ToString().c_str(),
                second.m_component->RTTI_GetType().ToString().c_str());
        }
    } // namespace DependencySortInternal

    // A topological sort: components that wait for nothing enter a priority queue, and placing one
    // releases those that waited for it. On success the array is replaced by the sorted one,
    // without null entries; on any failure it is left as it was.
    Entity::DependencySortOutcome Entity::DependencySort(ComponentArrayType& inOutComponents)
    {
        using namespace DependencySortInternal;

        VQStd::vector<ComponentInfo> infos;
        // Needed for correctness, not only speed. There is at most one record per input entry, so
        // with this capacity the vector never reallocates and the ComponentInfo pointers stay
        // valid.
        infos.reserve(inOutComponents.size());
        VQStd::vector<DependentComponentEntry> dependents;
        dependents.reserve(inOutComponents.size() * 2);
        VQStd::vector<ComponentInfo*> queueStorage;
        queueStorage.reserve(inOutComponents.size());
        ComponentArrayType sorted;
        sorted.reserve(inOutComponents.size());
        VQStd::unordered_map<Crc32, ProvidedServiceInfo> providedServices;
        VQStd::unordered_map<Crc32, IncompatibleServiceInfo> incompatibleServices;

        // Collect.
        for (Component* component : inOutComponents)
        {
            if (component == nullptr)
            {
                continue;
            }
            const ComponentDescriptor* descriptor = FindComponentDescriptor(component->RTTI_GetType());
            if (descriptor == nullptr)
            {
                return DependencySortOutcome::Failure(FailedSortDetails(DependencySortResult::DescriptorNotRegistered,
                    "No descriptor registered for Component class '%s'.", component->RTTI_GetTypeName()));
            }
            ComponentInfo& info = infos.emplace_back();
            info.m_component = component;
            info.m_descriptor = descriptor;
            info.m_componentId = component->GetId();
            info.m_underlyingType = component->GetUnderlyingComponentType();
        }

        // Record services.
        for (ComponentInfo& info : infos)
        {
            for (ComponentServiceType service : Query(info, &ComponentDescriptor::GetIncompatibleServices))
            {
                IncompatibleServiceInfo& incompatible = incompatibleServices[service];
                // Comparing with the last declarer is enough to find repeats, because all services
                // of one component are recorded before those of the next.
                if (incompatible.m_lastDeclarer != &info)
                {
                    ++incompatible.m_declarerCount;
                    incompatible.m_lastDeclarer = &info;
                }
            }
            Services provided = Query(info, &ComponentDescriptor::GetProvidedServices);
            info.m_providesServices = !provided.empty();
            for (auto it = provided.begin(); it != provided.end(); ++it)
            {
                // Repeats must go before counting. A service listed twice would otherwise raise
                // the provider count by 2, while placing the component releases it once, and its
                // dependents would never reach zero.
                EntityUtils::RemoveDuplicateServicesOfAndAfterIterator(it, provided, info.m_component->GetEntity());
                ProvidedServiceInfo& providedInfo = providedServices[*it];
                ++providedInfo.m_providerCount;
                providedInfo.m_lastProvider = &info;
            }
        }

        // Check incompatibilities; only the first conflict is reported.
        for (const auto& [service, incompatible] : incompatibleServices)
        {
            auto providedIt = providedServices.find(service);
            if (providedIt == providedServices.end())
            {
                continue;
            }
            const ProvidedServiceInfo& provided = providedIt->second;
            ComponentInfo* provider = provided.m_lastProvider;
            ComponentInfo* declarer = incompatible.m_lastDeclarer;
            // A component may provide a service and also declare itself incompatible with it,
            // which means "at most one of me". That is no conflict as long as it is the sole
            // provider and the sole declarer.
            if (incompatible.m_declarerCount == 1 && provided.m_providerCount == 1 && provider == declarer)
            {
                continue; // a component that excludes copies of itself
            }
            if (provider != declarer)
            {
                return DependencySortOutcome::Failure(IncompatibilityFailure(*provider, *declarer));
            }
            ComponentInfo* self = provider;
            // Here the last provider is also the last declarer, but one of the counts is above 1,
            // so the other party must be looked up. If two components provide a service and only
            // the later one excludes it, there is one declarer, and the loop searches for the
            // other provider.
            const bool searchDeclarers = incompatible.m_declarerCount >= 2;
            for (ComponentInfo& other : infos)
            {
                if (&other == self)
                {
                    continue;
                }
                if (searchDeclarers && Lists(other, &ComponentDescriptor::GetIncompatibleServices, service))
                {
                    return DependencySortOutcome::Failure(IncompatibilityFailure(other, *self));
                }
                if (!searchDeclarers && Lists(other, &ComponentDescriptor::GetProvidedServices, service))
                {
                    return DependencySortOutcome::Failure(IncompatibilityFailure(*self, other));
                }
            }
            // Reached only if no other component lists the service any more, that is, if a
            // descriptor answers differently from when the services were recorded. The counts
            // still show a conflict, so the sort fails.
            return DependencySortOutcome::Failure(IncompatibilityFailure(*self, *self));
        }

        // Build the graph.
        std::priority_queue<ComponentInfo*, VQStd::vector<ComponentInfo*>, GoesAfter> ready(GoesAfter(), std::move(queueStorage));
        for (ComponentInfo& info : infos)
        {
            // The order matters: index 0 holds the required services, and the test below relies on
            // it to tell a missing requirement, which fails the sort, from a missing dependent
            // service, which is ignored.
            const Services lists[2] = { Query(info, &ComponentDescriptor::GetRequiredServices),
                Query(info, &ComponentDescriptor::GetDependentServices) };
            for (int listIndex = 0; listIndex < 2; ++listIndex)
            {
                for (ComponentServiceType service : lists[listIndex])
                {
                    auto providedIt = providedServices.find(service);
                    if (providedIt == providedServices.end())
                    {
                        if (listIndex == 0)
                        {
                            return DependencySortOutcome::Failure(FailedSortDetails(DependencySortResult::RequiredServiceMissing,
                                "Component '%s' is missing another required service: 0x%0x", info.m_component->RTTI_GetTypeName(),
                                static_cast<unsigned int>(static_cast<u32>(service))));
                        }
                        continue;
                    }
                    ProvidedServiceInfo& provided = providedIt->second;
                    // Waits for every provider, not just one. A service named in both lists is
                    // added twice but also gets two links, so each provider releases it twice and
                    // the count still comes out at zero. A component that requires a service it
                    // provides itself waits for itself and ends up reported as a cycle.
                    info.m_unreleasedDependencyCount += provided.m_providerCount;
                    dependents.push_back({ &info, NoEntry });
                    const std::size_t entryIndex = dependents.size() - 1;
                    if (provided.m_firstDependentIndex == NoEntry)
                    {
                        provided.m_firstDependentIndex = entryIndex;
                    }
                    else
                    {
                        dependents[provided.m_lastDependentIndex].m_nextIndex = entryIndex;
                    }
                    provided.m_lastDependentIndex = entryIndex;
                }
            }
            // Tested only after both lists are counted; a component queued earlier could be placed
            // ahead of its providers.
            if (info.m_unreleasedDependencyCount == 0)
            {
                ready.push(&info);
            }
        }

        // Place components.
        while (!ready.empty())
        {
            ComponentInfo* placed = ready.top();
            ready.pop();
            sorted.push_back(placed->m_component);

            Services provided = Query(*placed, &ComponentDescriptor::GetProvidedServices);
            // Each service must be released once per provider, to match how providers were
            // counted, so repeats are removed here too.
            std::sort(provided.begin(), provided.end());
            provided.erase(std::unique(provided.begin(), provided.end()), provided.end());
            for (ComponentServiceType service : provided)
            {
                const ProvidedServiceInfo& providedInfo = providedServices[service];
                for (std::size_t index = providedInfo.m_firstDependentIndex; index != NoEntry; index = dependents[index].m_nextIndex)
                {
                    ComponentInfo* dependent = dependents[index].m_component;
                    // The count passes zero only once, so a component enters the queue at most
                    // once.
                    if (--dependent->m_unreleasedDependencyCount == 0)
                    {
                        ready.push(dependent);
                    }
                }
            }
        }

        // Finish.
        if (sorted.size() == infos.size())
        {
            inOutComponents = std::move(sorted);
            return DependencySortOutcome::Success();
        }
        VQStd::string message = "Infinite loop of service dependencies amongst components: ";
        std::size_t named = 0;
        for (const ComponentInfo& info : infos)
        {
            // A non-zero count marks the members of a loop and also the components that wait
            // behind one. At most three are named, in input order; with five blocked, the text
            // ends in ", ..." after the third.
            if (info.m_unreleasedDependencyCount == 0)
            {
                continue;
            }
            if (named == 3)
            {
                message += ", ...";
                break;
            }
            if (named > 0)
            {
                message += ", ";
            }
            message += info.m_component->RTTI_GetTypeName();
            ++named;
        }
        // The text is passed as an argument and not as the format, so a percent sign in a type
        // name is printed as it stands.
        return DependencySortOutcome::Failure(FailedSortDetails(DependencySortResult::CyclicDependency, "%s", message.c_str()));
    }
} // namespace VQ
